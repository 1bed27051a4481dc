/*
 * Drives the running program through an X session and checks what the screen shows against
 * pictures drawn in the test process itself. The Oracle loads the same demo city, runs the same
 * searches and draws the overlays on its own surfaces; the Desktop fixture clicks, types and
 * compares screenshots with them. The fixture's steps depend on each other: the splash wait finds
 * the map window, locateMap() then finds where map pixel (0, 0) lies on the screen, and the
 * helpers that turn map points into screen points build on that origin. Since the program answers
 * in its own time, results are polled for rather than read once.
 */
#include "tests/e2e/desktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QPainter>
#include <QThread>
#include <algorithm>
#include <cstdlib>

#include "display/change_drawing.h"
#include "display/map_image.h"
#include "planning/recording_presenter.h"
#include "planning/route_queries.h"
#include "planning/trip_search.h"

using namespace korvane::display;
using namespace korvane::planning;
using namespace korvane::routes;
using namespace korvane::settings;

namespace {

// Taken off both the width and the height in locateMap(), so pictures are compared only where the
// map itself is drawn.
constexpr int kScrollBarAllowance = 24;  // room left for the scroll bars at the view's edges

}  // namespace

void pause(int ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
}

// Asks done() at once and then every 100 ms. The clock is read only between calls, so a slow
// done(), such as one taking a screenshot, can run past timeoutMs; with a timeout of 0 it is not
// asked at all.
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (done()) {
            return true;
        }
        pause(100);
    }
    return false;
}

// Counts pixels darker than grey 100 of 255 and wants at least 20, so a few stray dark pixels do
// not pass for text. An area wholly off the screen has no pixels to count and gives false.
bool showsText(const QImage& screen, const QRect& area) {
    const QRect inside = area.intersected(screen.rect());
    int dark = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            dark += qGray(screen.pixel(x, y)) < 100 ? 1 : 0;
        }
    }
    return dark >= 20;
}

// Measures the box around the pixels drawn, not the advance of the font, so blanks at either end
// add nothing and a text without ink gives 0. The text starts at x = 20 of an image 600 wide: ink
// past the right edge is cut off and not measured.
int inkWidth(const QString& text) {
    QImage image(600, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans"), 8);
        font.setStyleHint(QFont::SansSerif);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(20, 40), text);
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink.width();
}

// The view asked for is as large as the whole map, so expected pictures do not depend on the size
// of the program's window. Tests must check made before they use the surfaces: it is set here only
// when the map has loaded.
Oracle::Oracle() {
    const QDir demo(KorvaneRun::demoFolder());
    loadRouteTable(*routes, demo.filePath(QStringLiteral("Bus.tx2")).toStdString());
    setDefaultSettings(settings);
    MapImage image;
    const MapLoadResult loaded =
        loadMapImage(image, demo.filePath(QStringLiteral("ff1.dat")).toStdString());
    if (loaded.ok) {
        const QSize size(image.width, image.height);
        made = createMapSurfaces(surfaces, image, size, state).ok;
    }
    drawer = std::make_unique<OverlayDrawer>(*routes, surfaces, state, nullptr);
}

// Passes itself as the presenter, so ranking the trips fills lines and draws on the surfaces
// through the callbacks below. Old lines and overlays go first, or they would mix with the new
// answer. Changes are searched only when no direct trip is shown; the two flags record which kind
// of answer choose() has to draw.
void Oracle::tripQuery(MapPoint start, MapPoint destination) {
    lines.clear();
    state.start = start;
    state.destination = destination;
    clearOverlays(surfaces);
    searchTrips(*routes, settings, *table, start, destination);
    rankAndShowTrips(*table, settings, *this);
    wholeRoutes = false;
    listsChanges = false;
    if (table->shownCount == 0) {
        // As the window does: every trip listed, only the best drawn until a line is chosen.
        searchChangeTrips(*routes, settings, transfer, *changes, start, destination);
        // Keeps the index k inside the trips array, whatever count the search reports.
        const int32_t count = std::clamp(changes->count, 0, kMaxChangeTrips);
        for (int32_t k = 0; k < count; ++k) {
            addRouteLine(changeLine(changes->trips[static_cast<size_t>(k)]));
        }
        if (count > 0) {
            ChangeTripDrawer(*routes, surfaces, state, nullptr)
                .drawChangeTrip(changes->trips[0], false);
        }
        listsChanges = count > 0;
    }
}

