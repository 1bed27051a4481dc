#include "shell/map_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>
#include <limits>

#include "display/change_drawing.h"
#include "display/map_zoom.h"
#include "display/print_map.h"
#include "planning/trip_search.h"
#include "shell/about_dialog.h"
#include "shell/help_window.h"
#include "shell/icons.h"
#include "shell/parameters_dialog.h"
#include "shell/trip_tooltip.h"

namespace korvane::shell {

using display::ChangeTripDrawer;
using display::clearOverlays;
using display::createMapSurfaces;
using display::fittingZoomStep;
using display::kLargestZoomStep;
using display::mapFromZoomed;
using display::MapImage;
using display::MapLoadResult;
using display::MapPrintout;
using display::openDefaultPrinter;
using display::OverlayDrawer;
using display::printMap;
using display::PrintMessages;
using display::releaseMapSurfaces;
using display::rescaled;
using display::ridePen;
using display::shownMap;
using display::viewPosition;
using display::zoomedSize;
using planning::CandidateTable;
using planning::changeLine;
using planning::ChangeTable;
using planning::kMaxChangeTrips;
using planning::listAllRoutes;
using planning::ListFlags;
using planning::MapPoint;
using planning::PlanningState;
using planning::rankAndShowTrips;
using planning::RouteListContents;
using planning::searchChangeTrips;
using planning::searchTrips;
using planning::TripCandidate;
using planning::zoneQuery;
using routes::kMaxRoutes;
using routes::RouteTable;
using settings::loadInterfaceSettings;

namespace {

// A message box's caption as given, but for an empty one: Qt replaces an empty window title by
// the program's name (on X11 "korvane" would stand in the title bar), so a blank stands in for
// it and the title bar shows nothing.
QString shownCaption(const QString& caption) {
    return caption.isEmpty() ? QStringLiteral(" ") : caption;
}

// Printing's messages as message boxes owned by the map window, with the button OK.
class MessageBoxes final : public PrintMessages {
public:
    explicit MessageBoxes(QWidget* owner) : m_owner(owner) {}
    void showMessage(const QString& text, const QString& caption, const QString& detail) override {
        QMessageBox box(QMessageBox::NoIcon, shownCaption(caption), text, QMessageBox::Ok, m_owner);
        box.setInformativeText(detail);
        box.exec();
    }

private:
    QWidget* m_owner;
};

QRect availableArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 640, 480);
}

}  // namespace

std::unique_ptr<MapWindow> MapWindow::create(std::unique_ptr<City> city, const MapCursors& cursors,
                                             std::filesystem::path settingsFile,
                                             std::string& failure) {
    std::unique_ptr<MapWindow> window(
        new MapWindow(city->planning, cursors, std::move(settingsFile)));
    const MapLoadResult built = window->build(city->map);
    if (!built.ok) {
        failure = built.reason;
        return nullptr;
    }
    window->takeCity(*city);
    window->centreOnOpeningView();
    return window;
}

std::unique_ptr<MapWindow> MapWindow::create(const PlanningState& planning, MapImage& image,
                                             const MapCursors& cursors,
                                             std::filesystem::path settingsFile,
                                             std::string& failure) {
    auto city = std::make_unique<City>();
    city->planning = planning;
    city->map = image;
    // The pixels are the city's now; the caller's image is released as the window's is.
    image.pixels = QImage();
    return create(std::move(city), cursors, std::move(settingsFile), failure);
}

MapWindow::MapWindow(const PlanningState& planning, const MapCursors& cursors,
                     std::filesystem::path settingsFile)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
      m_planning(planning),
      m_cursors(cursors),
      m_settingsFile(std::move(settingsFile)) {
    // The flags above ask for a sizing border and a minimise button but no maximise button;
    // window managers that honour the hint still maximise the window when the program asks.
    setWindowTitle(QStringLiteral("Bus"));
    setWindowIcon(mapWindowIcon());
    loadInterfaceSettings(m_interface, m_settingsFile);
}

