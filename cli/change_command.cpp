/*
 * Answers one query for trips with a single change and prints the result as one line of JSON. The
 * four arguments are checked and parsed first, then the search fills a table on the stack, and the
 * helpers turn each entry into an object in the order the table holds them. The JSON is built up
 * in memory and reaches the output stream only at the end, so a refused argument leaves that
 * stream untouched and puts its message on the error stream.
 */
#include "cli/change_command.h"

#include <optional>
#include <ostream>
#include <string_view>

#include "cli/json_writer.h"
#include "cli/planning_json.h"
#include "planning/change_search.h"

namespace korvane::cli {

using planning::ChangeTable;
using planning::ChangeTrip;
using planning::MapPoint;
using planning::searchChangeTrips;

namespace {

// Records can share a number, so the index is written too, to tell them apart.
void writeRoute(JsonWriter& json, int32_t routeIndex, int32_t routeNumber) {
    json.beginObject();
    json.key("routeIndex").integer(routeIndex);
    json.key("routeNumber").integer(routeNumber);
    json.endObject();
}

void writePoint(JsonWriter& json, MapPoint point) {
    json.beginObject();
    json.key("x").integer(point.x);
    json.key("y").integer(point.y);
    json.endObject();
}

// {"first":route,"second":route,"start":point,"boarding":CP,"changeOff":CP,"changeOn":CP,
//  "alighting":CP,"destination":point,"walks":[start,change,destination],"rides":[first,second],
//  "penalty":d,"score":d}
void writeChangeTrip(JsonWriter& json, const ChangeTrip& trip, MapPoint start,
                     MapPoint destination) {
    json.beginObject();
    json.key("first");
    writeRoute(json, trip.firstRoute, trip.firstNumber);
    json.key("second");
    writeRoute(json, trip.secondRoute, trip.secondNumber);
    json.key("start");
    writePoint(json, start);
    json.key("boarding");
    writeCapture(json, trip.boarding);
    json.key("changeOff");
    writeCapture(json, trip.changeOff);
    json.key("changeOn");
    writeCapture(json, trip.changeOn);
    json.key("alighting");
    writeCapture(json, trip.alighting);
    json.key("destination");
    writePoint(json, destination);
    json.key("walks").beginArray();
    // The two outer walks come from the captures at boarding and alighting; only the middle one is
    // stored on the trip itself.
    json.number(trip.boarding.walk).number(trip.changeWalk).number(trip.alighting.walk);
    json.endArray();
    json.key("rides").beginArray().number(trip.firstRide).number(trip.secondRide).endArray();
    json.key("penalty").number(trip.penalty);
    json.key("score").number(trip.score);
    json.endObject();
}

}  // namespace

int runChangeCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                     std::ostream& err) {
    // The name must match an entry of the command table, since the result is dereferenced at once.
    const Command& command = *findCommand("change");
    if (!expectArguments(command, args, 4, err)) {
        return kExitBadUsage;
    }
    // Same order as the arguments; the names serve only the error messages.
    constexpr std::string_view kNames[] = {"SX", "SY", "DX", "DY"};
    int32_t values[4] = {};
    // Indexing args up to 3 relies on the count check above. The first bad word ends the command:
    // for "10 20 x 40" the message names DX, and the fourth word is not parsed.
    for (size_t k = 0; k < 4; ++k) {
        const std::optional<int32_t> value = integerArgument(command, kNames[k], args[k], err);
        if (!value) {
            return kExitBadUsage;
        }
        values[k] = *value;
    }
    const MapPoint start{values[0], values[1]};
    const MapPoint destination{values[2], values[3]};
    ChangeTable table;
    searchChangeTrips(session.state.routes, session.state.settings, session.state.transfer, table,
                      start, destination, session.path);
    JsonWriter json;
    json.beginObject();
    json.key("trips").beginArray();
    // With no trips found the array stays empty and the command still returns kExitOk.
    for (int32_t k = 0; k < table.count; ++k) {
        writeChangeTrip(json, table.trips[static_cast<size_t>(k)], start, destination);
    }
    json.endArray();
    // The key is written only when the table is not complete, so a reader must take its absence as
    // true.
    if (!table.complete) {
        json.key("complete").boolean(false);
    }
    json.endObject();
    out << json.text() << "\n";
    return kExitOk;
}

}  // namespace korvane::cli