// Only the start is set, as a zone query has no destination. The results come back through the
// presenter calls, and wholeRoutes notes that a slot of this answer stands for a route without a
// boarding and an alighting point.
void Oracle::zone(MapPoint point) {
    lines.clear();
    state.start = point;
    clearOverlays(surfaces);
    zoneQuery(*routes, settings, *table, *this, point);
    wholeRoutes = true;
}

// The line counts from 0 and indexes the change trips or the candidate slots directly. It is not
// checked against the number listed, so callers must pass a line that the last query gave.
void Oracle::choose(int line) {
    clearOverlays(surfaces);
    if (listsChanges) {
        ChangeTripDrawer(*routes, surfaces, state, nullptr)
            .drawChangeTrip(changes->trips[static_cast<size_t>(line)], true);
        return;
    }
    const TripCandidate& slot = table->slots[static_cast<size_t>(line)];
    if (wholeRoutes) {
        drawer->drawWholeRoute(slot.routeIndex);
    } else {
        drawer->drawTrip(slot.routeIndex, slot.boarding, slot.alighting, true);
    }
}

void Oracle::drawTrip(int32_t routeIndex, const CapturePoint& boarding,
                      const CapturePoint& alighting, bool withWholeRoute) {
    drawer->drawTrip(routeIndex, boarding, alighting, withWholeRoute);
}

void Oracle::drawWholeRoute(int32_t routeIndex) {
    drawer->drawWholeRoute(routeIndex);
}

// Searches into a table of its own and shows the trips to a recorder, so trying many points leaves
// the lines, the state and the surfaces of the last query as they were.
int Oracle::shownTrips(MapPoint start, MapPoint destination) const {
    auto scratch = std::make_unique<CandidateTable>();
    RecordingPresenter recorder;
    searchTrips(*routes, settings, *scratch, start, destination);
    rankAndShowTrips(*scratch, settings, recorder);
    return scratch->shownCount;
}

// Gives 0 as soon as a direct trip is shown, the same condition under which tripQuery() skips the
// search for changes. A positive result therefore means that the program should list changes for
// these points.
int Oracle::changeTrips(MapPoint start, MapPoint destination) const {
    if (shownTrips(start, destination) > 0) {
        return 0;
    }
    auto scratch = std::make_unique<ChangeTable>();
    searchChangeTrips(*routes, settings, transfer, *scratch, start, destination);
    return scratch->count;
}

// Counts the lines the presenter was asked to add, which is what a user would see listed, rather
// than reading the table.
int Oracle::zoneRoutes(MapPoint point) const {
    auto scratch = std::make_unique<CandidateTable>();
    RecordingPresenter recorder;
    zoneQuery(*routes, settings, *scratch, recorder, point);
    return static_cast<int>(std::count_if(
        recorder.calls().begin(), recorder.calls().end(),
        [](const PresenterCall& call) { return call.kind == PresenterCall::Kind::addRouteLine; }));
}

void Desktop::SetUp() {
    // A test asks for the click during the splash by having "Splash", with that capital, in its
    // own name; the name of its fixture is not looked at.
    clickDuringSplash = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())
                            .find("Splash") != std::string::npos;
    // Both checks come before the X session is made, so a machine without the tools or the demo
    // city skips the tests instead of failing them. The skip returns from SetUp().
    const QString missing = XSession::missingTools();
    if (!missing.isEmpty()) {
        GTEST_SKIP() << "end-to-end tests need Xvfb, openbox, xdotool and x11-utils; "
                     << missing.toStdString();
    }
    if (KorvaneRun::demoFolder().isEmpty()) {
        GTEST_SKIP() << "the demo city (ff1.dat, Bus.tx2) is not built";
    }
    session = std::make_unique<XSession>();
    ASSERT_TRUE(session->started()) << session->failure().toStdString();
    run = std::make_unique<KorvaneRun>();
    // The locale and prepareRun() come before start(), so that what they set up is in place when
    // the program begins.
    run->setLocale(programLocale());
    prepareRun(*run);
    run->start(programEnvironment(), programArguments());
    // The order matters: the wait fills in mapWindow, which the keyboard check and locateMap()
    // need, and the pointer is moved aside before locateMap() takes its screenshot.
    waitThroughSplash();
    ASSERT_FALSE(mapWindow.isEmpty()) << "no window \"Bus\" came up";
    ASSERT_TRUE(waitForKeyboard()) << "the map window did not get the keyboard";
    parkPointer();
    locateMap();
}

