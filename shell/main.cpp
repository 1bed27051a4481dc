// Korvane's entry point: finds the city's folder (the one given, the working directory, or a
// fallback), loads the settings, the route database and the map, opens the map window maximised
// with the splash window over it, and runs until the map window is closed.
//
// Exit codes: 0 after a normal end, --help and --version; 1 when the map file is refused or its
// surfaces cannot be made; 2 when the map file is missing or the command line is bad; 3 when
// there is no display to open the window on.

#include <QApplication>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/map_image.h"
#include "korvane_version.h"
#include "places/place_table.h"
#include "planning/planning_state.h"
#include "settings/search_settings.h"
#include "shell/command_line.h"
#include "shell/cursors.h"
#include "shell/display_guard.h"
#include "shell/map_window.h"
#include "shell/route_file_notice.h"
#include "shell/route_names.h"
#include "shell/splash_dialog.h"
#include "shell/world_file.h"

using korvane::display::loadMapImage;
using korvane::display::MapImage;
using korvane::display::MapLoadResult;
using korvane::places::kPlacesFile;
using korvane::places::PlaceTable;
using korvane::places::readPlaces;
using korvane::planning::loadPlanningState;
using korvane::planning::PlanningLoadReport;
using korvane::planning::PlanningState;
using korvane::settings::settingsFilePath;
using korvane::shell::destinationCursor;
using korvane::shell::DisplayGuard;
using korvane::shell::displayNamed;
using korvane::shell::fallbackCityFolders;
using korvane::shell::firstCityFolder;
using korvane::shell::helpText;
using korvane::shell::kBadUsageExitCode;
using korvane::shell::kNoDisplayExitCode;
using korvane::shell::mapCursor;
using korvane::shell::MapCursors;
using korvane::shell::MapWindow;
using korvane::shell::parseStartArguments;
using korvane::shell::quietenRuntimeFolderDefaultNote;
using korvane::shell::readRouteLongNames;
using korvane::shell::readWorldFileScale;
using korvane::shell::RouteFileProblem;
using korvane::shell::routeFileProblem;
using korvane::shell::routeFileProblemLine;
using korvane::shell::showRouteFileProblem;
using korvane::shell::SplashDialog;
using korvane::shell::StartRequest;

namespace {

constexpr const char* kMapFile = "ff1.dat";
constexpr const char* kRouteFile = "Bus.tx2";
constexpr const char* kWorldFile = "ff1.wld";  // the map's scale, when there is one
// The routes' long names, which the GTFS import writes beside the routes it makes.
constexpr const char* kRouteMappingFile = "routes-mapping.csv";
constexpr int kMapRefusedExitCode = 1;
constexpr int kMapMissingExitCode = 2;

// The city's named places, which the find field lists and the trip tooltips name. A city without
// places.csv has none; one whose file cannot be used runs on without them, and says why on standard
// error, naming the file by its whole path as the map is.
PlaceTable cityPlaces() {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::exists(kPlacesFile, error)) {
        return {};
    }
    korvane::files::Result<PlaceTable> read = readPlaces(fs::current_path(error) / kPlacesFile);
    if (!read) {
        std::cerr << "korvane: " << read.reason() << '\n';
        return {};
    }
    return std::move(read).value();
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Moves into the city's folder, so that the map and the route database are read from there:
// the given one, else the working directory when it holds the map, else the first fallback that
// does. Empty when the map is found; otherwise the message to end with.
std::string enterCityFolder(const StartRequest& request) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!request.folder.empty()) {
        fs::current_path(request.folder, error);
        if (error) {
            return "cannot open the city folder " + request.folder.string() + ": " +
                   error.message();
        }
    } else if (!fs::exists(kMapFile, error)) {
        const std::vector<fs::path> fallbacks =
            fallbackCityFolders(environment("XDG_DATA_HOME"), environment("HOME"),
                                fs::read_symlink("/proc/self/exe", error), KORVANE_INSTALLED_DEMO);
        const fs::path found = firstCityFolder(fallbacks, kMapFile);
        if (!found.empty() && (fs::current_path(found, error), !error)) {
            return {};
        }
        std::string message = std::string("the map file ") + kMapFile +
                              " is not in the working directory " +
                              fs::current_path(error).string();
        for (const fs::path& folder : fallbacks) {
            message += ", nor in " + folder.string();
        }
        return message;
    }
    if (!fs::exists(kMapFile, error)) {
        return std::string("the map file ") + kMapFile + " is not in the city folder " +
               fs::current_path(error).string();
    }
    return {};
}

}  // namespace

