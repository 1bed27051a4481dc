/*
 * Turns route records into editable text and back, and carries a text file through to the binary
 * database. On import the text is cut into lines, lines into fields, and a checker made for each
 * route line fills one record while adding faults to an error list shared by the whole text.
 * Checking goes on after a fault, so one run reports as many as it can. A single fault empties the
 * records, and the file import writes the database only after a parse without errors.
 */
#include "routes/route_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "files/atomic_file.h"
#include "files/regular_file.h"
#include "routes/route_writer.h"

namespace korvane::routes {

using files::atomicWriteFile;
using files::FileRead;
using files::readRegularFile;

namespace {

constexpr uint32_t kMaxWord = 65535;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The fields are views into the caller's text, so that text must outlive them. Runs of blanks give
// no empty fields, hence callers may take front() of a field.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && isBlank(line[at])) {
            ++at;
        }
        const size_t start = at;
        while (at < line.size() && !isBlank(line[at])) {
            ++at;
        }
        if (at > start) {
            fields.push_back(line.substr(start, at - start));
        }
    }
    return fields;
}

// A whole decimal number of digits only. Values too large for any field come back as one more
// than the largest word, so that the range check names them.
std::optional<uint32_t> parseNumber(std::string_view text) {
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    uint64_t value = 0;
    // Only digits reach this call, so it can fail only on a value beyond 64 bits. For example
    // "70000" comes back as 65536, which the callers' range checks refuse, while "0027" is simply
    // 27.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > kMaxWord) {
        return kMaxWord + 1;
    }
    return static_cast<uint32_t>(value);
}

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// Checks the fields of one line. It keeps a reference to the import's error list, which must
// outlive it.
class LineChecker {
public:
    LineChecker(int line, std::optional<MapSize> map, std::vector<RouteTextError>& errors)
        : m_line(line), m_map(map), m_errors(errors) {}

    // Needs at least one field; importRouteText skips lines without any. Success means the error
    // list did not grow during this call, so faults of earlier lines do not count against this
    // one. After a fault the record may be partly filled and must not be used.
    bool check(const std::vector<std::string_view>& fields, RouteRecord& record) {
        const size_t before = m_errors.size();
        const std::optional<uint32_t> number = parseNumber(fields[0]);
        if (!number) {
            fail(quoted(fields[0]) + " is not a route number");
        } else if (*number < 1 || *number > static_cast<uint32_t>(kMaxRouteNumber)) {
            fail("route number " + std::string(fields[0]) + " is outside 1 to 400");
        } else {
            record.number = static_cast<int32_t>(*number);
        }
        if (fields.size() < 2) {
            fail("no kind after the route number");
            return false;
        }
        const std::optional<uint32_t> kind = parseNumber(fields[1]);
        if (!kind) {
            fail(quoted(fields[1]) + " is not a kind");
        } else if (*kind > kMaxWord) {
            fail("kind " + std::string(fields[1]) + " is outside 0 to 65535");
        } else {
            record.kind = static_cast<int32_t>(*kind);
        }
        // The return above guarantees two fields; without it this unsigned subtraction would wrap
        // round. A line such as "27 0" has zero points and passes.
        const size_t points = fields.size() - 2;
        if (points > static_cast<size_t>(kMaxRoutePoints)) {
            fail(std::to_string(points) + " points; a route has at most 30");
        }
        // Points past the 30th are still checked, so their faults are reported too, but checkPoint
        // does not store them.
        for (size_t k = 0; k < points; ++k) {
            checkPoint(fields[k + 2], k, record);
        }
        record.pointCount =
            static_cast<int32_t>(std::min(points, static_cast<size_t>(kMaxRoutePoints)));
        return m_errors.size() == before;
    }

private:
    void fail(std::string message) { m_errors.push_back({m_line, std::move(message)}); }

