#include "shell/route_names.h"

#include <charconv>
#include <optional>
#include <string>

#include "files/atomic_file.h"
#include "import/csv_reader.h"
#include "routes/route_table.h"

namespace korvane::shell {

using files::readWholeFile;
using gtfs::CsvReader;
using routes::kMaxRouteNumber;

namespace {

constexpr uint64_t kLargestMappingFile = uint64_t{1} << 20;

}  // namespace

RouteNames routeLongNames(std::string_view csvText) {
    // The import's own reader: the names are GTFS text, quoted by the same rules it was read by.
    CsvReader table(csvText, "routes-mapping.csv");
    RouteNames names;
    if (!table.readHeader()) {
        return names;
    }
    const int numberColumn = table.column("number");
    const int nameColumn = table.column("route_long_name");
    if (numberColumn < 0 || nameColumn < 0) {
        return names;
    }
    // A damaged row ends the table: the rows before it keep their names.
    while (table.next()) {
        const std::string_view field = table.field(numberColumn);
        int32_t number = 0;
        const auto [rest, error] =
            std::from_chars(field.data(), field.data() + field.size(), number);
        const std::string_view name = table.field(nameColumn);
        if (error != std::errc() || rest != field.data() + field.size() || number < 1 ||
            number > kMaxRouteNumber || name.empty()) {
            continue;
        }
        names.try_emplace(number,
                          QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    }
    return names;
}

RouteNames readRouteLongNames(const std::filesystem::path& file) {
    const std::optional<std::string> text = readWholeFile(file, kLargestMappingFile);
    return text ? routeLongNames(*text) : RouteNames{};
}

}  // namespace korvane::shell