int main(int argc, char* argv[]) {
    namespace fs = std::filesystem;
    quietenRuntimeFolderDefaultNote();

    const StartRequest request = parseStartArguments(std::vector<std::string>(argv, argv + argc));
    switch (request.action) {
        case StartRequest::Action::help:
            std::cout << helpText();
            return 0;
        case StartRequest::Action::version:
            std::cout << "korvane " << kKorvaneVersion << '\n';
            return 0;
        case StartRequest::Action::badUsage:
            std::cerr << "korvane: " << request.error << '\n';
            return kBadUsageExitCode;
        case StartRequest::Action::run:
            break;
    }

    // Without the map there is nothing to show: nothing else is read.
    const std::string missing = enterCityFolder(request);
    if (!missing.empty()) {
        std::cerr << "korvane: " << missing << '\n';
        return kMapMissingExitCode;
    }

    const fs::path settingsFile = settingsFilePath();
    // The routes and every setting the planning takes; the window plans on a copy of its own.
    const auto planning = std::make_unique<PlanningState>();
    const PlanningLoadReport loadReport = loadPlanningState(*planning, kRouteFile, settingsFile);

    // Without routes the program still runs, with the empty table, and says so.
    const RouteFileProblem routeProblem = routeFileProblem(loadReport.routeFile);
    std::error_code error;
    const QString workingDirectory = QString::fromStdString(fs::current_path(error).string());
    if (routeProblem.found) {
        std::cerr << routeFileProblemLine(routeProblem, QString::fromLatin1(kRouteFile),
                                          workingDirectory)
                         .toStdString()
                  << '\n';
    }

    MapImage image;
    const MapLoadResult loaded = loadMapImage(image, kMapFile);
    if (!loaded.ok) {
        // The map is named by its whole path: the city's folder may be a fallback the passenger
        // never named, and the reason alone ("it is a FIFO") would not say which file it is.
        std::cerr << "korvane: " << (fs::current_path(error) / kMapFile).string() << ": "
                  << loaded.reason << '\n';
        return kMapRefusedExitCode;
    }

    std::string why;
    if (!displayNamed(why)) {
        std::cerr << "korvane: " << why << '\n';
        return kNoDisplayExitCode;
    }
    auto guard = std::make_unique<DisplayGuard>();
    // Qt reads options of its own from the words it is given (-style, -platform, ...); the
    // program's own command line is parsed above, so Qt gets the program's name alone.
    int qtArgumentCount = 1;
    QApplication application(qtArgumentCount, argv);
    guard.reset();
    // Lets the desktop match the window to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.korvane.Korvane"));

    const MapCursors cursors{mapCursor(), destinationCursor()};

    std::string failure;
    const std::unique_ptr<MapWindow> window =
        MapWindow::create(*planning, image, cursors, settingsFile, failure);
    if (!window) {
        std::cerr << "korvane: " << failure << '\n';
        return kMapRefusedExitCode;
    }
    window->setMetresPerPixel(readWorldFileScale(kWorldFile));
    window->setRouteNames(readRouteLongNames(kRouteMappingFile));
    window->setPlaces(cityPlaces());
    window->showMaximized();

    // The splash window is modal over the map window: the map is painted but takes no input
    // until the splash goes (after two seconds, on Enter or Esc, or a click on it).
    {
        SplashDialog splash(window.get());
        splash.exec();
    }
    if (routeProblem.found) {
        showRouteFileProblem(window.get(), routeProblem, QString::fromLatin1(kRouteFile),
                             workingDirectory);
    }
    return application.exec();
}
