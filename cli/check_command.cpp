#include "cli/check_command.h"

#include <algorithm>
#include <cassert>
#include <filesystem>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "cli/command_tools.h"
#include "cli/json_writer.h"
#include "files/regular_file.h"
#include "routes/route_table.h"

namespace korvane::cli {

using files::RegularFileBuffer;
using files::Result;
using routes::kMaxRouteNumber;
using routes::kMaxRoutePoints;
using routes::kMaxRoutes;
using routes::loadRouteTable;
using routes::MapSize;
using routes::RouteRecord;
using routes::RouteTable;

namespace {

// What the reader made of the file, and how much of the file it read.
struct ReadOutcome {
    std::unique_ptr<RouteTable> table = std::make_unique<RouteTable>();
    uintmax_t fileBytes = 0;
    uintmax_t bytesRead = 0;
    bool reachedEnd = false;  // the reader ran into the end of the file
};

// Runs the program's own reader over the file and measures where it stopped. The reader reads
// word by word and never seeks, so its stream's position is exactly what it read; a read that
// ran into the end of the file took the rest of it.
bool readRouteFile(const std::filesystem::path& file, ReadOutcome& outcome, std::ostream& err) {
    // A folder, a pipe or a device holds no route database (and a pipe would block): the
    // program's own reader takes only a regular file, and says what else was there.
    RegularFileBuffer buffer(file);
    if (!buffer.isOpen()) {
        err << "check: " << file.string() << ": " << buffer.reason() << "\n";
        return false;
    }
    outcome.fileBytes = buffer.size();
    std::istream in(&buffer);
    loadRouteTable(*outcome.table, in);
    outcome.reachedEnd = in.fail();
    if (outcome.reachedEnd) {
        outcome.bytesRead = outcome.fileBytes;
        return true;
    }
    const std::streamoff position = in.tellg();
    outcome.bytesRead = position < 0 ? outcome.fileBytes : static_cast<uintmax_t>(position);
    // A full table stops the reader before the zero word that ends the file as the writer
    // makes it; that word is the end mark, not padding.
    char mark[2];
    if (outcome.table->routeCount == kMaxRoutes && in.read(mark, 2) && mark[0] == 0 &&
        mark[1] == 0) {
        outcome.bytesRead += 2;
    }
    return true;
}

// One finding: the members up to "problem", then the caller's.
class Findings {
public:
    explicit Findings(std::ostream& out) : m_out(out) {}

    JsonWriter& begin(int32_t record, int32_t number, std::string_view problem) {
        m_json = JsonWriter();
        m_json.beginObject();
        m_json.key("record").integer(record);
        m_json.key("number").integer(number);
        m_json.key("problem").string(problem);
        return m_json;
    }

    JsonWriter& beginWithoutRecord() {
        m_json = JsonWriter();
        m_json.beginObject();
        return m_json;
    }

    void end() {
        m_json.endObject();
        m_out << m_json.text() << '\n';
        ++m_count;
    }

