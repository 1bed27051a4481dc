/*
 * Keeps a short list of folders, latest first, in numbered keys of one settings section. Reading
 * turns each key into a normalised path and drops the unusable ones; recording reads the list,
 * drops folders without a map, puts the new folder first and writes every key back. Folders are
 * compared as plain paths, so a new one must pass through recentCityKey before it joins the list,
 * as rememberCity does.
 */
#include "shell/recent_cities.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

#include "settings/profile_file.h"
#include "shell/city.h"

namespace korvane::shell {

using settings::findProfileString;
using settings::kProfileValueWhole;
using settings::readProfileFile;
using settings::writePrivateProfileStrings;

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "recent";

std::string keyName(int index) {
    return "city" + std::to_string(index + 1);
}

// The path without a separator at its end ("/a/city/" and "/a/city" are one folder); the root
// stays as it is.
fs::path withoutTrailingSeparator(fs::path path) {
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

bool listed(const std::vector<fs::path>& list, const fs::path& folder) {
    return std::find(list.begin(), list.end(), folder) != list.end();
}

}  // namespace

std::vector<fs::path> recentCitiesIn(std::string_view settingsText) {
    std::vector<fs::path> list;
    for (int k = 0; k < kRecentCityCount; ++k) {
        const std::optional<std::string> value =
            findProfileString(settingsText, kSection, keyName(k), kProfileValueWhole);
        if (!value || value->empty()) {
            // A gap does not end the list: with city2 empty, city3 is still read and moves up.
            continue;
        }
        // Normalised before the comparison, so "/a/./b/" becomes "/a/b" and counts as a repeat of
        // it. Links are not resolved here.
        const fs::path folder = withoutTrailingSeparator(fs::path(*value).lexically_normal());
        if (folder.is_absolute() && !listed(list, folder)) {
            list.push_back(folder);
        }
    }
    return list;
}

std::vector<fs::path> readRecentCities(const fs::path& settingsFile) {
    const std::optional<std::string> text = readProfileFile(settingsFile);
    return text ? recentCitiesIn(*text) : std::vector<fs::path>{};
}

fs::path recentCityKey(const fs::path& folder) {
    std::error_code error;
    fs::path absolute = fs::absolute(folder, error);
    if (error) {
        absolute = folder;
    }
    // Resolves the part of the path that exists and keeps the rest as text, so a folder that is
    // gone still gets a key. On an error the absolute path is used unresolved.
    fs::path resolved = fs::weakly_canonical(absolute, error);
    if (error) {
        resolved = absolute;
    }
    return withoutTrailingSeparator(resolved.lexically_normal());
}

std::vector<fs::path> withRecentCity(const std::vector<fs::path>& list, const fs::path& folder) {
    std::vector<fs::path> out{folder};
    for (const fs::path& other : list) {
        if (out.size() >= static_cast<size_t>(kRecentCityCount)) {
            break;
        }
        // With A B C D E in the list, adding C gives C A B D E, while adding F gives F A B C D and
        // E drops out.
        if (!listed(out, other)) {
            out.push_back(other);
        }
    }
    return out;
}

std::vector<fs::path> citiesStillThere(const std::vector<fs::path>& list) {
    std::vector<fs::path> out;
    std::copy_if(list.begin(), list.end(), std::back_inserter(out),
                 [](const fs::path& folder) { return holdsCityMap(folder); });
    return out;
}

bool saveRecentCities(const std::vector<fs::path>& list, const fs::path& settingsFile,
                      std::string* reason) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const fs::path& folder : list) {
        const std::string text = folder.string();
        if (entries.size() < static_cast<size_t>(kRecentCityCount) &&
            text.find('\n') == std::string::npos) {
            // Numbered by the entries kept so far, so a folder left out leaves no gap in the keys.
            entries.emplace_back(keyName(static_cast<int>(entries.size())), '"' + text + '"');
        }
    }
    // With two folders, city3 to city5 are written empty; otherwise their old folders would come
    // back at the next reading.
    while (entries.size() < static_cast<size_t>(kRecentCityCount)) {
        entries.emplace_back(keyName(static_cast<int>(entries.size())), std::string());
    }
    return writePrivateProfileStrings(kSection, entries, settingsFile, reason);
}

bool rememberCity(const fs::path& folder, const fs::path& settingsFile, std::string* reason) {
    // Vanished folders go before the new one is added, so they take none of the five places.
    const std::vector<fs::path> list =
        withRecentCity(citiesStillThere(readRecentCities(settingsFile)), recentCityKey(folder));
    return saveRecentCities(list, settingsFile, reason);
}

}  // namespace korvane::shell
