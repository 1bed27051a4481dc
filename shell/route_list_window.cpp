#include "shell/route_list_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <algorithm>
#include <limits>

#include "shell/dialog_units.h"

namespace korvane::shell {

namespace {

// The window's layout in dialog units, with its 8-point font: 36 x 163, the list box at 4,4 with
// 28 x 155; wider lines widen both by as much.
constexpr int kFontPoints = 8;
constexpr int kWindowWidth = 36;
constexpr int kWindowHeight = 163;
constexpr int kListX = 4;
constexpr int kListY = 4;
constexpr int kListWidth = 28;
constexpr int kListHeight = 155;

// The smallest size the placeholder's font is cut down to so that its words fit the narrow
// list; a word that still does not fit is broken.
constexpr double kSmallestPlaceholderPoints = 6;

// Paints the lines without a focus frame or hover colour: the one highlight the list shows is
// the chosen line's, also while another line has the keyboard or the pointer.
class PlainLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem plain(option);
        plain.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
        if (plain.state & QStyle::State_Selected) {
            // Highlighted alike whether or not the list's window has the keyboard.
            plain.state |= QStyle::State_Active;
        }
        QStyledItemDelegate::paint(painter, plain, index);
    }
};

}  // namespace

RouteListBox::RouteListBox(std::function<void(int)> chosen, QWidget* parent)
    : QListWidget(parent), m_chosen(std::move(chosen)) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A list box with a vertical scroll bar shows it only while its lines do not fit: a short
    // list has no use for a bar, and a disabled one would need a style of its own.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::Box | QFrame::Plain);  // a plain one-pixel border
    setLineWidth(1);
    setItemDelegate(new PlainLineDelegate(this));
}

QItemSelectionModel::SelectionFlags RouteListBox::selectionCommand(const QModelIndex& /*index*/,
                                                                   const QEvent* /*event*/) const {
    return QItemSelectionModel::NoUpdate;
}

int RouteListBox::chosenLine() const {
    const QModelIndexList chosen = selectionModel()->selectedIndexes();
    return chosen.isEmpty() ? -1 : chosen.front().row();
}

void RouteListBox::setPlaceholder(const QString& text) {
    m_placeholder = text;
    // The narrow list breaks the text into short rows; the pointer resting on it shows it whole
    // (the lines have tooltips of their own).
    setToolTip(text);
    viewport()->update();
}

void RouteListBox::choose(int row) {
    selectionModel()->select(model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    m_chosen(row);
}

void RouteListBox::chooseIfMoved(int before) {
    const int row = currentRow();
    if (row != before && row >= 0 && row < count()) {
        choose(row);
    }
}

void RouteListBox::paintEvent(QPaintEvent* event) {
    QListWidget::paintEvent(event);
    if (m_placeholder.isEmpty()) {
        return;
    }
    QRectF area = QRectF(viewport()->rect()).adjusted(2, 2, -2, -2);
    if (count() != 0) {
        area.setTop(visualItemRect(item(count() - 1)).bottom() + 1 + area.top());
        if (area.height() < fontMetrics().height()) {
            return;  // the lines fill the view: the tooltip of the space below them still tells
        }
    }
    QPainter painter(viewport());
    QFont font = this->font();
    const auto widestWord = [this](const QFont& f) {
        const QFontMetricsF metrics(f);
        qreal widest = 0;
        // A soft hyphen is a place where a word may be broken: the pieces between must fit.
        static const QRegularExpression kBreaks(QStringLiteral("[ \u00AD]"));
        for (const QString& word : m_placeholder.split(kBreaks, Qt::SkipEmptyParts)) {
            widest = std::max(widest, metrics.horizontalAdvance(word));
        }
        return widest;
    };
    while (font.pointSizeF() > kSmallestPlaceholderPoints && widestWord(font) > area.width()) {
        font.setPointSizeF(std::max(kSmallestPlaceholderPoints, font.pointSizeF() - 0.5));
    }
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter.drawText(area, m_placeholder, option);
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
        choose(pressed.row());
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
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint),
      m_widestAllowed(std::numeric_limits<int>::max()) {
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
    m_list->setPlaceholder(QString());
    m_widestLine = 0;
    m_linesHeight = 0;
    fitWidth();
}

void RouteListWindow::setLineToolTip(int line, const QString& text) {
    m_list->item(line)->setToolTip(text);
}

void RouteListWindow::setPlaceholder(const QString& text) {
    m_list->setPlaceholder(text);
}

void RouteListWindow::setWidestAllowed(int pixels) {
    if (pixels != m_widestAllowed) {
        m_widestAllowed = pixels;
        fitWidth();
    }
}

void RouteListWindow::addLine(const QString& text) {
    m_list->addItem(text);
    // Measured as the list's own delegate lays the line out (text and its margins), one line at
    // a time: the listing adds 800.
    const QSize line = m_list->sizeHintForIndex(m_list->model()->index(m_list->count() - 1, 0));
    m_linesHeight += line.height();
    m_widestLine = std::max(m_widestLine, line.width());
    fitWidth();
}

// The list box keeps its place and its margins in the window; only the two widths change.
// A line needs its own width inside the frame, and beside it the vertical scroll bar once the
// lines no longer fit the height: without room for both, the delegate would cut the line short
// with an ellipsis.
void RouteListWindow::fitWidth() {
    const DialogUnits units(font());
    const int narrowest = units.x(kWindowWidth);
    const int besideList = narrowest - units.x(kListWidth);
    const int frame = 2 * m_list->frameWidth();
    const bool scrolls = m_linesHeight > m_list->height() - frame;
    const int bar = scrolls ? m_list->verticalScrollBar()->sizeHint().width() : 0;
    const int wanted = std::max(narrowest, m_widestLine + frame + bar + besideList);
    const int width = std::max(narrowest, std::min(wanted, m_widestAllowed));
    if (width != this->width()) {
        setFixedSize(width, height());
        m_list->resize(width - besideList, m_list->height());
    }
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

}  // namespace korvane::shell
