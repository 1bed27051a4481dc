#pragma once
#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/map_surfaces.h"
#include "display/overlay_drawing.h"
#include "planning/candidate_table.h"
#include "planning/change_search.h"
#include "planning/presenter.h"
#include "routes/route_table.h"
#include "settings/search_settings.h"
#include "settings/transfer_settings.h"
#include "tests/e2e/korvane_run.h"
#include "tests/e2e/x_session.h"

inline constexpr QRgb kWalkRed = qRgb(255, 0, 0);
inline constexpr QRgb kRideGreen = qRgb(0, 128, 0);
inline constexpr QRgb kBlack = qRgb(0, 0, 0);
inline constexpr QRgb kMarkerBlue = qRgb(0, 0, 255);  // the ring around a placed start
inline constexpr int kListedAtMost = 10;  // lines the route list shows without scrolling

void pause(int ms);

// Asks done() every 100 ms until it holds or the deadline has passed; whether it held. Tests wait
// on what they can see happen, never for a fixed time.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000);

// Whether the screen shows text (dark pixels) somewhere in area: a window has painted its words.
bool showsText(const QImage& screen, const QRect& area);

// How wide the text of a line is in dark pixels, drawn in the route list's font: the width its
// line must show on the screen when nothing of it is cut off.
int inkWidth(const QString& text);

// What the map must show after each query: the demo city run through the same planning and
// drawing code as the program, on surfaces of this process, with the default settings.
class Oracle final : public korvane::planning::Presenter {
public:
    Oracle();

    void tripQuery(korvane::planning::MapPoint start, korvane::planning::MapPoint destination);
    void zone(korvane::planning::MapPoint point);
    void choose(int line);

    // Presenter: what the program's presenter does, with the lines kept in a list.
    void drawTrip(int32_t routeIndex, const korvane::planning::CapturePoint& boarding,
                  const korvane::planning::CapturePoint& alighting, bool withWholeRoute) override;
    void drawWholeRoute(int32_t routeIndex) override;
    void openRouteList() override {}
    void clearRouteList() override { lines.clear(); }
    void addRouteLine(std::string_view text) override { lines.emplace_back(text); }

    // How many trips a query would show, and routes a zone query would list, without drawing.
    int shownTrips(korvane::planning::MapPoint start,
                   korvane::planning::MapPoint destination) const;
    int zoneRoutes(korvane::planning::MapPoint point) const;
    // How many trips with one change a query that shows no direct trip would list.
    int changeTrips(korvane::planning::MapPoint start,
                    korvane::planning::MapPoint destination) const;

    std::unique_ptr<korvane::routes::RouteTable> routes =
        std::make_unique<korvane::routes::RouteTable>();
    korvane::settings::SearchSettings settings;
    std::unique_ptr<korvane::planning::CandidateTable> table =
        std::make_unique<korvane::planning::CandidateTable>();
    korvane::display::MapSurfaces surfaces;
    korvane::display::MapViewState state;
    std::unique_ptr<korvane::display::OverlayDrawer> drawer;
    std::vector<std::string> lines;
    bool wholeRoutes = false;
    korvane::settings::TransferSettings transfer;
    std::unique_ptr<korvane::planning::ChangeTable> changes =
        std::make_unique<korvane::planning::ChangeTable>();
    bool listsChanges = false;  // the list holds the trips with one change
    bool made = false;
};

// The end-to-end fixture: a session, the program in it up to the moment its splash has gone,
// and where the map shows on the screen.
class Desktop : public ::testing::Test {
protected:
    void SetUp() override;

    // The environment the program starts in; a fixture may take things out of it.
    virtual QProcessEnvironment programEnvironment() const { return session->environment(); }
    // The locale it starts in (KorvaneRun::setLocale), the words after its name, and what a
    // fixture puts in the run's folders before the start.
    virtual QString programLocale() const { return QStringLiteral("C.UTF-8"); }
    virtual QStringList programArguments() const { return {}; }
    virtual void prepareRun(KorvaneRun& /*run*/) const {}

    // Follows the program's windows until the map window is up and the splash has gone.
    void waitThroughSplash();
    // Waits until the given window (the map window when empty) is the active window, the one
    // keys go to.
    bool waitForKeyboard(const QString& window = QString()) const;
    // Left-clicks the start of a trip query and waits until the map shows its marker: the
    // program has taken the click, so the next left click is the destination.
    bool placeStart(korvane::planning::MapPoint start);
    // Presses keys that open a pop-up of the program (a menu) and waits until it is mapped.
    bool openPopup(const QString& keySequence);
    // Finds the map's top-left corner on the screen: the first place below the window's top edge
    // where the screenshot shows the map's own top-left corner.
    void locateMap();
    static bool sameRegion(const QImage& screen, QPoint at, const QImage& map, const QRect& area);

    // The route list window (the program's other visible window), or an empty rectangle.
    QRect routeListArea() const;
    // Pixels of the visible map that differ from the expected picture, the route list window's
    // area left out.
    int mismatches(const QImage& screen, const QImage& expected) const;
    // Waits until the screen shows the expected map; the number of pixels still wrong.
    int settleOn(const QImage& expected, const char* what);
    int countColour(const QImage& screen, QRgb colour) const;
    bool colourNear(const QImage& screen, korvane::planning::MapPoint point, QRgb colour,
                    int radius) const;
    // Where the map may be clicked: inside the visible map, clear of the route list window in
    // the top-left corner.
    bool clickable(korvane::planning::MapPoint point) const;
    QPoint onScreen(korvane::planning::MapPoint point) const {
        return origin + QPoint(point.x, point.y);
    }
    // A start and a destination near two points of one route, a little off it so that the
    // walking legs show, both clickable, where the query shows from `least` to kListedAtMost
    // trips; none when the visible map has no such pair.
    std::optional<std::pair<korvane::planning::MapPoint, korvane::planning::MapPoint>>
    findTripQuery(int least) const;
    // A query between two visible points that shows no direct trip and lists at least `least`
    // trips with one change.
    std::optional<std::pair<korvane::planning::MapPoint, korvane::planning::MapPoint>>
    findChangeQuery(int least = 1) const;
    // Moves the pointer out of the screenshots' way, over the vertical scroll bar.
    void parkPointer() const;
    // The route list's lines as seen on the screen: each run of rows with dark (text) pixels at
    // the left of the list box, inside its black frame. Gives their centres, top to bottom.
    std::vector<QPoint> listedLines() const;
    // The same lines on a screenshot, each with the rectangle its dark (text) pixels take and
    // the column of the list box's right frame.
    struct ListedLine {
        QPoint centre;
        QRect ink;
        int frameRight = 0;
    };
    std::vector<ListedLine> listedLineInk(const QImage& screen) const;
    // Moves the pointer to a point and waits for a tooltip: the window of the program that comes
    // up, or an empty text.
    QString waitForTooltip(QPoint at) const;
    // How many rows of text (runs of rows with dark pixels) the area of the screen shows.
    static int textRows(const QImage& screen, const QRect& area);

    std::unique_ptr<XSession> session;
    std::unique_ptr<KorvaneRun> run;
    Oracle oracle;
    QString mapWindow;
    qint64 mapShownAt = -1, splashSeenAt = -1, splashGoneAt = -1;  // ms from the start
    bool clickDuringSplash = false;  // a left click on the map while the splash is up
    QRect client;                    // the map window's inside on the screen
    QPoint origin{-1, -1};           // map position (0, 0) on the screen
    QRect visible;                   // the part of the map (map coordinates) the tests look at
};
