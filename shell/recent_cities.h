#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::shell {

// The cities opened last, most recent first, as the settings file keeps them: section [recent],
// keys city1 to city5, each the absolute path of a city's folder in double quotes (so that
// blanks at either end of a name survive the reader's trimming). Keys past the end of the list
// are kept empty: the settings writer changes keys and never takes one out.
inline constexpr int kRecentCityCount = 5;

// The list the settings text holds: empty keys, relative paths and repeats left out.
std::vector<std::filesystem::path> recentCitiesIn(std::string_view settingsText);

// The same for the settings file; a missing or unreadable file holds none.
std::vector<std::filesystem::path> readRecentCities(const std::filesystem::path& settingsFile);

// A folder as the list keeps it: absolute, with links and "." and ".." resolved as far as the
// folder is there, and without a separator at its end, so that one folder is one entry.
std::filesystem::path recentCityKey(const std::filesystem::path& folder);

// The list with folder first, the same folder further down taken out, cut to kRecentCityCount.
std::vector<std::filesystem::path> withRecentCity(const std::vector<std::filesystem::path>& list,
                                                  const std::filesystem::path& folder);

// The folders of the list that still hold a city's map (ff1.dat), in the list's order.
std::vector<std::filesystem::path> citiesStillThere(const std::vector<std::filesystem::path>& list);

// Writes the list (its first kRecentCityCount folders) to the settings file through the settings
// writer, every other byte of the file kept. A folder whose path holds a line feed cannot be
// kept in the file and is left out. False, with the reason when asked for, when the file was not
// written.
bool saveRecentCities(const std::vector<std::filesystem::path>& list,
                      const std::filesystem::path& settingsFile, std::string* reason = nullptr);

// Records a city just opened: the list as the file holds it, without the folders that no longer
// hold a map, with folder first.
bool rememberCity(const std::filesystem::path& folder, const std::filesystem::path& settingsFile,
                  std::string* reason = nullptr);

}  // namespace korvane::shell
