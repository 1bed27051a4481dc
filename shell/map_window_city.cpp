// The map window's city: taking a loaded city, opening another one in its place (the folder
// chooser, the recent cities of the File menu, a folder dropped onto the window) and the view
// the city opens at.

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <iostream>

#include "display/map_surfaces.h"
#include "shell/map_window.h"
#include "shell/recent_cities.h"
#include "shell/route_file_notice.h"

namespace korvane::shell {

namespace fs = std::filesystem;

using display::clearOverlays;
using display::createMapSurfaces;
using display::MapLoadResult;
using display::MapSurfaces;
using display::MapViewState;
using display::releaseMapSurfaces;
using settings::SearchSettings;
using settings::TransferSettings;

namespace {

// A path as the passenger reads it; its bytes are the file system's, UTF-8 on any desktop.
QString shownPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

fs::path pathOf(const QString& text) {
    return fs::path(text.toStdString());
}

// A menu entry's text shows "&" as it is only when doubled.
QString menuText(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The one local folder a drag carries, or an empty path.
fs::path droppedFolder(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) {
        return {};
    }
    const QUrl url = data->urls().front();
    if (!url.isLocalFile()) {
        return {};
    }
    const QString folder = url.toLocalFile();
    return QFileInfo(folder).isDir() ? pathOf(folder) : fs::path();
}

}  // namespace

QString MapWindow::noCityMapText(const QString& folder) {
    return tr("В папке «%1» нет карты города (файла ff1.dat). Город не открыт.").arg(folder);
}

QString MapWindow::mapRefusedText(const QString& mapFile, const QString& reason) {
    return tr("Карта «%1» не открывается: %2. Город не открыт.").arg(mapFile, reason);
}

void MapWindow::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Bus"), text, QMessageBox::Ok, this);
    box.exec();
}

void MapWindow::takeCity(City& city) {
    m_cityFolder = city.folder;
    m_cityName = city.name;
    m_metresPerPixel = city.metresPerPixel;
    m_routeNames = std::move(city.routeNames);
    m_places = std::move(city.places);
    if (m_finder != nullptr) {
        m_finder->placesChanged();
    }
    m_openingView = city.view;
}

bool MapWindow::openingViewKept() const {
    return m_openingView && m_state.scrollX == m_openingScroll.x() &&
           m_state.scrollY == m_openingScroll.y();
}

// The opening pixel at the middle of the view, as near as the scroll ranges let it come.
void MapWindow::centreOnOpeningView() {
    if (!m_openingView) {
        return;
    }
    centreViewOn(*m_openingView);
    m_openingScroll = QPoint(m_state.scrollX, m_state.scrollY);
}

MapLoadResult MapWindow::showCity(std::unique_ptr<City> city) {
    // The new surfaces are made before the old ones go, so that a map too large for the memory
    // left leaves the city shown as it was.
    MapSurfaces surfaces;
    MapViewState sized;
    const MapLoadResult made = createMapSurfaces(surfaces, city->map, m_view->size(), sized);
    if (!made.ok) {
        return made;
    }

    // The query goes with the city it was made on: its points, the drawing, the list's lines and
    // what they stand for. The settings are the passenger's, not the city's.
    const SearchSettings settings = m_planning.settings;
    const TransferSettings transfer = m_planning.transfer;
    m_planning = city->planning;
    m_planning.settings = settings;
    m_planning.transfer = transfer;
    m_presenter->clearRouteList();
    m_state.start = {};
    m_state.destination = {};
    showStartMarker();
    m_view->setPlaceMarker(std::nullopt);
    m_view->setCursor(m_cursors.map);

    releaseMapSurfaces(m_surfaces);
    m_surfaces = std::move(surfaces);
    clearOverlays(m_surfaces);
    // A new city opens at 100 %, as the program starts.
    m_state.zoomStep = 0;
    m_vertical.mapSize = m_surfaces.height;
    m_horizontal.mapSize = m_surfaces.width;
    m_state.scrollX = 0;
    m_state.scrollY = 0;
    fitScrollRange(m_vertical);
    fitScrollRange(m_horizontal);

    takeCity(*city);
    centreOnOpeningView();
    m_view->update();
    return made;
}

