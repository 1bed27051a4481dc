// Korvane's entry point: loads the settings, the route database and the map from the working
// directory, opens the map window maximised with the splash window over it, and runs until the
// map window is closed.
//
// Exit codes: 0 after a normal end; 1 when the map file is refused or its surfaces cannot be
// made; 2 when the map file is missing; 3 when there is no display to open the window on.

#include <QApplication>
#include <filesystem>
#include <iostream>
#include <string>

#include "display/map_image.h"
#include "routes/route_table.h"
#include "settings/search_settings.h"
#include "shell/cursors.h"
#include "shell/display_guard.h"
#include "shell/map_window.h"
#include "shell/route_file_notice.h"
#include "shell/splash_dialog.h"
#include "shell/world_file.h"

namespace {

constexpr const char* kMapFile = "ff1.dat";
constexpr const char* kRouteFile = "Bus.tx2";
constexpr const char* kWorldFile = "ff1.wld";  // the map's scale, when there is one
constexpr int kMapRefusedExitCode = 1;
constexpr int kMapMissingExitCode = 2;

}  // namespace

int main(int argc, char* argv[]) {
    namespace fs = std::filesystem;

    // Without the map there is nothing to show: nothing else is read.
    std::error_code error;
    if (!fs::exists(kMapFile, error)) {
        const fs::path directory = fs::current_path(error);
        std::cerr << "korvane: the map file " << kMapFile << " is not in the working directory "
                  << directory.string() << '\n';
        return kMapMissingExitCode;
    }

    SearchSettings settings;
    setDefaultSettings(settings);
    const fs::path settingsFile = settingsFilePath();
    loadSettings(settings, settingsFile);

    // Without routes the program still runs, with the empty table, and says so.
    const RouteFileProblem routeProblem = routeFileProblem(kRouteFile);
    const QString workingDirectory = QString::fromStdString(fs::current_path(error).string());
    if (routeProblem.found) {
        std::cerr << routeFileProblemLine(routeProblem, QString::fromLatin1(kRouteFile),
                                          workingDirectory)
                         .toStdString()
                  << '\n';
    }
    RouteTable routes;
    loadRouteTable(routes, kRouteFile);

    MapImage image;
    const MapLoadResult loaded = loadMapImage(image, kMapFile);
    if (!loaded.ok) {
        std::cerr << "korvane: " << loaded.reason << '\n';
        return kMapRefusedExitCode;
    }

    std::string why;
    if (!displayNamed(why)) {
        std::cerr << "korvane: " << why << '\n';
        return kNoDisplayExitCode;
    }
    auto guard = std::make_unique<DisplayGuard>();
    QApplication application(argc, argv);
    guard.reset();

    const MapCursors cursors{mapCursor(), destinationCursor()};

    std::string failure;
    const std::unique_ptr<MapWindow> window =
        MapWindow::create(routes, settings, image, cursors, settingsFile, failure);
    if (!window) {
        std::cerr << "korvane: " << failure << '\n';
        return kMapRefusedExitCode;
    }
    window->setMetresPerPixel(readWorldFileScale(kWorldFile));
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
