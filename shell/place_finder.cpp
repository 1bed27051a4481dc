#include "shell/place_finder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "places/place_match.h"

namespace korvane::shell {

using places::matchPlaces;
using places::Place;
using places::PlaceTable;

namespace {

constexpr int kInnerMargin = 2;

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A line of the list: the place's name, and where two lines have one name (a street's labels
// at its two ends, the stops on the two sides of a road) the place's map pixel too.
std::vector<QString> lineTexts(const std::vector<const Place*>& matches) {
    std::map<std::string, int> uses;
    for (const Place* place : matches) {
        ++uses[place->name];
    }
    std::vector<QString> texts;
    for (const Place* place : matches) {
        QString text = fromUtf8(place->name);
        if (uses[place->name] > 1) {
            text += QStringLiteral("  (%1, %2)").arg(place->x).arg(place->y);
        }
        texts.push_back(text);
    }
    return texts;
}

}  // namespace

PlaceFinder::PlaceFinder(const PlaceTable& places, Chosen chosen, QWidget* view)
    : QFrame(view),
      m_places(places),
      m_chosen(std::move(chosen)),
      m_field(new QLineEdit(this)),
      m_list(new QListWidget(this)) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
    // Over the map the pointer is the map's; here it is the usual one.
    setCursor(Qt::ArrowCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kInnerMargin, kInnerMargin, kInnerMargin, kInnerMargin);
    layout->setSpacing(kInnerMargin);
    layout->addWidget(m_field);
    layout->addWidget(m_list);
    m_field->setClearButtonEnabled(true);
    m_field->installEventFilter(this);
    // The keyboard stays in the field while the lines are clicked.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->viewport()->installEventFilter(this);
    m_list->hide();
    connect(m_field, &QLineEdit::textChanged, this, [this] { findMatches(); });
    view->installEventFilter(this);
    placesChanged();
    hide();
}

QString PlaceFinder::noPlacesText() {
    return tr("В этом городе нет списка мест (places.csv)");
}

QString PlaceFinder::placeholderText() {
    return tr("Найти место: название или его часть");
}

QString PlaceFinder::nothingFoundText() {
    return tr("Мест с таким названием нет");
}

void PlaceFinder::placesChanged() {
    const bool none = m_places.places.empty();
    m_field->setReadOnly(none);
    m_field->setPlaceholderText(none ? noPlacesText() : placeholderText());
    findMatches();
}

void PlaceFinder::open() {
    fitToView();
    show();
    raise();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

void PlaceFinder::dismiss() {
    hide();
    window()->setFocus(Qt::OtherFocusReason);
}

void PlaceFinder::findMatches() {
    const QByteArray text = m_field->text().toUtf8();
    m_matches =
        matchPlaces(m_places, std::string_view(text.constData(), text.size()), kShownMatches);
    m_list->clear();
    for (const QString& line : lineTexts(m_matches)) {
        m_list->addItem(line);
    }
    if (m_matches.empty() && !m_field->text().trimmed().isEmpty()) {
        // No line to choose: the one line says so and cannot be chosen.
        auto* nothing = new QListWidgetItem(nothingFoundText(), m_list);
        nothing->setFlags(Qt::NoItemFlags);
    }
    if (!m_matches.empty()) {
        m_list->setCurrentRow(0);
    }
    showList(m_list->count() > 0);
}

void PlaceFinder::showList(bool shown) {
    if (shown) {
        const int rows = std::max(m_list->count(), 1);
        m_list->setFixedHeight(rows * m_list->sizeHintForRow(0) + 2 * m_list->frameWidth());
    }
    m_list->setVisible(shown);
    fitToView();
}

void PlaceFinder::moveCurrent(int by) {
    if (m_matches.empty()) {
        return;
    }
    if (m_list->isHidden()) {
        showList(true);  // after a choice the list went; Up or Down brings it back
        return;
    }
    const int last = static_cast<int>(m_matches.size()) - 1;
    m_list->setCurrentRow(std::clamp(m_list->currentRow() + by, 0, last));
}

void PlaceFinder::choose(int line, Action action) {
    if (line < 0 || line >= static_cast<int>(m_matches.size())) {
        QApplication::beep();
        return;
    }
    const Place& place = *m_matches[static_cast<size_t>(line)];
    showList(false);
    m_field->selectAll();
    m_chosen(place, action);
}

// At the view's top-right corner, as wide as kWidest or the view allows, as high as the field
// and the list's lines.
void PlaceFinder::fitToView() {
    const QWidget* view = parentWidget();
    const int width = std::max(std::min(kWidest, view->width() - 2 * kMargin), 1);
    int height = m_field->sizeHint().height() + 2 * (kInnerMargin + frameWidth());
    if (m_list->isVisibleTo(this)) {
        height += kInnerMargin + m_list->height();
    }
    setGeometry(std::max(view->width() - kMargin - width, 0), kMargin, width, height);
}

bool PlaceFinder::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            fitToView();
        }
        return false;
    }
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Up:
                moveCurrent(-1);
                return true;
            case Qt::Key_Down:
                moveCurrent(1);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // The current line, also when the list went after a choice.
                choose(std::max(m_list->currentRow(), 0), key->modifiers() & Qt::ShiftModifier
                                                              ? Action::rightClick
                                                              : Action::leftClick);
                return true;
            case Qt::Key_Escape:
                dismiss();
                return true;
            default:
                return false;
        }
    }
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        return true;  // nothing for the map below
    }
    if (watched == m_list->viewport() && (event->type() == QEvent::MouseButtonPress ||
                                          event->type() == QEvent::MouseButtonDblClick)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int line = m_list->indexAt(mouse->position().toPoint()).row();
        if (line >= 0 && line < static_cast<int>(m_matches.size())) {
            m_list->setCurrentRow(line);
            const bool right =
                mouse->button() == Qt::RightButton || (mouse->modifiers() & Qt::ShiftModifier);
            choose(line, right ? Action::rightClick : Action::leftClick);
        }
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// Clicks on the frame around the field and the list are no clicks on the map below.
void PlaceFinder::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void PlaceFinder::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void PlaceFinder::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

}  // namespace korvane::shell
