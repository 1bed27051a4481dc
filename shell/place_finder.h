#pragma once
#include <QCoreApplication>
#include <QFrame>
#include <QString>
#include <functional>
#include <vector>

#include "places/place_table.h"

class QLineEdit;
class QListWidget;

namespace korvane::shell {

// The find field over the top edge of the map view (Ctrl+F): a line to type a place's name in
// and, below it while there is text, the best matching places of the city's places.csv, at
// most kShownMatches of them, matched as places/place_match.h says. Up and Down move through
// the lines; Enter takes the current line as a left click at the place, Shift+Enter as a right
// click; a click on a line does the same (with Shift, as a right click). After that the field
// stays open with its text selected, so that the next name is typed over it, and its list goes;
// Esc closes it, and the map window has the keyboard again.
//
// A child of the map view, drawn over it and never on the map surfaces: it sits at the view's
// top-right corner, clear of the route list at the top left, and takes the clicks that land on
// it, which would otherwise be clicks on the map.
class PlaceFinder : public QFrame {
    Q_DECLARE_TR_FUNCTIONS(PlaceFinder)

public:
    // What a chosen place stands for.
    enum class Action { leftClick, rightClick };
    using Chosen = std::function<void(const places::Place& place, Action action)>;

    static constexpr int kShownMatches = 10;
    static constexpr int kWidest = 400;  // pixels; narrower in a narrower view
    static constexpr int kMargin = 6;    // from the view's top and right edges

    // The places are read at each change of the text; the table must outlive the finder.
    PlaceFinder(const places::PlaceTable& places, Chosen chosen, QWidget* view);

    // The table has been replaced: the list is made again, and without places the field says
    // that the city has none.
    void placesChanged();

    // Shows the field with the keyboard, its text selected.
    void open();
    // Hides it, and gives the keyboard back to the window.
    void dismiss();

    QLineEdit* field() const { return m_field; }
    QListWidget* matchList() const { return m_list; }
    // The places the list's lines stand for, in their order.
    const std::vector<const places::Place*>& matches() const { return m_matches; }

    // What the field says in a city without places.csv (or with an empty one), and what the
    // list says when nothing matches.
    static QString noPlacesText();
    static QString placeholderText();
    static QString nothingFoundText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void findMatches();
    void showList(bool shown);
    void moveCurrent(int by);
    void choose(int line, Action action);
    void fitToView();

    const places::PlaceTable& m_places;
    Chosen m_chosen;
    QLineEdit* m_field;
    QListWidget* m_list;
    std::vector<const places::Place*> m_matches;
};

}  // namespace korvane::shell
