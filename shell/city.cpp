/*
 * Fills one City from the files of its folder. loadCity drives the work: it tests for the map,
 * loads the settings and routes, decodes the map, then reads the optional files, and an early
 * return leaves the fields of the later steps as they were. The map has to be decoded before
 * city.ini is read, because its width and height bound the view point that cityIniValues gives.
 */
#include "shell/city.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

#include "files/atomic_file.h"
#include "settings/profile_file.h"
#include "shell/world_file.h"

namespace korvane::shell {

using files::readWholeFile;
using planning::loadPlanningState;
using planning::MapPoint;
using settings::findProfileString;
using settings::kProfileValueWhole;

namespace {

constexpr uint64_t kLargestCityIni = uint64_t{64} << 10;

// A whole decimal number, the text trimmed of blanks as the settings reader leaves it; beyond
// the 32-bit range the nearest end of it, which any map clamps the same way.
std::optional<int32_t> wholeNumber(std::string_view text) {
    // std::from_chars takes a minus but no plus, so the plus is removed here. A minus right behind
    // it is refused, or "+-5" would be read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    int64_t value = 0;
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be the number: "12a" stops at the a and is refused, as are an empty
    // text and a lone plus. This works for numbers too large for int64_t as well, since from_chars
    // still moves past all their digits.
    if (rest != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    if (error == std::errc::result_out_of_range) {
        return text.front() == '-' ? std::numeric_limits<int32_t>::min()
                                   : std::numeric_limits<int32_t>::max();
    }
    if (error != std::errc()) {
        return std::nullopt;
    }
    // 3000000000 fits int64_t and is brought down to 2147483647 here.
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

std::optional<int32_t> viewNumber(std::string_view text, const char* key) {
    const std::optional<std::string> value = findProfileString(text, "view", key);
    return value ? wholeNumber(*value) : std::nullopt;
}

}  // namespace

CityIni cityIniValues(std::string_view text, int32_t mapWidth, int32_t mapHeight) {
    CityIni ini;
    if (const auto name = findProfileString(text, "city", "name", kProfileValueWhole)) {
        ini.name = QString::fromUtf8(name->data(), static_cast<qsizetype>(name->size()));
    }
    const std::optional<int32_t> x = viewNumber(text, "x");
    const std::optional<int32_t> y = viewNumber(text, "y");
    // A map without pixels has no nearest one, and std::clamp needs a low bound that is not above
    // the high one. On a map 800 wide, x=900 becomes 799 and x=-5 becomes 0.
    if (x && y && mapWidth > 0 && mapHeight > 0) {
        ini.view = MapPoint{std::clamp(*x, 0, mapWidth - 1), std::clamp(*y, 0, mapHeight - 1)};
    }
    return ini;
}

CityIni readCityIni(const std::filesystem::path& file, int32_t mapWidth, int32_t mapHeight) {
    const std::optional<std::string> text = readWholeFile(file, kLargestCityIni);
    return text ? cityIniValues(*text, mapWidth, mapHeight) : CityIni{};
}

bool holdsCityMap(const std::filesystem::path& folder) {
    std::error_code error;
    // With an error_code, exists does not throw: a folder that cannot be examined counts as
    // holding no map.
    return std::filesystem::exists(folder / kCityMapFile, error);
}

CityLoadResult loadCity(City& city, const std::filesystem::path& folder,
                        const std::filesystem::path& settingsFile) {
    city.folder = folder;
    // Without the map there is nothing to show: nothing else is read.
    if (!holdsCityMap(folder)) {
        return {CityLoadResult::Outcome::noMap, {}};
    }
    city.routeFile =
        loadPlanningState(city.planning, folder / kCityRouteFile, settingsFile).routeFile;
    const display::MapLoadResult loaded = display::loadMapImage(city.map, folder / kCityMapFile);
    if (!loaded.ok) {
        return {CityLoadResult::Outcome::mapRefused, loaded.reason};
    }
    city.metresPerPixel = readWorldFileScale(folder / kCityWorldFile);
    city.routeNames = readRouteLongNames(folder / kCityRouteMappingFile);
    // A city without places.csv has none; one whose list cannot be used goes without, and says
    // why, naming the file by its whole path as the map is.
    city.places = {};
    // Places and problem are both reset because a folder without places.csv assigns neither below,
    // and a City used before would keep its old ones.
    city.placesProblem.clear();
    std::error_code error;
    if (std::filesystem::exists(folder / places::kPlacesFile, error)) {
        files::Result<places::PlaceTable> read = places::readPlaces(folder / places::kPlacesFile);
        if (read) {
            city.places = std::move(read).value();
        } else {
            city.placesProblem = read.reason();
        }
    }
    CityIni ini = readCityIni(folder / kCityIniFile, city.map.width, city.map.height);
    city.name = std::move(ini.name);
    city.view = ini.view;
    return {CityLoadResult::Outcome::loaded, {}};
}

}  // namespace korvane::shell