MapLoadResult MapWindow::build(MapImage& image) {
    setUpMenu();

    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    m_view = new MapView(m_surfaces, m_state, *this, central);
    m_verticalBar = new QScrollBar(Qt::Vertical, central);
    m_horizontalBar = new QScrollBar(Qt::Horizontal, central);
    grid->addWidget(m_view, 0, 0);
    grid->addWidget(m_verticalBar, 0, 1);
    grid->addWidget(m_horizontalBar, 1, 0);
    setCentralWidget(central);

    // The window opens at the map's size, cut down to what the screen offers, at the top-left
    // corner of the available area. Laying it out now gives the map view's first size; from
    // then on the view size follows the view (fitViewToWidget).
    const QRect area = availableArea();
    const QSize mapSize(std::max(image.width, 1), std::max(image.height, 1));
    setGeometry(QRect(area.topLeft(), mapSize.boundedTo(area.size())));
    // The window is not shown yet, so its layouts are run by hand: the window's (menu bar and
    // central widget), then the central widget's (map view and scroll bars).
    layout()->activate();
    grid->activate();
    const MapLoadResult made = createMapSurfaces(m_surfaces, image, m_view->size(), m_state);
    if (!made.ok) {
        return made;
    }
    m_surfacesMade = true;

    m_vertical = {m_verticalBar, &m_state.scrollY, &m_state.viewHeight, m_surfaces.height, {}};
    m_horizontal = {m_horizontalBar, &m_state.scrollX, &m_state.viewWidth, m_surfaces.width, {}};
    setUpScrollBar(m_vertical);
    setUpScrollBar(m_horizontal);
    // Every change of the view's size, and every move of it within the window, comes here.
    m_view->installEventFilter(this);
    m_finder = new PlaceFinder(
        m_places,
        [this](const places::Place& place, PlaceFinder::Action action) {
            goToPlace(place, action);
        },
        m_view);

    m_drawer =
        std::make_unique<OverlayDrawer>(m_planning.routes, m_surfaces, m_state,
                                        [this](const QRect& drawn) { m_view->update(drawn); });
    m_presenter = std::make_unique<ShellPresenter>(*m_drawer, [this] { return createRouteList(); });

    // The map cursor over the map until a left release says otherwise.
    m_view->setCursor(m_cursors.map);
    return made;
}

MapWindow::~MapWindow() {
    // The widgets that read the surfaces go first, then the surfaces themselves.
    delete routeList();
    delete takeCentralWidget();
    if (m_surfacesMade) {
        releaseMapSurfaces(m_surfaces);
    }
}

