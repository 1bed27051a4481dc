#pragma once
#include <QCoreApplication>
#include <QCursor>
#include <QList>
#include <QMainWindow>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "display/map_image.h"
#include "display/map_surfaces.h"
#include "display/overlay_drawing.h"
#include "places/place_table.h"
#include "planning/candidate_table.h"
#include "planning/change_search.h"
#include "planning/planning_state.h"
#include "planning/route_queries.h"
#include "settings/interface_settings.h"
#include "shell/city.h"
#include "shell/map_view.h"
#include "shell/place_finder.h"
#include "shell/route_list_window.h"
#include "shell/route_names.h"
#include "shell/scroll_requests.h"
#include "shell/shell_presenter.h"

class QAction;
class QMenu;
class QScrollBar;

namespace korvane::shell {

// The two pointer shapes over the map: the map cursor, and the destination cursor shown while a
// trip query waits for its second click.
struct MapCursors {
    QCursor map;
    QCursor destination;
};

// The program's one top-level window, titled "Bus": the menu bar, the map view with its two
// scroll bars, and the owner of the route list window, of the planning state (the routes, the
// settings, the candidate table, the change trips, what the list holds) and of the state of the
// map's view (query points, scroll offsets, view size, the map surfaces).
//
// The window opens at the map's size, cut down to the screen's available area. The view size
// ViewWidth x ViewHeight is always the map view's own size (the client area less the menu bar
// and the scroll bars): whenever the view changes size (the window resized, maximised or
// restored) the scroll ranges and page steps follow it and the scroll positions are put back
// within the new limits, so every map pixel can be brought into view at every window size.
// The route list window stays at the map view's top-left corner as the window moves.
//
// Scrolling, beside the bars: the wheel (vertical, horizontal, or Shift + wheel for horizontal)
// 20 pixels a notch, turned away from the user toward the map's top or left; a touchpad by its
// pixel deltas; and while the window has the keyboard the arrow keys 10 pixels, Page Up/Down one
// view height, Home/End to the top/bottom and Ctrl+Home/Ctrl+End to the two corners. All keep
// 0 <= ScrollX <= map width - ViewWidth and 0 <= ScrollY <= map height - ViewHeight.
//
// Zooming: the view shows the map at 2^zoomStep (display/map_zoom.h), from the step at which the
// whole map fits the view up to 400 %, 100 % at the start. Ctrl + wheel zooms one step a notch
// around the pointer (the map pixel under it stays under it); the "Вид" menu's commands and their
// keys around the view's centre. The scroll positions, the bars and every scrolling gesture are
// in view pixels of the zoomed map, whose size stands for the map's in the limits above; clicks
// mean the map pixel under the pointer, mapPosition of the view state.
//
// The window shows one city at a time and can show another at any time (File › «Открыть
// город…», a recent city of the File menu, a folder dropped onto the window). A city whose
// city.ini names an opening view opens with that map pixel at the middle of the view; the view
// stays centred on it as the window takes its size (maximised at start-up) until the map is
// scrolled.
class MapWindow : public QMainWindow, private MapViewInput {
    Q_DECLARE_TR_FUNCTIONS(MapWindow)

public:
    // Builds the window on a loaded city, which it takes whole: it plans on the city's planning
    // state and makes its map surfaces from the city's map (whose decoded pixels are released
    // here). The Parameters dialog saves the search settings to settingsFile, which also keeps
    // the recent cities. Gives no window, and the reason, when the surfaces cannot be made.
    static std::unique_ptr<MapWindow> create(std::unique_ptr<City> city, const MapCursors& cursors,
                                             std::filesystem::path settingsFile,
                                             std::string& failure);
    // The same for a city made in code, of a planning state (copied) and a map image (its
    // pixels released), without a folder and without the optional files.
    static std::unique_ptr<MapWindow> create(const planning::PlanningState& planning,
                                             display::MapImage& image, const MapCursors& cursors,
                                             std::filesystem::path settingsFile,
                                             std::string& failure);
    ~MapWindow() override;

