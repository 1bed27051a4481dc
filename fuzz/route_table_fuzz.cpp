// The route database reader on any bytes, then a trip query and a zone query on what it loaded,
// between two points taken from the input's last eight bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"
#include "planning/candidate_table.h"
#include "planning/recording_presenter.h"
#include "planning/route_queries.h"
#include "planning/trip_search.h"
#include "routes/route_table.h"
#include "routes/route_writer.h"
#include "settings/search_settings.h"

using namespace korvane::planning;
using namespace korvane::routes;
using namespace korvane::settings;

namespace {

// Reads two bytes, low byte first, starting fromEnd bytes before the end: 0x34 0x12 gives 0x1234 =
// 4660. The result lies in 0 to 65535. fromEnd must be at least 2, or at[1] would lie past the
// input; an input shorter than fromEnd gives 0.
int32_t wordAt(const uint8_t* data, size_t size, size_t fromEnd) {
    if (size < fromEnd) {
        return 0;
    }
    const uint8_t* at = data + size - fromEnd;
    return at[0] | at[1] << 8;
}

}  // namespace

int fuzzRouteTable(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto routes = std::make_unique<RouteTable>();
    std::istringstream in(bytes);
    const int32_t count = loadRouteTable(*routes, in);
    // Checked before the loops below, which use count as the bound for indexing records.
    FUZZ_CHECK(count >= 0 && count <= kMaxRoutes && count == routes->routeCount, "route count");
    for (int32_t i = 0; i < count; ++i) {
        const RouteRecord& record = routes->records[static_cast<size_t>(i)];
        FUZZ_CHECK(record.number >= 1 && record.number <= kMaxRouteNumber, "route number");
        FUZZ_CHECK(record.pointCount >= 0 && record.pointCount <= kMaxRoutePoints, "points");
    }
    // What the writer makes of the loaded routes loads back to the same routes.
    auto again = std::make_unique<RouteTable>();
    std::istringstream written(encodeRouteDatabase(*routes));
    // Both tables must have the same count before they are compared slot by slot; the order of the
    // routes has to survive as well.
    FUZZ_CHECK(loadRouteTable(*again, written) == count, "written table's route count");
    for (int32_t i = 0; i < count; ++i) {
        const RouteRecord& a = routes->records[static_cast<size_t>(i)];
        const RouteRecord& b = again->records[static_cast<size_t>(i)];
        // x and y are compared whole, not just up to pointCount, so anything they hold beyond the
        // last point must match too.
        FUZZ_CHECK(a.number == b.number && a.kind == b.kind && a.pointCount == b.pointCount &&
                       a.x == b.x && a.y == b.y,
                   "written record");
    }

    SearchSettings settings;
    setDefaultSettings(settings);
    auto table = std::make_unique<CandidateTable>();
    RecordingPresenter presenter;
    // These bytes are also part of the database read above, so changing them can alter both the
    // routes and the query. With a 5-byte input the start is 0, 0 and only the destination comes
    // from the data.
    const MapPoint start{wordAt(data, size, 8), wordAt(data, size, 6)};
    const MapPoint destination{wordAt(data, size, 4), wordAt(data, size, 2)};
    // The search has to come first: ranking is not given the routes and works from the candidate
    // table alone.
    searchTrips(*routes, settings, *table, start, destination);
    rankAndShowTrips(*table, settings, presenter);
    FUZZ_CHECK(table->shownCount <= table->count, "shown trips");
    // The presenter is emptied between the queries, while the zone query gets the same candidate
    // table the trip search used, not a fresh one.
    presenter.clear();
    zoneQuery(*routes, settings, *table, presenter, start);
    return 0;
}

KORVANE_FUZZ_ENTRY(fuzzRouteTable)