void MapWindow::setUpMenu() {
    QMenuBar* bar = menuBar();
    const auto command = [this](QWidget* menu, const QString& text, void (MapWindow::*slot)()) {
        QAction* action = menu->addAction(text);
        connect(action, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        return action;
    };
    QMenu* file = bar->addMenu(tr("&File"));
    m_fileMenu = file;
    command(file, tr("Печать"), &MapWindow::printMapCommand);
    command(file, tr("Открыть город…"), &MapWindow::openCityCommand)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    // The recent cities go between the commands and Exit, listed afresh each time the menu
    // opens, so that a folder emptied or removed meanwhile is not offered.
    m_exitAction = command(file, tr("E&xit"), &MapWindow::exitCommand);
    connect(file, &QMenu::aboutToShow, this, [this] { buildRecentCities(); });
    // A city's folder dropped onto the window opens (dragEnterEvent, dropEvent).
    setAcceptDrops(true);
    command(bar, tr("Маршруты"), &MapWindow::listRoutesCommand);
    command(bar, tr("Очистить"), &MapWindow::clearCommand);
    command(bar, tr("Параметры"), &MapWindow::parametersCommand);
    // The zoom's keys are the menu items' own: the menu shows them beside the texts. Ctrl+=
    // is the same key as Ctrl++ without Shift on most keyboards.
    QMenu* view = bar->addMenu(tr("Вид"));
    command(view, tr("Крупнее"), &MapWindow::zoomInCommand)
        ->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    command(view, tr("Мельче"), &MapWindow::zoomOutCommand)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    command(view, tr("Обычный масштаб"), &MapWindow::normalZoomCommand)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    view->addSeparator();
    command(view, tr("Найти место…"), &MapWindow::findPlaceCommand)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    QMenu* help = bar->addMenu(tr("&Help"));
    command(help, tr("Справка"), &MapWindow::helpCommand);
    command(help, tr("&About ..."), &MapWindow::aboutCommand);

    // The accelerators act only while the map window has the keyboard: the route list window is
    // a window of its own and keeps its keys. They are actions of their own so that the menu
    // shows its items' texts and nothing beside them.
    const auto accelerator = [this](const QList<QKeySequence>& keys, void (MapWindow::*slot)()) {
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        addAction(action);
    };
    accelerator({QKeySequence(Qt::ALT | Qt::Key_Slash), QKeySequence(Qt::ALT | Qt::Key_Question)},
                &MapWindow::aboutCommand);
    accelerator({QKeySequence(Qt::Key_F1)}, &MapWindow::helpCommand);
}

// The scroll bars. Each range has minimum 0, page the view size, and a maximum that lets the
// thumb reach one position past the largest position L, as a bar whose range is the map size
// with a page of the view size does. (A QScrollBar's thumb runs from minimum to maximum, so the
// maximum is L + 1.) A map no larger than the view gets a disabled bar at 0. The range is set
// again whenever the view changes size (fitScrollRange).
//
// Qt's slider actions map onto the requests of the scroll arithmetic as follows:
//   SliderSingleStepSub / Add (arrow buttons, their auto-repeat)   -> LineUp / LineDown
//   SliderPageStepSub / Add (the groove, its auto-repeat)          -> PageUp / PageDown
//   SliderMove (the thumb dragged; tracking is on)                 -> ThumbTrack
//   sliderReleased (the thumb let go)                              -> ThumbPosition, EndScroll
//   a value set by the bar itself ("Scroll here" in its menu)       -> ThumbPosition
//   SliderToMinimum / SliderToMaximum ("Top" / "Bottom")           -> Top / Bottom
// Qt emits actionTriggered after moving the thumb by its own rule and before the value follows,
// so the handler puts the thumb where the request table says and the value follows that.
void MapWindow::setUpScrollBar(ScrollAxis& axis) {
    axis.bar->setSingleStep(kScrollLine);
    axis.bar->setFocusPolicy(Qt::NoFocus);
    fitScrollRange(axis);
    // The wheel over a bar scrolls the map as over the map itself.
    axis.bar->installEventFilter(this);

    const ScrollAxis* which = axis.bar == m_verticalBar ? &m_vertical : &m_horizontal;
    connect(axis.bar, &QAbstractSlider::actionTriggered, this,
            [this, which](int action) { sliderAction(*which, action); });
    connect(axis.bar, &QAbstractSlider::sliderReleased, this, [this, which] {
        scroll(*which, ScrollRequest::ThumbPosition, which->bar->sliderPosition());
        scroll(*which, ScrollRequest::EndScroll, 0);
    });
    connect(axis.bar, &QAbstractSlider::valueChanged, this, [this, which](int value) {
        if (value != *which->position) {
            scroll(*which, ScrollRequest::ThumbPosition, value);
        }
    });
}

void MapWindow::fitScrollRange(ScrollAxis& axis) {
    const int32_t largest = largestScrollPosition(axis.mapSize, *axis.viewSize);
    *axis.position = std::clamp(*axis.position, 0, std::max(largest, 0));
    // The bar is set to agree with the position; nothing it signals meanwhile is a request.
    const QSignalBlocker quiet(axis.bar);
    axis.bar->setRange(0, largest >= 0 ? std::min<int64_t>(int64_t{largest} + 1, INT32_MAX) : 0);
    axis.bar->setPageStep(std::max(*axis.viewSize, 1));
    axis.bar->setValue(*axis.position);
    axis.bar->setEnabled(largest >= 0);
}

void MapWindow::fitViewToWidget() {
    const QSize size = m_view->size();
    if (size.width() == m_state.viewWidth && size.height() == m_state.viewHeight) {
        return;
    }
    m_state.viewWidth = size.width();
    m_state.viewHeight = size.height();
    fitScrollRange(m_vertical);
    fitScrollRange(m_horizontal);
    m_view->update();
}

void MapWindow::sliderAction(const ScrollAxis& axis, int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            scroll(axis, ScrollRequest::LineUp, 0);
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            scroll(axis, ScrollRequest::LineDown, 0);
            break;
        case QAbstractSlider::SliderPageStepSub:
            scroll(axis, ScrollRequest::PageUp, 0);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            scroll(axis, ScrollRequest::PageDown, 0);
            break;
        case QAbstractSlider::SliderMove:
            scroll(axis, ScrollRequest::ThumbTrack, axis.bar->sliderPosition());
            break;
        case QAbstractSlider::SliderToMinimum:
            scroll(axis, ScrollRequest::Top, 0);
            break;
        case QAbstractSlider::SliderToMaximum:
            scroll(axis, ScrollRequest::Bottom, 0);
            break;
        default:
            break;
    }
}

