// Korvane's entry point: finds the city's folder (the one given, the working directory, the
// last city opened, or a fallback), loads the city (the settings, the route database, the map
// and the city's optional files), opens the map window maximised with the splash window over
// it, and runs until the map window is closed.
//
// Exit codes: 0 after a normal end, --help and --version; 1 when the map file is refused or its
// surfaces cannot be made; 2 when the map file is missing or the command line is bad; 3 when
// there is no display to open the window on.

#include <QApplication>
#include <QLocale>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "korvane_version.h"
#include "settings/interface_settings.h"
#include "settings/search_settings.h"
#include "shell/city.h"
#include "shell/command_line.h"
#include "shell/cursors.h"
#include "shell/display_guard.h"
#include "shell/interface_language.h"
#include "shell/map_window.h"
#include "shell/recent_cities.h"
#include "shell/route_file_notice.h"
#include "shell/splash_dialog.h"

using korvane::settings::InterfaceSettings;
using korvane::settings::loadInterfaceSettings;
using korvane::settings::settingsFilePath;
using korvane::shell::chooseLanguage;
using korvane::shell::City;
using korvane::shell::CityLoadResult;
using korvane::shell::destinationCursor;
using korvane::shell::DisplayGuard;
using korvane::shell::displayNamed;
using korvane::shell::fallbackCityFolders;
using korvane::shell::firstCityFolder;
using korvane::shell::helpText;
using korvane::shell::InterfaceTranslation;
using korvane::shell::kBadUsageExitCode;
using korvane::shell::kCityMapFile;
using korvane::shell::kCityRouteFile;
using korvane::shell::kNoDisplayExitCode;
using korvane::shell::loadCity;
using korvane::shell::mapCursor;
using korvane::shell::MapCursors;
using korvane::shell::MapWindow;
using korvane::shell::parseStartArguments;
using korvane::shell::quietenRuntimeFolderDefaultNote;
using korvane::shell::readRecentCities;
using korvane::shell::rememberCity;
using korvane::shell::RouteFileProblem;
using korvane::shell::routeFileProblem;
using korvane::shell::routeFileProblemLine;
using korvane::shell::showRouteFileProblem;
using korvane::shell::speaksLanguage;
using korvane::shell::SplashDialog;
using korvane::shell::StartRequest;

namespace {

constexpr const char* kMapFile = kCityMapFile;
constexpr int kMapRefusedExitCode = 1;
constexpr int kMapMissingExitCode = 2;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Moves into the city's folder, so that the map and the route database are read from there:
// the given one, else the working directory when it holds the map, else the city opened last
// (the most recent of the recent cities that still holds its map), else the first fallback
// that does. Empty when the map is found; otherwise the message to end with.
std::string enterCityFolder(const StartRequest& request,
                            const std::filesystem::path& settingsFile) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!request.folder.empty()) {
        fs::current_path(request.folder, error);
        if (error) {
            return "cannot open the city folder " + request.folder.string() + ": " +
                   error.message();
        }
    } else if (!fs::exists(kMapFile, error)) {
        // The recent cities are tried as the passenger left them, before the folders the
        // program falls back on.
        std::vector<fs::path> fallbacks = readRecentCities(settingsFile);
        for (const fs::path& folder : fallbackCityFolders(
                 environment("XDG_DATA_HOME"), environment("HOME"),
                 fs::read_symlink("/proc/self/exe", error), KORVANE_INSTALLED_DEMO)) {
            fallbacks.push_back(folder);
        }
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

    const fs::path settingsFile = settingsFilePath();
    // Without the map there is nothing to show: nothing else is read.
    const std::string missing = enterCityFolder(request, settingsFile);
    if (!missing.empty()) {
        std::cerr << "korvane: " << missing << '\n';
        return kMapMissingExitCode;
    }

    // The routes and every setting the planning takes, the map and the city's optional files.
    std::error_code error;
    const fs::path cityFolder = fs::current_path(error);
    auto city = std::make_unique<City>();
    const CityLoadResult loaded = loadCity(*city, cityFolder, settingsFile);

    // Without routes the program still runs, with the empty table, and says so.
    // Told on standard error now, and in a message box once the window is up, in the
    // interface's language: the check is kept to be put in words again then.
    const korvane::routes::RouteFileCheck routeCheck = city->routeFile;
    const RouteFileProblem routeProblem = routeFileProblem(routeCheck);
    const QString workingDirectory = QString::fromStdString(cityFolder.string());
    if (routeProblem.found) {
        std::cerr << routeFileProblemLine(routeProblem, QString::fromLatin1(kCityRouteFile),
                                          workingDirectory)
                         .toStdString()
                  << '\n';
    }

    // A place list that cannot be used leaves the city without one, and says why.
    if (!city->placesProblem.empty()) {
        std::cerr << "korvane: " << city->placesProblem << '\n';
    }

    if (!loaded.ok()) {
        // The map is named by its whole path: the city's folder may be a fallback the passenger
        // never named, and the reason alone ("it is a FIFO") would not say which file it is.
        std::cerr << "korvane: " << (cityFolder / kMapFile).string() << ": "
                  << (loaded.outcome == CityLoadResult::Outcome::noMap
                          ? std::string("cannot open the file: there is no such file")
                          : loaded.reason)
                  << '\n';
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

    // The interface's language, before any window is built: every text is made translated.
    InterfaceSettings interfaceSettings;
    loadInterfaceSettings(interfaceSettings, settingsFile);
    const QString configured = QString::fromStdString(interfaceSettings.language);
    if (!configured.isEmpty() && !speaksLanguage(configured) && request.language.empty()) {
        std::cerr << "korvane: " << settingsFile.string() << " asks for the language "
                  << interfaceSettings.language
                  << ", which the interface does not speak; it speaks the desktop's language\n";
    }
    const InterfaceTranslation translation(
        chooseLanguage(QString::fromStdString(request.language), configured, QLocale::system()));

    const MapCursors cursors{mapCursor(), destinationCursor()};

    std::string failure;
    const std::unique_ptr<MapWindow> window =
        MapWindow::create(std::move(city), cursors, settingsFile, failure);
    if (!window) {
        std::cerr << "korvane: " << failure << '\n';
        return kMapRefusedExitCode;
    }
    // A city named on the command line is one the passenger chose, as from the File menu.
    if (!request.folder.empty() && !rememberCity(cityFolder, settingsFile, &failure)) {
        std::cerr << "korvane: the city " << cityFolder.string()
                  << " is not kept among the recent cities: " << failure << '\n';
    }
    window->showMaximized();

    // The splash window is modal over the map window: the map is painted but takes no input
    // until the splash goes (after two seconds, on Enter or Esc, or a click on it).
    {
        SplashDialog splash(window.get());
        splash.exec();
    }
    if (routeProblem.found) {
        showRouteFileProblem(window.get(), routeFileProblem(routeCheck),
                             QString::fromLatin1(kCityRouteFile), workingDirectory);
    }
    return application.exec();
}
