#include "shell/route_list_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include "shell/dialog_units.h"

namespace {

// The window's layout in dialog units, with its 8-point font: 36 x 163, the list box at 4,4 with
// 28 x 155.
constexpr int kFontPoints = 8;
constexpr int kWindowWidth = 36;
constexpr int kWindowHeight = 163;
constexpr int kListX = 4;
constexpr int kListY = 4;
constexpr int kListWidth = 28;
constexpr int kListHeight = 155;

// Paints every line as a plain one: no selection, focus frame or hover colour, so that the list
// never shows a highlighted line, also right after a choice.
class PlainLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem plain(option);
        plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
        QStyledItemDelegate::paint(painter, plain, index);
    }
};

}  // namespace

RouteListBox::RouteListBox(std::function<void(int)> chosen, QWidget* parent)
    : QListWidget(parent), m_chosen(std::move(chosen)) {
    setSelectionMode(QAbstractItemView::NoSelection);
    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A list box with a vertical scroll bar shows it only while its lines do not fit (a
    // disabled bar for a short list would need a style of its own, which the template does not
    // ask for).
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::Box | QFrame::Plain);  // a plain one-pixel border
    setLineWidth(1);
    setItemDelegate(new PlainLineDelegate(this));
}

void RouteListBox::chooseIfMoved(int before) {
    const int row = currentRow();
    if (row != before && row >= 0 && row < count()) {
        m_chosen(row);
    }
}

void RouteListBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // Only the left button chooses; the others neither choose nor move the current line.
        event->accept();
        return;
    }
    const QModelIndex pressed = indexAt(event->position().toPoint());
    QListWidget::mousePressEvent(event);  // makes the pressed line current
    if (pressed.isValid()) {
        m_chosen(pressed.row());
    }
}

void RouteListBox::mouseMoveEvent(QMouseEvent* event) {
    const int before = currentRow();
    QListWidget::mouseMoveEvent(event);
    if (event->buttons() & Qt::LeftButton) {
        chooseIfMoved(before);
    }
}

void RouteListBox::keyPressEvent(QKeyEvent* event) {
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    chooseIfMoved(before);
}

void RouteListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt delivers the second press of a double click as this event: a press, and a choice.
    mousePressEvent(event);
}

RouteListWindow::RouteListWindow(QWidget* owner, std::function<void(int)> chosen)
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint) {
    // A dialog rather than a tool window: Qt lets the owner's window shortcuts act while a tool
    // window has the keyboard, and the map window's accelerators must not act here.
    setAttribute(Qt::WA_ShowWithoutActivating);
    const QFont font = dialogFont(kFontPoints);
    setFont(font);
    const DialogUnits units(font);
    setFixedSize(units.x(kWindowWidth), units.y(kWindowHeight));
    m_list = new RouteListBox(std::move(chosen), this);
    m_list->setGeometry(units.rect(kListX, kListY, kListWidth, kListHeight));
    setFocusProxy(m_list);
}

void RouteListWindow::clearLines() {
    m_list->clear();
}

void RouteListWindow::addLine(const QString& text) {
    m_list->addItem(text);
}

void RouteListWindow::keyPressEvent(QKeyEvent* event) {
    // Enter and Esc would close a dialog; this window stays.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void RouteListWindow::closeEvent(QCloseEvent* event) {
    // The user has no way to close the list; it goes with the map window at the end of the run.
    event->ignore();
}