void MapWindow::scroll(const ScrollAxis& axis, ScrollRequest request, int32_t thumb) {
    const int32_t before = *axis.position;
    const int32_t after = scrolledPosition(request, before, thumb, *axis.viewSize, axis.mapSize);
    *axis.position = after;
    // The thumb is put back at the position in every case, also when nothing moved (a thumb
    // dragged past L goes back to L); the map is repainted only when it moved.
    axis.bar->setValue(after);
    if (after != before) {
        m_view->update();
    }
}

void MapWindow::scrollBy(const ScrollAxis& axis, int64_t pixels) {
    scrollTo(axis, int64_t{*axis.position} + pixels);
}

void MapWindow::scrollTo(const ScrollAxis& axis, int64_t position) {
    const int32_t before = *axis.position;
    *axis.position = pixelScrolledPosition(
        0, std::clamp<int64_t>(position, 0, std::numeric_limits<int32_t>::max()), *axis.viewSize,
        axis.mapSize);
    axis.bar->setValue(*axis.position);
    if (*axis.position != before) {
        m_view->update();
    }
}

bool MapWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel &&
        (watched == m_verticalBar || watched == m_horizontalBar)) {
        wheel(*static_cast<QWheelEvent*>(event));
        return true;
    }
    if (watched == m_view && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        const bool centred = openingViewKept();
        fitViewToWidget();
        if (centred) {
            centreOnOpeningView();
        } else {
            m_openingView.reset();  // the map was scrolled: the view keeps where it was put
        }
        placeRouteList();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MapWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    placeRouteList();
}

void MapWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        placeRouteList();
    }
}

// The keys scroll as the bars do; anything else goes on to the menu bar and the accelerators.
void MapWindow::keyPressEvent(QKeyEvent* event) {
    const bool control = event->modifiers() & Qt::ControlModifier;
    constexpr int64_t kFar = std::numeric_limits<int32_t>::max();  // past any limit
    switch (event->key()) {
        case Qt::Key_Up:
            scroll(m_vertical, ScrollRequest::LineUp, 0);
            break;
        case Qt::Key_Down:
            scroll(m_vertical, ScrollRequest::LineDown, 0);
            break;
        case Qt::Key_Left:
            scroll(m_horizontal, ScrollRequest::LineUp, 0);
            break;
        case Qt::Key_Right:
            scroll(m_horizontal, ScrollRequest::LineDown, 0);
            break;
        case Qt::Key_PageUp:
            scroll(m_vertical, ScrollRequest::PageUp, 0);
            break;
        case Qt::Key_PageDown:
            scroll(m_vertical, ScrollRequest::PageDown, 0);
            break;
        case Qt::Key_Home:
            scrollTo(m_vertical, 0);
            if (control) {
                scrollTo(m_horizontal, 0);
            }
            break;
        case Qt::Key_End:
            scrollTo(m_vertical, kFar);
            if (control) {
                scrollTo(m_horizontal, kFar);
            }
            break;
        default:
            QMainWindow::keyPressEvent(event);
            return;
    }
    event->accept();
}

MapPoint MapWindow::mapPosition(QPoint viewPosition) const {
    return display::mapPosition(viewPosition, m_state);
}