    int count() const { return m_count; }

private:
    std::ostream& m_out;
    JsonWriter m_json;
    int m_count = 0;
};

int32_t followingNumber(const RouteTable& routes, int32_t i) {
    return i + 1 < kMaxRoutes ? routes.records[static_cast<size_t>(i + 1)].number : 0;
}

}  // namespace

int runCheckCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                    std::ostream& err) {
    const Command& command = *findCommand("check");
    std::string mapFile;
    if (args.size() == 2 && args[0] == "--map") {
        mapFile = args[1];
    } else if (!args.empty()) {
        err << "check: takes only --map FILE; usage: " << command.synopsis << "\n";
        return kExitBadUsage;
    }

    ReadOutcome read;
    if (!readRouteFile(session.routesFile, read, err)) {
        return kExitFailed;
    }
    const RouteTable& routes = *read.table;
    Findings findings(out);

    std::optional<MapSize> map;
    if (!mapFile.empty()) {
        assert(session.mapTools != nullptr);
        const Result<MapSize> loaded = session.mapTools->loadMapSize(mapFile);
        if (loaded) {
            map = loaded.value();
        } else {
            JsonWriter& json = findings.beginWithoutRecord();
            json.key("map").string(mapFile);
            json.key("problem").string("map-refused");
            json.key("reason").string(loaded.reason());
            findings.end();
        }
    }

    const int32_t routeCount = routes.routeCount;
    std::map<int32_t, std::vector<int32_t>> recordsOfNumber;
    for (int32_t i = 0; i < routeCount; ++i) {
        const RouteRecord& record = routes.records[static_cast<size_t>(i)];
        const int32_t points = std::min(record.pointCount, kMaxRoutePoints);
        if (record.pointCount < 2) {
            findings.begin(i, record.number, "too-few-points")
                .key("pointCount")
                .integer(record.pointCount);
            findings.end();
        }
        for (int32_t k = 0; k + 1 < points; ++k) {
            const auto at = static_cast<size_t>(k);
            if (record.x[at] == record.x[at + 1] && record.y[at] == record.y[at + 1]) {
                JsonWriter& json = findings.begin(i, record.number, "repeated-point");
                json.key("point").integer(k);
                json.key("x").integer(record.x[at]);
                json.key("y").integer(record.y[at]);
                findings.end();
            }
        }
        if (record.kind != 0 && record.kind != 1) {
            findings.begin(i, record.number, "unknown-kind").key("kind").integer(record.kind);
            findings.end();
        }
        if (record.kind == 1 && followingNumber(routes, i) == record.number) {
            findings.begin(i, record.number, "unrepairable-reverse")
                .key("followingNumber")
                .integer(followingNumber(routes, i));
            findings.end();
        }
        std::vector<int32_t>& same = recordsOfNumber[record.number];
        same.push_back(i);
        if (same.size() == 3) {
            JsonWriter& json = findings.begin(i, record.number, "number-used-more-than-twice");
            json.key("records").beginArray();
            for (int32_t j = 0; j < routeCount; ++j) {
                if (routes.records[static_cast<size_t>(j)].number == record.number) {
                    json.integer(j);
                }
            }
            json.endArray();
            findings.end();
        }
        if (map) {
            for (int32_t k = 0; k < points; ++k) {
                const auto at = static_cast<size_t>(k);
                if (record.x[at] >= map->width || record.y[at] >= map->height) {
                    JsonWriter& json = findings.begin(i, record.number, "point-outside-map");
                    json.key("point").integer(k);
                    json.key("x").integer(record.x[at]);
                    json.key("y").integer(record.y[at]);
                    json.key("width").integer(map->width);
                    json.key("height").integer(map->height);
                    findings.end();
                }
            }
        }
    }

    // Where the reader stopped, unless the table is full and it stopped for that.
    const uintmax_t wordsRead = read.bytesRead / 2;
    bool cutShort = false;
    if (routeCount < kMaxRoutes) {
        const RouteRecord& stop = routes.records[static_cast<size_t>(routeCount)];
        if (stop.number > kMaxRouteNumber && !read.reachedEnd) {
            findings.begin(routeCount, stop.number, "number-out-of-range");
            findings.end();
        }
        // A number read in full and then the end of the file: the record was cut short. (The
        // end where a number would come reads as 65535 and ends the table as the format allows.)
        cutShort = read.reachedEnd && stop.number >= 1 && stop.number <= kMaxRouteNumber;
        if (cutShort) {
            JsonWriter& json = findings.begin(routeCount, stop.number, "cut-short");
            json.key("wordsRead").integer(static_cast<int64_t>(wordsRead));
            json.key("fileBytes").integer(static_cast<int64_t>(read.fileBytes));
            findings.end();
        }
    }
    // Bytes the reader never read: after the end mark, the number that ended the table or the
    // 800th route, or a lone byte at the very end that makes no word.
    // A record cut short in the middle of a word is cut short, not padded.
    const uintmax_t wordBytes = read.reachedEnd ? read.fileBytes / 2 * 2 : read.bytesRead;
    if (wordBytes < read.fileBytes && !cutShort) {
        const int32_t number =
            routeCount < kMaxRoutes ? routes.records[static_cast<size_t>(routeCount)].number : 0;
        JsonWriter& json = findings.begin(routeCount, number, "padded");
        json.key("wordsRead").integer(static_cast<int64_t>(wordsRead));
        json.key("fileBytes").integer(static_cast<int64_t>(read.fileBytes));
        json.key("bytesLeft").integer(static_cast<int64_t>(read.fileBytes - wordBytes));
        findings.end();
    }

    JsonWriter summary;
    summary.beginObject();
    summary.key("routeCount").integer(routeCount);
    summary.key("fileBytes").integer(static_cast<int64_t>(read.fileBytes));
    summary.key("wordsRead").integer(static_cast<int64_t>(wordsRead));
    summary.key("findings").integer(findings.count());
    summary.endObject();
    out << summary.text() << '\n';
    return findings.count() == 0 ? kExitOk : kExitFailed;
}

}  // namespace korvane::cli