bool MapWindow::openCityFolder(const fs::path& folder) {
    if (!holdsCityMap(folder)) {
        showMessage(noCityMapText(shownPath(folder)));
        return false;
    }
    auto city = std::make_unique<City>();
    const CityLoadResult loaded = loadCity(*city, folder, m_settingsFile);
    const RouteFileProblem routeProblem = routeFileProblem(city->routeFile);
    MapLoadResult shown{loaded.ok(), loaded.reason};
    if (loaded.outcome == CityLoadResult::Outcome::noMap) {
        showMessage(noCityMapText(shownPath(folder)));  // taken away since it was looked at
        return false;
    }
    if (shown.ok) {
        shown = showCity(std::move(city));
    }
    if (!shown.ok) {
        showMessage(
            mapRefusedText(shownPath(folder / kCityMapFile), QString::fromStdString(shown.reason)));
        return false;
    }
    std::string why;
    if (!rememberCity(folder, m_settingsFile, &why)) {
        // The city is open all the same; only the list of recent cities misses it.
        std::cerr << "korvane: the city " << folder.string()
                  << " is not kept among the recent cities: " << why << '\n';
    }
    if (routeProblem.found) {
        showRouteFileProblem(this, routeProblem, QString::fromLatin1(kCityRouteFile),
                             shownPath(folder));
    }
    return true;
}

void MapWindow::openCityCommand() {
    const fs::path from = m_cityFolder.has_parent_path() ? m_cityFolder.parent_path() : fs::path();
    const fs::path folder =
        m_chooseFolder
            ? m_chooseFolder(from)
            : pathOf(QFileDialog::getExistingDirectory(this, tr("Открыть город"), shownPath(from)));
    if (!folder.empty()) {
        openCityFolder(folder);
    }
}

// The entries "&1 Приреченск — /home/a/city", most recent first, of the folders that still hold
// a map, the city's name from its city.ini when it has one; between two separators, before Exit.
// Without a recent city the menu holds its commands alone.
void MapWindow::buildRecentCities() {
    for (QAction* action : m_recentBlock) {
        m_fileMenu->removeAction(action);
        delete action;
    }
    m_recentBlock.clear();
    m_recentActions.clear();
    const std::vector<fs::path> cities = citiesStillThere(readRecentCities(m_settingsFile));
    if (cities.empty()) {
        return;
    }
    const auto separator = [this] {
        auto* line = new QAction(this);
        line->setSeparator(true);
        m_fileMenu->insertAction(m_exitAction, line);
        m_recentBlock.append(line);
    };
    separator();
    for (size_t k = 0; k < cities.size(); ++k) {
        const fs::path& folder = cities[k];
        const QString name = readCityIni(folder / kCityIniFile, 0, 0).name;
        const QString shown = name.isEmpty()
                                  ? shownPath(folder)
                                  : QStringLiteral("%1 — %2").arg(name, shownPath(folder));
        auto* action = new QAction(QStringLiteral("&%1 ").arg(k + 1) + menuText(shown), this);
        connect(action, &QAction::triggered, this, [this, folder] { openCityFolder(folder); });
        m_fileMenu->insertAction(m_exitAction, action);
        m_recentActions.append(action);
        m_recentBlock.append(action);
    }
    separator();
}

void MapWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedFolder(event->mimeData()).empty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();  // files, several folders, addresses: nothing a city is opened from
    }
}

void MapWindow::dropEvent(QDropEvent* event) {
    const fs::path folder = droppedFolder(event->mimeData());
    if (folder.empty()) {
        return;
    }
    event->acceptProposedAction();
    // Opened once the drop is over: the messages a city may bring wait for OK, and the program
    // the folder was dragged from would wait with them.
    QTimer::singleShot(0, this, [this, folder] { openCityFolder(folder); });
}

}  // namespace korvane::shell