QPoint MapWindow::viewCentre() const {
    return QPoint(m_state.viewWidth / 2, m_state.viewHeight / 2);
}

void MapWindow::zoomInCommand() {
    zoomByStepsAround(1, viewCentre());
}

void MapWindow::zoomOutCommand() {
    zoomByStepsAround(-1, viewCentre());
}

void MapWindow::normalZoomCommand() {
    zoomAround(0, viewCentre());
}

// The least zoom is where the whole map fits the view as it is now; a window made larger
// meanwhile may leave the view below it, where it stays until zoomed in.
int32_t MapWindow::smallestZoomStep() const {
    return fittingZoomStep(QSize(m_surfaces.width, m_surfaces.height),
                           QSize(m_state.viewWidth, m_state.viewHeight));
}

void MapWindow::zoomByStepsAround(int32_t steps, QPoint anchor) {
    const int32_t step = m_state.zoomStep + steps;
    if (step <= kLargestZoomStep && step >= smallestZoomStep()) {
        zoomAround(step, anchor);
    }
}

// The scroll positions are put where the view position `anchor` means the map pixel it meant
// before (shrinking, the block that holds it), unless that would take the view past the zoomed
// map's limits: a click there after zooming is the click it was before.
void MapWindow::zoomAround(int32_t step, QPoint anchor) {
    const int32_t before = m_state.zoomStep;
    if (step == before) {
        return;
    }
    const auto moved = [before, step](int64_t position) {
        return rescaled(mapFromZoomed(position, before), step);
    };
    const int64_t x = moved(int64_t{anchor.x()} + m_state.scrollX) - anchor.x();
    const int64_t y = moved(int64_t{anchor.y()} + m_state.scrollY) - anchor.y();
    m_state.zoomStep = step;
    m_horizontal.mapSize = zoomedSize(m_surfaces.width, step);
    m_vertical.mapSize = zoomedSize(m_surfaces.height, step);
    m_state.scrollX = static_cast<int32_t>(std::clamp<int64_t>(x, 0, INT32_MAX));
    m_state.scrollY = static_cast<int32_t>(std::clamp<int64_t>(y, 0, INT32_MAX));
    fitScrollRange(m_horizontal);
    fitScrollRange(m_vertical);
    m_view->update();
}

// One step a notch (120 eighths of a degree), turned away from the user to enlarge; the smaller
// deltas of a high-resolution wheel add up to a notch first, and a turn the other way starts
// afresh. The anchor is the pointer, also when the wheel turns over a scroll bar.
void MapWindow::zoomByWheel(const QWheelEvent& event) {
    constexpr int32_t kNotch = 120;
    const QPoint angle = event.angleDelta();
    const int32_t turn = angle.y() != 0 ? angle.y() : angle.x();
    if ((turn > 0 && m_zoomTurn < 0) || (turn < 0 && m_zoomTurn > 0)) {
        m_zoomTurn = 0;
    }
    m_zoomTurn += turn;
    const QPoint anchor = m_view->mapFromGlobal(event.globalPosition()).toPoint();
    for (; m_zoomTurn >= kNotch; m_zoomTurn -= kNotch) {
        zoomByStepsAround(1, anchor);
    }
    for (; m_zoomTurn <= -kNotch; m_zoomTurn += kNotch) {
        zoomByStepsAround(-1, anchor);
    }
}

// A touchpad reports how far the fingers moved in pixels, and a wheel in eighths of a degree;
// where both come, the pixels are the finer. Either way a positive delta moves the picture down
// or right, so the view moves toward the map's top or left. Shift turns a vertical wheel into a
// horizontal one. With Ctrl the wheel zooms instead.
void MapWindow::wheel(const QWheelEvent& event) {
    if (event.modifiers() & Qt::ControlModifier) {
        zoomByWheel(event);
        return;
    }
    QPoint pixels = event.pixelDelta();
    QPoint angle = event.angleDelta();
    if (event.modifiers() & Qt::ShiftModifier) {
        if (pixels.x() == 0) {
            pixels = QPoint(pixels.y(), 0);
        }
        if (angle.x() == 0) {
            angle = QPoint(angle.y(), 0);
        }
    }
    if (!pixels.isNull()) {
        scrollBy(m_horizontal, -int64_t{pixels.x()});
        scrollBy(m_vertical, -int64_t{pixels.y()});
        return;
    }
    if (angle.x() != 0) {
        scrollBy(m_horizontal, m_horizontal.wheel.pixels(angle.x()));
    }
    if (angle.y() != 0) {
        scrollBy(m_vertical, m_vertical.wheel.pixels(angle.y()));
    }
}