    // The menu commands, named after what they carry out.
    void printMapCommand();    // "Печать"
    void openCityCommand();    // "Открыть город…", Ctrl+O
    void exitCommand();        // "E&xit": closes the window, which ends the run
    void listRoutesCommand();  // "Маршруты"
    void clearCommand();       // "Очистить"
    void parametersCommand();  // "Параметры"
    void zoomInCommand();      // "Крупнее", Ctrl++: one step up, around the view's centre
    void zoomOutCommand();     // "Мельче", Ctrl+-: one step down, not past the whole map
    void normalZoomCommand();  // "Обычный масштаб", Ctrl+0: back to 100 %
    void helpCommand();        // "Справка", F1
    void aboutCommand();       // "&About ...", Alt+"/", Alt+"?"
    void findPlaceCommand();   // "Найти место…", Ctrl+F: opens the find field

    // What tests and the other windows look at.
    const display::MapViewState& viewState() const { return m_state; }
    const planning::PlanningState& planning() const { return m_planning; }
    const planning::ListFlags& listFlags() const { return m_planning.flags; }
    const planning::CandidateTable& candidates() const { return m_planning.candidates; }
    // The trips with one change of the last trip query that showed no direct trip; the route
    // list holds them while listFlags().contents is changeTrips. Only the first is drawn until a
    // line is chosen.
    const planning::ChangeTable& changeTrips() const { return m_planning.changes; }
    const display::MapSurfaces& surfaces() const { return m_surfaces; }
    // The least zoom step for the view as it is now: the one at which the whole map fits it.
    int32_t smallestZoomStep() const;
    MapView* mapView() const { return m_view; }
    QScrollBar* verticalBar() const { return m_verticalBar; }
    QScrollBar* horizontalBar() const { return m_horizontalBar; }
    RouteListWindow* routeList() const { return m_presenter ? m_presenter->routeList() : nullptr; }
    PlaceFinder* placeFinder() const { return m_finder; }

    // The choice of line k of the route list: the map is cleared and slot k is drawn alone, as
    // a whole route or as a trip with its whole route, by what the list holds.
    void chooseRouteLine(int line);

    // Opens the city in folder in place of the one shown: the folder must hold ff1.dat and the
    // map must load, or a message says why and the city shown stays. The query is cleared as
    // «Очистить» clears the drawing, the route list emptied and the view put at the city's
    // opening view (or its top-left corner); the search settings stay as they are. An opened
    // city goes first in the recent cities; a route database that cannot be read is told as at
    // start-up. Whether the city was opened.
    bool openCityFolder(const std::filesystem::path& folder);
    // Shows a loaded city in place of the one shown, as openCityFolder does once the city is
    // loaded (nothing is told or recorded). When its surfaces cannot be made the city shown
    // stays, and the result says why.
    display::MapLoadResult showCity(std::unique_ptr<City> city);

    // How «Открыть город…» asks for a folder: a folder chooser unless replaced (tests put in a
    // function that gives a folder, as no chooser can be driven there). An empty path: none was
    // chosen.
    using FolderChooser = std::function<std::filesystem::path(const std::filesystem::path& from)>;
    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }

    // The folder of the city shown (empty for a city made in code) and its name from city.ini.
    const std::filesystem::path& cityFolder() const { return m_cityFolder; }
    const QString& cityName() const { return m_cityName; }
    QMenu* fileMenu() const { return m_fileMenu; }
    // The File menu's entries for the recent cities, as last built (when the menu was opened).
    const QList<QAction*>& recentCityActions() const { return m_recentActions; }

    // The map's scale, when a world file gives it: trip tooltips then tell metres.
    void setMetresPerPixel(std::optional<double> metres) { m_metresPerPixel = metres; }
    // The routes' long names, when the city has them: every line's tooltip names its routes.
    void setRouteNames(RouteNames names) { m_routeNames = std::move(names); }
    // The city's named places (places.csv), when it has them: the find field lists them, and a
    // trip line's tooltip names those near where the trip gets on, changes and gets off.
    void setPlaces(places::PlaceTable places);
    const places::PlaceTable& placeTable() const { return m_places; }

    // How the trips with one change are searched: searchChangeTrips on the window's routes and
    // settings unless replaced (tests put in a search that is cut short, which no small table
    // makes happen).
    using ChangeSearch = std::function<void(planning::ChangeTable& table, planning::MapPoint start,
                                            planning::MapPoint destination)>;
    void setChangeSearch(ChangeSearch search) { m_changeSearch = std::move(search); }

