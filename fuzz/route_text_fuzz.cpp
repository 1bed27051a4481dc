// The route text import on any text, with and without a map size. What it accepts must write a
// database that loads back to the same routes, and export to a text that imports to them again;
// what it refuses must name a line and a reason for every fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"
#include "routes/route_table.h"
#include "routes/route_text.h"
#include "routes/route_writer.h"

using namespace korvane::files;
using namespace korvane::routes;

namespace {

bool sameRecord(const RouteRecord& a, const RouteRecord& b) {
    return a.number == b.number && a.kind == b.kind && a.pointCount == b.pointCount && a.x == b.x &&
           a.y == b.y;
}

void checkImport(const std::string& text, std::optional<MapSize> map) {
    const RouteTextImport imported = importRouteText(text, map);
    for (const RouteTextError& error : imported.errors) {
        FUZZ_CHECK(error.line >= 1 && !error.message.empty(), "an error names line and reason");
    }
    if (!imported.ok()) {
        return;
    }
    FUZZ_CHECK(imported.records.size() <= static_cast<size_t>(kMaxRoutes), "at most 800 routes");
    auto table = std::make_unique<RouteTable>();
    std::istringstream database(encodeRouteDatabase(imported.records));
    loadRouteTable(*table, database);
    FUZZ_CHECK(table->routeCount == static_cast<int32_t>(imported.records.size()),
               "every imported route loads");
    for (size_t i = 0; i < imported.records.size(); ++i) {
        const RouteRecord& record = imported.records[i];
        FUZZ_CHECK(sameRecord(record, table->records[i]), "a route loads as imported");
        if (map) {
            for (int32_t k = 0; k < record.pointCount; ++k) {
                FUZZ_CHECK(record.x[static_cast<size_t>(k)] < map->width &&
                               record.y[static_cast<size_t>(k)] < map->height,
                           "every point inside the map");
            }
        }
    }
    const RouteTextImport again = importRouteText(exportRouteText(*table), map);
    FUZZ_CHECK(again.ok() && again.records.size() == imported.records.size(),
               "the export imports again");
    for (size_t i = 0; i < again.records.size(); ++i) {
        FUZZ_CHECK(sameRecord(again.records[i], imported.records[i]), "export round trip");
    }
}

const ScratchFolder& scratch() {
    static const ScratchFolder folder;
    return folder;
}

}  // namespace

int fuzzRouteText(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkImport(text, std::nullopt);
    checkImport(text, MapSize{640, 480});

    // The file form: a database is written only for a text without faults, and then whole.
    const std::filesystem::path textFile = scratch().file("routes.txt");
    const std::filesystem::path database = scratch().file("Bus.tx2");
    scratch().write(textFile, text);
    scratch().write(database, "old");
    const RouteFileImport result = importRouteFile(textFile, database);
    const std::optional<std::string> written = readWholeFile(database);
    FUZZ_CHECK(written.has_value(), "the database is there");
    if (result.ok()) {
        FUZZ_CHECK(*written == encodeRouteDatabase(importRouteText(text).records),
                   "the database holds the routes");
    } else {
        FUZZ_CHECK(*written == "old", "a refused text leaves the database alone");
    }
    return 0;
}

KORVANE_FUZZ_ENTRY(fuzzRouteText)