void MapWindow::leftClick(QPoint position) {
    m_view->setPlaceMarker(std::nullopt);
    leftClickAt(mapPosition(position));
}

void MapWindow::leftClickAt(MapPoint point) {
    m_presenter->openRouteList();
    ListFlags& flags = m_planning.flags;
    if (!flags.awaitingDestination) {
        // The first click of a trip query: only the start is placed. The drawing, the list and
        // what the list holds stay as they are.
        flags.awaitDestination();
        m_state.start = point;
        showStartMarker();
        return;
    }
    flags.holdTrips();
    m_presenter->clearRouteList();
    m_state.destination = point;
    clearOverlays(m_surfaces);
    m_view->update();
    searchTrips(m_planning.routes, m_planning.routeIndex, m_planning.settings,
                m_planning.candidates, m_state.start, m_state.destination);
    rankAndShowTrips(m_planning.candidates, m_planning.settings, *m_presenter);
    showStartMarker();
    const bool changesSearched = m_planning.candidates.shownCount == 0;
    if (changesSearched) {
        offerChangeTrips();
    }
    RouteListWindow* list = routeList();
    if (list == nullptr) {
        return;
    }
    // Line k stands for slot k, or for change trip k: each line tells its trip's walks, rides,
    // time and score, and the places where it gets on and off.
    const RouteTable& routes = m_planning.routes;
    const CandidateTable& candidates = m_planning.candidates;
    const ChangeTable& changes = m_planning.changes;
    const TripSurroundings surroundings{
        &m_places, placeReach(m_planning.settings.K3, m_metresPerPixel), m_interface.walkSpeed};
    const int lines = list->listBox()->count();
    for (int32_t k = 0; k < candidates.shownCount && k < lines; ++k) {
        list->setLineToolTip(k, tripToolTip(routes, candidates.slots[static_cast<size_t>(k)],
                                            m_metresPerPixel, m_routeNames, surroundings));
    }
    const bool listsChanges = flags.contents == RouteListContents::changeTrips;
    for (int32_t k = 0; listsChanges && k < changes.count && k < lines; ++k) {
        list->setLineToolTip(k, changeTripToolTip(routes, changes.trips[static_cast<size_t>(k)],
                                                  m_metresPerPixel, m_routeNames, surroundings));
    }
    // A search cut short says so, below whatever it found: a looser threshold would only give
    // it more to weigh.
    if (changesSearched && !changes.complete) {
        list->setPlaceholder(changeSearchCutShortText());
    } else if (lines == 0) {
        list->setPlaceholder(noTripsText());
    }
}

// No single route will do: the trips with one change take the list, best first. Only the best
// is drawn, without its whole routes: ten of them over one another are a tangle on a real
// city's map. A chosen line draws its own trip.
void MapWindow::offerChangeTrips() {
    ChangeTable& changes = m_planning.changes;
    if (m_changeSearch) {
        m_changeSearch(changes, m_state.start, m_state.destination);
    } else {
        searchChangeTrips(m_planning.routes, m_planning.settings, m_planning.transfer, changes,
                          m_state.start, m_state.destination);
    }
    const int32_t count = std::clamp(changes.count, 0, kMaxChangeTrips);
    for (int32_t k = 0; k < count; ++k) {
        m_presenter->addRouteLine(changeLine(changes.trips[static_cast<size_t>(k)]));
    }
    if (count > 0) {
        ChangeTripDrawer(m_planning.routes, m_surfaces, m_state, [this](const QRect& drawn) {
            m_view->update(drawn);
        }).drawChangeTrip(changes.trips[0], false);
        m_planning.flags.holdChangeTrips();
    }
}