    // k counts from 0, the message from 1. The field is split at its first comma, so "1,2,3"
    // leaves "2,3" as y, which is no number and fails, as does the empty y of "120,".
    void checkPoint(std::string_view field, size_t k, RouteRecord& record) {
        const std::string name = "point " + std::to_string(k + 1) + " " + quoted(field);
        const size_t comma = field.find(',');
        if (comma == std::string_view::npos) {
            fail(name + " is not x,y");
            return;
        }
        const std::optional<uint32_t> x = parseNumber(field.substr(0, comma));
        const std::optional<uint32_t> y = parseNumber(field.substr(comma + 1));
        if (!x || !y) {
            fail(name + " is not x,y");
            return;
        }
        if (*x > kMaxWord || *y > kMaxWord) {
            fail(name + " has a coordinate outside 0 to 65535");
            return;
        }
        // Raising a negative size to 0 keeps the cast from turning it into a huge limit; a size of
        // 0 or less then refuses every point. With a width of 100, x may be 0 to 99.
        if (m_map && (*x >= static_cast<uint32_t>(std::max(0, m_map->width)) ||
                      *y >= static_cast<uint32_t>(std::max(0, m_map->height)))) {
            fail(name + " lies outside the map of " + std::to_string(m_map->width) + " x " +
                 std::to_string(m_map->height) + " pixels");
            return;
        }
        if (k < static_cast<size_t>(kMaxRoutePoints)) {
            record.x[k] = static_cast<int32_t>(*x);
            record.y[k] = static_cast<int32_t>(*y);
        }
    }

    int m_line;
    std::optional<MapSize> m_map;
    std::vector<RouteTextError>& m_errors;
};

}  // namespace

// The heading starts with '#', so importRouteText skips it when the text is read back. Both counts
// are clamped to keep the loops inside the fixed arrays.
std::string exportRouteText(const RouteTable& table) {
    std::string out =
        "# number kind x,y x,y ... : one route a line; number 1 to 400, kind 0 to 65535 "
        "(1: the route may be ridden against its direction), at most 30 points in map pixels\n";
    const int32_t count = std::clamp(table.routeCount, 0, kMaxRoutes);
    for (int32_t r = 0; r < count; ++r) {
        const RouteRecord& record = table.records[r];
        if (record.number < 1 || record.number > kMaxRouteNumber) {
            continue;
        }
        out += std::to_string(record.number);
        out += ' ';
        out += std::to_string(record.kind);
        const int32_t points = std::clamp(record.pointCount, 0, kMaxRoutePoints);
        for (int32_t k = 0; k < points; ++k) {
            out += ' ';
            out += std::to_string(record.x[k]);
            out += ',';
            out += std::to_string(record.y[k]);
        }
        out += '\n';
    }
    return out;
}

RouteTextImport importRouteText(std::string_view text, std::optional<MapSize> map) {
    RouteTextImport result;
    int lineNumber = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(at, end - at);
        // Steps over the newline. After a last line without one, this lies past the end and stops
        // the loop.
        at = end + 1;
        ++lineNumber;
        // Accepts Windows line ends. isBlank does not cover '\r', which would otherwise stick to
        // the last field and make its number invalid.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::vector<std::string_view> fields = splitFields(line);
        // A '#' after leading blanks also marks a comment, but one later in the line is an
        // ordinary field.
        if (fields.empty() || fields[0].front() == '#') {
            continue;
        }
        RouteRecord record;
        LineChecker checker(lineNumber, map, result.errors);
        const bool good = checker.check(fields, record);
        // Tested after the check, so a line beyond the 800th still has its own faults reported,
        // followed by this one.
        if (result.records.size() == static_cast<size_t>(kMaxRoutes)) {
            result.errors.push_back(
                {lineNumber, "more than 800 routes; the reader loads no more than 800"});
            continue;
        }
        if (good) {
            result.records.push_back(record);
        } else {
            // Keep counting routes so that the 801st is still found in a text with other faults.
            result.records.push_back(RouteRecord{});
        }
    }
    // Drops the empty records that held the places of faulty lines.
    if (!result.ok()) {
        result.records.clear();
    }
    return result;
}

// Faults of the text go to errors, trouble with either file to failure. A text of comments alone
// is no fault: it writes a database of just the closing zero word.
RouteFileImport importRouteFile(const std::filesystem::path& textFile,
                                const std::filesystem::path& databaseFile,
                                std::optional<MapSize> map) {
    RouteFileImport result;
    const FileRead text = readRegularFile(textFile, kMaxRouteTextBytes);
    if (!text.ok()) {
        result.failure = "cannot read " + textFile.string() + ": " + text.reason;
        return result;
    }
    RouteTextImport parsed = importRouteText(text.data, map);
    if (!parsed.ok()) {
        result.errors = std::move(parsed.errors);
        return result;
    }
    std::string reason;
    if (!atomicWriteFile(databaseFile, encodeRouteDatabase(parsed.records), &reason)) {
        result.failure = reason;
    }
    return result;
}

}  // namespace korvane::routes