// Returns once the map window is up and a splash has been both seen and gone. It reports no
// failure itself: it also ends when the program exits or after 30 seconds, so callers check
// mapWindow. The recorded times are milliseconds since this call began.
void Desktop::waitThroughSplash() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000 && run->running()) {
        const QStringList windows = session->windowsOf(run->pid());
        if (mapWindow.isEmpty()) {
            for (const QString& window : windows) {
                // The output of xdotool ends in a newline, hence the trimming. A window whose name
                // could not be read is passed over and tried again on the next round.
                const auto name = session->tool(QStringLiteral("xdotool"),
                                                {QStringLiteral("getwindowname"), window});
                if (name && name->trimmed() == QStringLiteral("Bus")) {
                    mapWindow = window;
                    mapShownAt = clock.elapsed();
                }
            }
        }
        // Any window of the program other than the map window counts as the splash. The map window
        // is looked for earlier in the same round, so it is not mistaken for the splash once its
        // title is known.
        const bool splashShown =
            std::any_of(windows.begin(), windows.end(),
                        [this](const QString& window) { return window != mapWindow; });
        // Entered once, since splashSeenAt is no longer negative afterwards; the click is
        // therefore sent a single time.
        if (splashShown && splashSeenAt < 0) {
            splashSeenAt = clock.elapsed();
            if (clickDuringSplash) {
                // Far from the splash in the middle of the screen, on the map.
                session->click(QPoint(150, session->screenSize().height() - 150), 1);
            }
        }
        if (!splashShown && splashSeenAt >= 0 && !mapWindow.isEmpty()) {
            splashGoneAt = clock.elapsed();
            return;
        }
        pause(50);
    }
}

// An empty argument means the map window. Keys go to whichever window is active, so a test that
// types before this returns true could lose its keys.
bool Desktop::waitForKeyboard(const QString& window) const {
    const QString wanted = window.isEmpty() ? mapWindow : window;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        const auto active =
            session->tool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
        if (active && active->trimmed() == wanted) {
            return true;
        }
        pause(50);
    }
    return false;
}

// The click alone proves nothing, so this waits until a pixel of the marker's colour shows within
// 8 pixels of the point.
bool Desktop::placeStart(MapPoint start) {
    session->click(onScreen(start), 1);
    return waitFor([&] { return colourNear(session->screenshot(), start, kMarkerBlue, 8); });
}

// The windows are counted before the keys are sent; counted afterwards, a quick popup would
// already be included and the wait would run out.
bool Desktop::openPopup(const QString& keySequence) {
    const qsizetype before = session->windowsOf(run->pid()).size();
    session->keys(keySequence);
    return waitFor([&] { return session->windowsOf(run->pid()).size() > before; });
}

// Finds the map by its own pixels, so the height of the menu bar need not be known. The map must
// be scrolled to its top-left corner, because the patch compared is the one at map pixel (0, 0).
void Desktop::locateMap() {
    client = session->geometryOf(mapWindow);
    const QImage screen = session->screenshot();
    ASSERT_FALSE(screen.isNull());
    ASSERT_TRUE(oracle.made);
    const QImage& map = oracle.surfaces.clean;
    // A map smaller than 200 pixels gives a smaller patch, so the comparison does not read outside
    // it.
    const int patch = std::min({200, map.width(), map.height()});
    // Tries each of 80 rows down the client's left edge: a map that starts 30 pixels below the
    // client's top is found at dy = 30. A negative origin.x() means not found yet, so the search
    // stops at the first match.
    for (int dy = 0; dy < 80 && origin.x() < 0; ++dy) {
        const QPoint at = client.topLeft() + QPoint(0, dy);
        if (sameRegion(screen, at, map, QRect(0, 0, patch, patch))) {
            origin = at;
        }
    }
    ASSERT_GE(origin.x(), 0) << "the map is not shown at the client area's left edge";
    // QRect::right() is the last pixel inside, hence the + 1. With a client from x = 0 to 999, the
    // map at x = 0 and wider than the window, the visible width is 999 + 1 - 0 - 24 = 976.
    visible =
        QRect(0, 0, std::min(map.width(), client.right() + 1 - origin.x() - kScrollBarAllowance),
              std::min(map.height(), client.bottom() + 1 - origin.y() - kScrollBarAllowance));
}

// The point at is where map pixel (0, 0) would lie on the screen, even when the area starts
// elsewhere in the map. The area must lie inside the map; pixels off the screen count as
// different. Stopping at the first difference keeps searches over many positions quick. The mask
// leaves the alpha byte out.
bool Desktop::sameRegion(const QImage& screen, QPoint at, const QImage& map, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QPoint s = at + QPoint(x, y);
            if (!screen.rect().contains(s) ||
                (screen.pixel(s) & 0xFFFFFF) != (map.pixel(x, y) & 0xFFFFFF)) {
                return false;
            }
        }
    }
    return true;
}

