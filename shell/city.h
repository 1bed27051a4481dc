#pragma once
#include <QString>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "display/map_image.h"
#include "places/place_table.h"
#include "planning/capture_point.h"
#include "planning/planning_state.h"
#include "routes/route_file_check.h"
#include "shell/route_names.h"

namespace korvane::shell {

// The files of a city's folder that the window reads.
inline constexpr const char* kCityMapFile = "ff1.dat";
inline constexpr const char* kCityRouteFile = "Bus.tx2";
inline constexpr const char* kCityWorldFile = "ff1.wld";  // the map's scale, when there is one
// The routes' long names, which the GTFS import writes beside the routes it makes.
inline constexpr const char* kCityRouteMappingFile = "routes-mapping.csv";
inline constexpr const char* kCityIniFile = "city.ini";

// What a city's city.ini says, read by the settings file's rules (see settings/profile_file.h):
//   [city]  name=  the city's name, shown in the list of recent cities; empty when none
//   [view]  x= y=  the map pixel the window opens with at the middle of its view
// The view needs both numbers, each a whole decimal number (blanks around it, an optional
// sign); anything else, or either key missing, gives no view and the map opens at its top-left
// corner. A pixel outside the map is taken as the nearest one inside it.
struct CityIni {
    QString name;
    std::optional<planning::MapPoint> view;
};

CityIni cityIniValues(std::string_view text, int32_t mapWidth, int32_t mapHeight);

// The same for a file: a missing one, or one that is not a regular file of at most 64 KiB,
// says nothing.
CityIni readCityIni(const std::filesystem::path& file, int32_t mapWidth, int32_t mapHeight);

// Whether the folder holds the city's map, as the start-up looks for it: something named
// ff1.dat is there (the loader then says when it is not a map).
bool holdsCityMap(const std::filesystem::path& folder);

// Everything the window shows of one city, read from its folder in one go: the map (its decoded
// pixels are freed once the window has made its surfaces of them), the routes with the settings
// in force, the map's scale, the routes' long names, the named places, and what city.ini says.
struct City {
    std::filesystem::path folder;
    planning::PlanningState planning;
    routes::RouteFileCheck routeFile;  // why Bus.tx2 could not be read, when it could not
    display::MapImage map;
    std::optional<double> metresPerPixel;
    RouteNames routeNames;
    places::PlaceTable places;  // places.csv: none without one
    std::string placesProblem;  // why places.csv could not be used, naming it; empty when it could
    QString name;               // [city] name=, empty when none
    std::optional<planning::MapPoint> view;  // [view] x= y=, inside the map
};

struct CityLoadResult {
    enum class Outcome {
        loaded,
        noMap,       // the folder holds no ff1.dat: nothing else is read
        mapRefused,  // ff1.dat is not a map the window can show; reason says why
    };
    Outcome outcome = Outcome::noMap;
    std::string reason;  // for mapRefused, one line for the user (without the file's name)
    bool ok() const { return outcome == Outcome::loaded; }
};

// Loads the city in folder into city, in the order the start-up has always read it: the
// settings from settingsFile and the route database (which gives the empty table when it cannot
// be read, and routeFile says why), then the map, then the optional files. A refused map leaves
// the routes loaded, so that the caller can still tell what was wrong with them first.
CityLoadResult loadCity(City& city, const std::filesystem::path& folder,
                        const std::filesystem::path& settingsFile);

}  // namespace korvane::shell