// The lines of a zone query or of the listing name their routes: line k stands for slot k.
void MapWindow::nameListedRoutes() {
    if (RouteListWindow* list = routeList()) {
        for (int k = 0; k < list->listBox()->count() && k < kMaxRoutes; ++k) {
            list->setLineToolTip(
                k, routeToolTip(m_planning.routes,
                                m_planning.candidates.slots[static_cast<size_t>(k)].routeIndex,
                                m_routeNames));
        }
    }
}

void MapWindow::leftRelease() {
    // The only place after start-up where the pointer's shape changes: it shows whether the
    // next left click places a destination.
    m_view->setCursor(m_planning.flags.awaitingDestination ? m_cursors.destination : m_cursors.map);
}

void MapWindow::rightClick(QPoint position) {
    m_view->setPlaceMarker(std::nullopt);
    rightClickAt(mapPosition(position));
}

void MapWindow::rightClickAt(MapPoint point) {
    // A trip query waiting for its destination is abandoned; the cursor is left as it is until
    // the next left release.
    m_planning.flags.holdWholeRoutes();
    m_presenter->openRouteList();
    m_presenter->clearRouteList();
    m_state.start = point;
    clearOverlays(m_surfaces);
    m_view->update();
    zoneQuery(m_planning.routes, m_planning.routeIndex, m_planning.settings, m_planning.candidates,
              *m_presenter, m_state.start);
    showStartMarker();
    nameListedRoutes();
    if (RouteListWindow* list = routeList(); list != nullptr && list->listBox()->count() == 0) {
        list->setPlaceholder(noZoneRoutesText());
    }
}

// The list is a few letters wide, so the texts carry soft hyphens (U+00AD) where their long
// words may be broken; they show only where a line ends.
QString MapWindow::noTripsText() {
    return tr(
        "Мар\u00ADшру\u00ADтов не най\u00ADде\u00ADно — уве\u00ADличь\u00ADте "
        "«По\u00ADрог за\u00ADхва\u00ADта» в Па\u00ADра\u00ADмет\u00ADрах");
}

QString MapWindow::noZoneRoutesText() {
    return tr(
        "Ря\u00ADдом нет мар\u00ADшру\u00ADтов — уве\u00ADличь\u00ADте «Ра\u00ADди\u00ADус "
        "зо\u00ADны за\u00ADхва\u00ADта» в Па\u00ADра\u00ADмет\u00ADрах");
}

QString MapWindow::changeSearchCutShortText() {
    return tr(
        "По\u00ADиск пе\u00ADре\u00ADса\u00ADдок пре\u00ADрван: он за\u00ADнял слиш\u00ADком "
        "мно\u00ADго вре\u00ADме\u00ADни");
}

QString MapWindow::noRoutesText() {
    return tr("Мар\u00ADшру\u00ADтов нет: файл Bus.tx2 пуст или не про\u00ADчи\u00ADтан");
}

void MapWindow::showStartMarker() {
    m_view->setStartMarker(m_planning.flags.awaitingDestination ? std::optional(m_state.start)
                                                                : std::nullopt);
}

RouteListWindow* MapWindow::createRouteList() {
    auto* list = new RouteListWindow(this, [this](int line) { chooseRouteLine(line); });
    list->setWidestAllowed(m_view->width());
    list->move(m_view->mapToGlobal(QPoint(0, 0)));
    list->show();
    return list;
}

// At the top-left corner of the map view (the client area, below the menu bar), wherever the
// window is moved, resized, maximised or restored; never wider than the view.
void MapWindow::placeRouteList() {
    if (RouteListWindow* list = routeList()) {
        list->setWidestAllowed(m_view->width());
        const QPoint corner = m_view->mapToGlobal(QPoint(0, 0));
        if (list->pos() != corner) {
            list->move(corner);
        }
    }
}

