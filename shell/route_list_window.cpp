#include "shell/route_list_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <algorithm>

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
    // The narrow list breaks the text into short rows; the pointer resting on it shows it whole.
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
    if (count() != 0 || m_placeholder.isEmpty()) {
        return;
    }
    QPainter painter(viewport());
    const QRectF area = QRectF(viewport()->rect()).adjusted(2, 2, -2, -2);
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
    m_list->setPlaceholder(QString());
}

void RouteListWindow::setLineToolTip(int line, const QString& text) {
    m_list->item(line)->setToolTip(text);
}

void RouteListWindow::setPlaceholder(const QString& text) {
    m_list->setPlaceholder(text);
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
