#include "shell/map_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "display/print_map.h"
#include "planning/trip_search.h"
#include "shell/about_dialog.h"
#include "shell/help_window.h"
#include "shell/icons.h"
#include "shell/parameters_dialog.h"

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
    void showMessage(const QString& text, const QString& caption) override {
        QMessageBox box(QMessageBox::NoIcon, shownCaption(caption), text, QMessageBox::Ok, m_owner);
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

std::unique_ptr<MapWindow> MapWindow::create(const RouteTable& routes, SearchSettings& settings,
                                             MapImage& image, const MapCursors& cursors,
                                             std::filesystem::path settingsFile,
                                             std::string& failure) {
    std::unique_ptr<MapWindow> window(
        new MapWindow(routes, settings, cursors, std::move(settingsFile)));
    const MapLoadResult built = window->build(image);
    if (!built.ok) {
        failure = built.reason;
        return nullptr;
    }
    return window;
}

MapWindow::MapWindow(const RouteTable& routes, SearchSettings& settings, const MapCursors& cursors,
                     std::filesystem::path settingsFile)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
      m_routes(routes),
      m_settings(settings),
      m_cursors(cursors),
      m_settingsFile(std::move(settingsFile)) {
    // The flags above ask for a sizing border and a minimise button but no maximise button;
    // window managers that honour the hint still maximise the window when the program asks.
    setWindowTitle(QStringLiteral("Bus"));
    setWindowIcon(mapWindowIcon());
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
    // corner of the available area. Laying it out now gives the map view's size in it, which is
    // the view size for the rest of the run. (Under X11 the window manager's frame is not known
    // before the window is shown, so a map larger than the screen gets a client area of the
    // whole available area; maximised, the client is smaller by the title bar, and that many of
    // the view's last rows lie beyond the visible part.)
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

    m_vertical = {m_verticalBar, &m_state.scrollY, m_state.viewHeight, m_surfaces.height};
    m_horizontal = {m_horizontalBar, &m_state.scrollX, m_state.viewWidth, m_surfaces.width};
    setUpScrollBar(m_vertical);
    setUpScrollBar(m_horizontal);

    m_drawer = std::make_unique<OverlayDrawer>(m_routes, m_surfaces, m_state, m_view);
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
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    command(file, QStringLiteral("Печать"), &MapWindow::printMapCommand);
    command(file, QStringLiteral("E&xit"), &MapWindow::exitCommand);
    command(bar, QStringLiteral("Маршруты"), &MapWindow::listRoutesCommand);
    command(bar, QStringLiteral("Очистить"), &MapWindow::clearCommand);
    command(bar, QStringLiteral("Параметры"), &MapWindow::parametersCommand);
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    command(help, QStringLiteral("Справка"), &MapWindow::helpCommand);
    command(help, QStringLiteral("&About ..."), &MapWindow::aboutCommand);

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

// The scroll bars. Their range is set once: minimum 0, page the view size, and a maximum that
// lets the thumb reach one position past the largest position L, as a bar whose range is the map
// size with a page of the view size does. (A QScrollBar's thumb runs from minimum to maximum, so
// the maximum is L + 1.) A map no larger than the view gets a disabled bar at 0.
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
void MapWindow::setUpScrollBar(const ScrollAxis& axis) {
    const int32_t largest = largestScrollPosition(axis.mapSize, axis.viewSize);
    axis.bar->setRange(0, largest >= 0 ? std::min<int64_t>(int64_t{largest} + 1, INT32_MAX) : 0);
    axis.bar->setPageStep(std::max(axis.viewSize, 1));
    axis.bar->setSingleStep(kScrollLine);
    axis.bar->setValue(0);
    axis.bar->setEnabled(largest >= 0);
    axis.bar->setFocusPolicy(Qt::NoFocus);
    // The wheel over a bar scrolls the map vertically, as over the map itself.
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
    const int32_t after = scrolledPosition(request, before, thumb, axis.viewSize, axis.mapSize);
    *axis.position = after;
    // The thumb is put back at the position in every case, also when nothing moved (a thumb
    // dragged past L goes back to L); the map is repainted only when it moved.
    axis.bar->setValue(after);
    if (after != before) {
        m_view->update();
    }
}

bool MapWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel &&
        (watched == m_verticalBar || watched == m_horizontalBar)) {
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta != 0) {
            wheel(delta);
        }
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

MapPoint MapWindow::mapPosition(QPoint viewPosition) const {
    return {viewPosition.x() + m_state.scrollX, viewPosition.y() + m_state.scrollY};
}

void MapWindow::wheel(int delta) {
    const int32_t before = m_state.scrollY;
    m_state.scrollY = wheelScrolledPosition(before, delta, m_state.viewHeight, m_surfaces.height);
    m_verticalBar->setValue(m_state.scrollY);
    if (m_state.scrollY != before) {
        m_view->update();
    }
}

void MapWindow::leftClick(QPoint position) {
    m_presenter->openRouteList();
    if (m_flags.awaitingDestination == 0) {
        // The first click of a trip query: only the start is placed. The drawing, the list and
        // what the list holds stay as they are.
        m_flags.awaitingDestination = 1;
        m_state.start = mapPosition(position);
        return;
    }
    m_flags.listShowsWholeRoutes = 0;
    m_presenter->clearRouteList();
    m_state.destination = mapPosition(position);
    clearOverlays(m_surfaces, m_view);
    searchTrips(m_routes, m_settings, m_candidates, m_state.start, m_state.destination);
    rankAndShowTrips(m_candidates, m_settings, *m_presenter);
    m_flags.awaitingDestination = 0;
}

void MapWindow::leftRelease() {
    // The only place after start-up where the pointer's shape changes: it shows whether the
    // next left click places a destination.
    m_view->setCursor(m_flags.awaitingDestination == 1 ? m_cursors.destination : m_cursors.map);
}

void MapWindow::rightClick(QPoint position) {
    m_flags.listShowsWholeRoutes = 0;
    m_presenter->openRouteList();
    m_presenter->clearRouteList();
    m_state.start = mapPosition(position);
    clearOverlays(m_surfaces, m_view);
    zoneQuery(m_routes, m_settings, m_candidates, *m_presenter, m_state.start);
    m_flags.listShowsWholeRoutes = 1;
    // A trip query waiting for its destination is abandoned; the cursor is left as it is until
    // the next left release.
    m_flags.awaitingDestination = 0;
}

RouteListWindow* MapWindow::createRouteList() {
    auto* list = new RouteListWindow(this, [this](int line) { chooseRouteLine(line); });
    // At the top-left corner of the client area, below the menu bar.
    list->move(m_view->mapToGlobal(QPoint(0, 0)));
    list->show();
    return list;
}

void MapWindow::chooseRouteLine(int line) {
    if (line < 0 || line >= kMaxRoutes) {
        return;
    }
    clearOverlays(m_surfaces, m_view);
    const TripCandidate& slot = m_candidates.slots[static_cast<size_t>(line)];
    if (m_flags.listShowsWholeRoutes == 1) {
        m_drawer->drawWholeRoute(slot.routeIndex);
    } else {
        m_drawer->drawTrip(slot.routeIndex, slot.boarding, slot.alighting, true);
    }
}

void MapWindow::listRoutesCommand() {
    listAllRoutes(m_routes, m_candidates, *m_presenter, m_flags);
}

void MapWindow::exitCommand() {
    close();
}

void MapWindow::clearCommand() {
    clearOverlays(m_surfaces, m_view);
}

void MapWindow::printMapCommand() {
    const std::unique_ptr<QPrinter> printer = openDefaultPrinter();
    const MapPrintout printout{m_surfaces.working, m_surfaces.width, m_surfaces.height,
                               m_candidates,       m_state.start,    m_state.destination,
                               ridePen()};
    MessageBoxes messages(this);
    printMap(printer.get(), printout, messages);
}

void MapWindow::parametersCommand() {
    // Opens at the top-left corner of the client area, below the menu bar.
    ParametersDialog dialog(m_settings, m_settingsFile, m_view);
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