void MapWindow::chooseRouteLine(int line) {
    if (line < 0 || line >= kMaxRoutes) {
        return;
    }
    clearOverlays(m_surfaces);
    m_view->update();
    const TripCandidate& slot = m_planning.candidates.slots[static_cast<size_t>(line)];
    switch (m_planning.flags.contents) {
        case RouteListContents::changeTrips:
            if (line < m_planning.changes.count) {
                ChangeTripDrawer(m_planning.routes, m_surfaces, m_state,
                                 [this](const QRect& drawn) { m_view->update(drawn); })
                    .drawChangeTrip(m_planning.changes.trips[static_cast<size_t>(line)], true);
            }
            break;
        case RouteListContents::wholeRoutes:
            m_drawer->drawWholeRoute(slot.routeIndex);
            break;
        case RouteListContents::nothing:  // the list has no line yet; slot k is drawn as a trip
        case RouteListContents::trips:
            m_drawer->drawTrip(slot.routeIndex, slot.boarding, slot.alighting, true);
            break;
    }
}

void MapWindow::listRoutesCommand() {
    listAllRoutes(m_planning.routes, m_planning.candidates, *m_presenter, m_planning.flags);
    showStartMarker();
    nameListedRoutes();
    if (RouteListWindow* list = routeList(); list != nullptr && list->listBox()->count() == 0) {
        list->setPlaceholder(noRoutesText());
    }
}

void MapWindow::exitCommand() {
    close();
}

void MapWindow::clearCommand() {
    clearOverlays(m_surfaces);
    m_view->setPlaceMarker(std::nullopt);
    m_view->update();
}

void MapWindow::findPlaceCommand() {
    m_finder->open();
}

void MapWindow::setPlaces(places::PlaceTable places) {
    m_places = std::move(places);
    m_finder->placesChanged();
}

void MapWindow::goToPlace(const places::Place& place, PlaceFinder::Action action) {
    const MapPoint point{place.x, place.y};
    centreViewOn(point);
    m_view->setPlaceMarker(point);
    if (action == PlaceFinder::Action::rightClick) {
        rightClickAt(point);
        return;
    }
    leftClickAt(point);
    leftRelease();  // the pointer shows whether the next place is the destination
}

// As near the middle of the view as the scroll limits let it come, at the zoom in force: the
// scroll offsets are view pixels of the scaled map.
void MapWindow::centreViewOn(MapPoint point) {
    const QPoint at = viewPosition(point, m_state);
    scrollBy(m_horizontal, int64_t{at.x()} - m_state.viewWidth / 2);
    scrollBy(m_vertical, int64_t{at.y()} - m_state.viewHeight / 2);
}

void MapWindow::printMapCommand() {
    QString whyNoPrinter;
    const std::unique_ptr<QPrinter> printer = openDefaultPrinter(&whyNoPrinter);
    // After a query with changes the page prints the list's lines, "27 → 44".
    QStringList changeLines;
    if (m_planning.flags.contents == RouteListContents::changeTrips) {
        const ChangeTable& changes = m_planning.changes;
        for (int32_t k = 0; k < changes.count; ++k) {
            changeLines.append(
                QString::fromStdString(changeLine(changes.trips[static_cast<size_t>(k)])));
        }
    }
    // The working surface in 32 bits: a palettised map with nothing drawn on it yet is
    // converted for the page alone.
    const QImage shown = shownMap(m_surfaces);
    const MapPrintout printout{
        shown,         m_surfaces.width,    m_surfaces.height, m_planning.candidates,
        m_state.start, m_state.destination, ridePen(),         &changeLines};
    MessageBoxes messages(this);
    printMap(printer.get(), printout, messages, whyNoPrinter);
}

void MapWindow::parametersCommand() {
    // Opens at the top-left corner of the client area, below the menu bar.
    ParametersDialog dialog(m_planning.settings, m_settingsFile, m_view);
    dialog.exec();
}

void MapWindow::helpCommand() {
    openHelp(this);
}

void MapWindow::aboutCommand() {
    AboutDialog dialog(this);
    dialog.exec();
}

void MapWindow::closeEvent(QCloseEvent* event) {
    // Closing the map window in any way (the Exit command, the close box, the window manager)
    // ends the run with exit code 0.
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        QCoreApplication::exit(0);
    }
}

}  // namespace korvane::shell