// Takes the first window that is not the map window, so the list should be the only other one
// open. Without one the rectangle is empty and contains no point.
QRect Desktop::routeListArea() const {
    for (const QString& window : session->windowsOf(run->pid())) {
        if (window != mapWindow) {
            return session->geometryOf(window);
        }
    }
    return {};
}

// Pixels under the route list are skipped, since the list covers the map there. The expected
// picture is read from (0, 0), so the program's map must not be scrolled.
int Desktop::mismatches(const QImage& screen, const QImage& expected) const {
    const QRect list = routeListArea();
    int count = 0;
    for (int y = 0; y < visible.height(); ++y) {
        for (int x = 0; x < visible.width(); ++x) {
            const QPoint s = origin + QPoint(x, y);
            if (list.contains(s)) {
                continue;
            }
            if ((screen.pixel(s) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF)) {
                ++count;
            }
        }
    }
    return count;
}

// Gives 0 once the screen matches, otherwise the count from the last try. The 40 tries wait about
// 6 seconds in all (200 + 39 * 150 ms), besides the time for the screenshots. On failure both
// pictures are saved under the test's name, and what tells several checks of one test apart.
int Desktop::settleOn(const QImage& expected, const char* what) {
    int wrong = -1;
    QImage screen;
    for (int attempt = 0; attempt < 40 && wrong != 0; ++attempt) {
        pause(attempt == 0 ? 200 : 150);
        screen = session->screenshot();
        wrong = mismatches(screen, expected);
    }
    if (wrong != 0) {
        const std::string name = std::string("e2e-") +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 "-" + what;
        screen.save(QString::fromStdString(name + "-screen.png"));
        expected.save(QString::fromStdString(name + "-expected.png"));
    }
    return wrong;
}

int Desktop::countColour(const QImage& screen, QRgb colour) const {
    int count = 0;
    for (int y = 0; y < visible.height(); ++y) {
        for (int x = 0; x < visible.width(); ++x) {
            if ((screen.pixel(origin + QPoint(x, y)) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                ++count;
            }
        }
    }
    return count;
}

// Searches a square, not a circle: radius 8 looks at 17 by 17 pixels. Points near the edge are
// allowed, as pixels off the screen are skipped.
bool Desktop::colourNear(const QImage& screen, MapPoint point, QRgb colour, int radius) const {
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint s = origin + QPoint(point.x + dx, point.y + dy);
            if (screen.rect().contains(s) && (screen.pixel(s) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                return true;
            }
        }
    }
    return false;
}

// Keeps clicks away from the edges of the visible part, with a wider margin on the left. With 976
// visible columns, x may run from 150 to 955.
bool Desktop::clickable(MapPoint point) const {
    return point.x >= 150 && point.x < visible.width() - 20 && point.y >= 20 &&
           point.y < visible.height() - 20;
}

// Tries points slightly beside stop k and stop k + 2 of each route, so that a direct trip is
// likely, and returns the first pair whose number of trips lies between least and kListedAtMost.
// The cheap clickable() test comes before the search. The order is fixed, so the same city gives
// the same pair each time.
std::optional<std::pair<MapPoint, MapPoint>> Desktop::findTripQuery(int least) const {
    for (int i = 0; i < oracle.routes->routeCount; ++i) {
        const RouteRecord& route = oracle.routes->records[static_cast<size_t>(i)];
        for (int k = 1; k + 2 < route.pointCount; ++k) {
            const MapPoint start{route.x[static_cast<size_t>(k)] + 6,
                                 route.y[static_cast<size_t>(k)] + 8};
            const MapPoint destination{route.x[static_cast<size_t>(k + 2)] - 8,
                                       route.y[static_cast<size_t>(k + 2)] + 6};
            if (!clickable(start) || !clickable(destination)) {
                continue;
            }
            const int shown = oracle.shownTrips(start, destination);
            if (shown >= least && shown <= kListedAtMost) {
                return std::pair{start, destination};
            }
        }
    }
    return std::nullopt;
}

