#pragma once
#include <QListWidget>
#include <QWidget>
#include <functional>

namespace korvane::shell {

// The list box of the route list window: route numbers in the order added, never sorted. A press
// of the left button on a line, or a move of the current line by keyboard (or by dragging over
// the lines with the left button), is a choice of that line; pressing the current line again
// counts too. Nothing else that moves the current line is a choice (Qt makes the first line
// current when the list gets the keyboard other than by a click). The chosen line is shown
// highlighted, and only that one; emptying the list forgets it. The list may show a
// placeholder: a short text in its viewport below the lines (the whole viewport while the list
// is empty), which is no line and cannot be chosen.
class RouteListBox : public QListWidget {
public:
    explicit RouteListBox(std::function<void(int)> chosen, QWidget* parent = nullptr);

    // The highlighted line, or -1.
    int chosenLine() const;

    void setPlaceholder(const QString& text);
    const QString& placeholder() const { return m_placeholder; }

protected:
    // Qt never selects a line by itself: only a choice does.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void chooseIfMoved(int before);
    void choose(int row);

    std::function<void(int)> m_chosen;
    QString m_placeholder;
};

// The small window over the top-left corner of the map that lists route numbers: a frameless
// window owned by the map window, created on first use and never closed by the user (Enter, Esc
// and close requests are ignored). It is shown without taking the keyboard from the map window;
// a click on it gives it the keyboard.
//
// It is as narrow as it ever was (36 dialog units) while its lines fit in that, and grows to
// the width of its widest line when they do not ("19 → 355", or a change between two routes of
// an imported city), so that every line is read whole; emptied it narrows again. It never grows
// wider than the limit its owner gives, the width of the map view.
class RouteListWindow : public QWidget {
public:
    // chosen(k) is called with the line chosen; k is always a line of the list.
    RouteListWindow(QWidget* owner, std::function<void(int)> chosen);

    // Empties the list, with its highlight and its placeholder.
    void clearLines();
    void addLine(const QString& text);
    // What a pointer resting on line k shows; k must be a line of the list.
    void setLineToolTip(int line, const QString& text);
    // Shown in the list below its lines (all of it while the list is empty), until it is emptied
    // again.
    void setPlaceholder(const QString& text);
    // The widest the window may be, in pixels; it is never made narrower than 36 dialog units.
    void setWidestAllowed(int pixels);

    RouteListBox* listBox() const { return m_list; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fitWidth();

    RouteListBox* m_list;
    int m_widestLine = 0;   // the widest line as the list lays it out, margins included
    int m_linesHeight = 0;  // all lines one under the other
    int m_widestAllowed;
};

}  // namespace korvane::shell