    // The texts an empty route list shows after a query that found nothing.
    static QString noTripsText();
    static QString noZoneRoutesText();
    static QString noRoutesText();
    // What the list says when the search for trips with one change was cut short.
    static QString changeSearchCutShortText();
    // The messages of a city that is not opened: a folder without the map, a map refused.
    static QString noCityMapText(const QString& folder);
    static QString mapRefusedText(const QString& mapFile, const QString& reason);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // One scroll bar and the position it moves.
    struct ScrollAxis {
        QScrollBar* bar = nullptr;
        int32_t* position = nullptr;  // ScrollX or ScrollY
        int32_t* viewSize = nullptr;  // ViewWidth or ViewHeight
        int32_t mapSize = 0;
        WheelSteps wheel;  // what the wheel has turned toward the next pixel
    };

    MapWindow(const planning::PlanningState& planning, const MapCursors& cursors,
              std::filesystem::path settingsFile);
    display::MapLoadResult build(display::MapImage& image);
    void setUpMenu();
    void takeCity(City& city);
    void buildRecentCities();
    void centreOnOpeningView();
    bool openingViewKept() const;
    void showMessage(const QString& text);
    void setUpScrollBar(ScrollAxis& axis);
    void fitScrollRange(ScrollAxis& axis);
    void fitViewToWidget();
    void sliderAction(const ScrollAxis& axis, int action);
    void scroll(const ScrollAxis& axis, ScrollRequest request, int32_t thumb);
    void scrollBy(const ScrollAxis& axis, int64_t pixels);
    void scrollTo(const ScrollAxis& axis, int64_t position);
    void zoomByStepsAround(int32_t steps, QPoint anchor);
    void zoomAround(int32_t step, QPoint anchor);
    void zoomByWheel(const QWheelEvent& event);
    QPoint viewCentre() const;
    RouteListWindow* createRouteList();
    void placeRouteList();
    void showStartMarker();
    void offerChangeTrips();
    void nameListedRoutes();
    // The clicks' work at a map point, for the pointer and for a place found by name.
    void leftClickAt(planning::MapPoint point);
    void rightClickAt(planning::MapPoint point);
    // A place chosen in the find field: the view centred on it, the place marked, and the
    // click it stands for made there.
    void goToPlace(const places::Place& place, PlaceFinder::Action action);
    void centreViewOn(planning::MapPoint point);

    // MapViewInput: the handlers of the map view's pointer and wheel events.
    void leftClick(QPoint position) override;
    void leftRelease() override;
    void rightClick(QPoint position) override;
    void wheel(const QWheelEvent& event) override;

    planning::MapPoint mapPosition(QPoint viewPosition) const;

    planning::PlanningState m_planning;
    const MapCursors m_cursors;
    const std::filesystem::path m_settingsFile;

    display::MapSurfaces m_surfaces;
    display::MapViewState m_state{};
    bool m_surfacesMade = false;
    std::optional<double> m_metresPerPixel;
    RouteNames m_routeNames;
    places::PlaceTable m_places;
    settings::InterfaceSettings m_interface;
    ChangeSearch m_changeSearch;
    FolderChooser m_chooseFolder;

    std::filesystem::path m_cityFolder;
    QString m_cityName;
    // The map pixel the view opened centred on, and the scroll position that centred it: while
    // the map stays there the view is centred again whenever it changes size.
    std::optional<planning::MapPoint> m_openingView;
    QPoint m_openingScroll;

    QMenu* m_fileMenu = nullptr;
    QAction* m_exitAction = nullptr;
    QList<QAction*> m_recentActions;  // the recent cities' entries
    QList<QAction*> m_recentBlock;    // those entries and the separators around them

    MapView* m_view = nullptr;
    QScrollBar* m_verticalBar = nullptr;
    QScrollBar* m_horizontalBar = nullptr;
    PlaceFinder* m_finder = nullptr;  // a child of the map view
    ScrollAxis m_vertical;
    ScrollAxis m_horizontal;
    int32_t m_zoomTurn = 0;  // what Ctrl + wheel has turned toward the next zoom step
    std::unique_ptr<display::OverlayDrawer> m_drawer;
    std::unique_ptr<ShellPresenter> m_presenter;
};

}  // namespace korvane::shell