std::optional<std::pair<MapPoint, MapPoint>> Desktop::findChangeQuery(int least) const {
    // Beside a point of one route, to beside a point of another well away from it.
    for (int i = 0; i < oracle.routes->routeCount; ++i) {
        const RouteRecord& first = oracle.routes->records[static_cast<size_t>(i)];
        for (int j = 0; j < oracle.routes->routeCount; ++j) {
            const RouteRecord& second = oracle.routes->records[static_cast<size_t>(j)];
            for (int k = 0; k < first.pointCount; k += 3) {
                for (int m = 0; m < second.pointCount; m += 3) {
                    const MapPoint start{first.x[static_cast<size_t>(k)] + 4,
                                         first.y[static_cast<size_t>(k)] + 3};
                    const MapPoint destination{second.x[static_cast<size_t>(m)] - 3,
                                               second.y[static_cast<size_t>(m)] + 4};
                    // The distance is the sum of both axes: from (200, 100) to (450, 260) it is
                    // 250 + 160 = 410, far enough.
                    if (!clickable(start) || !clickable(destination) ||
                        std::abs(start.x - destination.x) + std::abs(start.y - destination.y) <
                            400) {
                        continue;
                    }
                    // Since changeTrips() gives 0 where a direct trip exists, least must be 1 or
                    // more for the pair found to need a change.
                    if (oracle.changeTrips(start, destination) >= least) {
                        return std::pair{start, destination};
                    }
                }
            }
        }
    }
    return std::nullopt;
}

void Desktop::parkPointer() const {
    session->moveTo(QPoint(session->screenSize().width() - 3, 200));
}

std::vector<QPoint> Desktop::listedLines() const {
    std::vector<QPoint> centres;
    for (const ListedLine& line : listedLineInk(session->screenshot())) {
        centres.push_back(line.centre);
    }
    return centres;
}

// Reads the list from its pixels alone. It first walks inwards from each side of the window to the
// first dark pixel, taken as the frame, then splits the inside into runs of rows that have ink
// near the left edge. Each run becomes one line, in screen coordinates.
std::vector<Desktop::ListedLine> Desktop::listedLineInk(const QImage& screen) const {
    const QRect list = routeListArea();
    std::vector<ListedLine> lines;
    if (list.isEmpty()) {
        return lines;
    }
    const auto dark = [&screen](int x, int y) { return qGray(screen.pixel(x, y)) < 128; };
    const int middle = list.center().y();
    int left = list.left();
    while (left < list.right() && !dark(left, middle)) {
        ++left;
    }
    const int column = list.left() + list.width() / 3;
    int top = list.top();
    while (top < list.bottom() && !dark(column, top)) {
        ++top;
    }
    int bottom = list.bottom();
    while (bottom > top && !dark(column, bottom)) {
        --bottom;
    }
    int right = list.right();
    while (right > left && !dark(right, middle)) {
        --right;
    }
    int runStart = -1;
    // Starts and ends two pixels inside the frame, so the frame itself is not read as text. Only
    // the 20 columns from left + 2 decide whether a row has text, so each line must begin there.
    for (int y = top + 2; y <= bottom - 2; ++y) {
        bool text = false;
        for (int x = left + 2; x < left + 22 && !text; ++x) {
            text = dark(x, y);
        }
        if (text && runStart < 0) {
            // A run is closed by the first row without text, so y is already one past the line:
            // rows 50 to 57 close at y = 58, with the centre at (50 + 57) / 2 = 53. The ink box
            // then takes in the whole width between the frame's sides.
            runStart = y;
        } else if (!text && runStart >= 0) {
            ListedLine line{QPoint(left + 10, (runStart + y - 1) / 2), QRect(), right};
            for (int row = runStart; row < y; ++row) {
                for (int x = left + 1; x < right; ++x) {
                    if (dark(x, row)) {
                        line.ink |= QRect(x, row, 1, 1);
                    }
                }
            }
            lines.push_back(line);
            runStart = -1;
        }
    }
    return lines;
}

// The windows are listed before the pointer moves, so the tooltip is the one that was not there
// before. No tooltip may be showing for this spot already. An empty string means none came in
// time.
QString Desktop::waitForTooltip(QPoint at) const {
    const QStringList before = session->windowsOf(run->pid());
    session->moveTo(at);
    QString tooltip;
    waitFor([&] {
        for (const QString& window : session->windowsOf(run->pid())) {
            if (!before.contains(window)) {
                tooltip = window;
            }
        }
        return !tooltip.isEmpty();
    });
    return tooltip;
}

// Counts runs of rows holding a dark pixel: ink in rows 3 to 9 and 14 to 20 gives 2. Lines of text
// need a blank row between them, and the area must leave out any dark vertical border, which would
// join all rows into one run.
int Desktop::textRows(const QImage& screen, const QRect& area) {
    const QRect inside = area.intersected(screen.rect());
    int rows = 0;
    bool inText = false;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        bool text = false;
        for (int x = inside.left(); x <= inside.right() && !text; ++x) {
            text = qGray(screen.pixel(x, y)) < 100;
        }
        rows += text && !inText ? 1 : 0;
        inText = text;
    }
    return rows;
}
