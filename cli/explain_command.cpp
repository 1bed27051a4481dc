/*
 * Explains, record by record, why a direct trip is offered or which test turned it down.
 * explainTrip first runs the complete query on a table of its own; explainRecord then repeats the
 * captures and the weighing for each record asked for and looks up its rank in that table.
 * runExplainCommand checks the words, turns the route argument into record indexes and writes the
 * result as one JSON object. A test that was not reached has no result to show, which is why
 * writeExplanation leaves blocks out.
 */
#include "cli/explain_command.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <ostream>
#include <string_view>
#include <vector>

#include "cli/json_writer.h"
#include "cli/planning_json.h"
#include "planning/presenter.h"
#include "planning/route_queries.h"
#include "planning/trip_search.h"

namespace korvane::cli {

using planning::CandidateTable;
using planning::CapturePoint;
using planning::directTrip;
using planning::findCapture;
using planning::kAlighting;
using planning::kBoarding;
using planning::MapPoint;
using planning::PlanningPath;
using planning::Presenter;
using planning::rankAndShowTrips;
using planning::searchTrips;
using planning::showingTest;
using planning::ShowingTest;
using planning::TripCandidate;
using planning::TripTrace;
using planning::TripVerdict;
using routes::kMaxRoutes;
using routes::RouteRecord;
using routes::RouteTable;
using settings::SearchSettings;

namespace {

// Draws and lists nothing: explain wants the ranking's table, not its drawing.
class SilentPresenter final : public Presenter {
public:
    void drawTrip(int32_t, const CapturePoint&, const CapturePoint&, bool) override {}
    void drawWholeRoute(int32_t) override {}
    void openRouteList() override {}
    void clearRouteList() override {}
    void addRouteLine(std::string_view) override {}
};

// Record recordIndex's way through the query: its two captures, the trip search's weighing of
// them with a trace, and the ranking's thresholds on the candidate; ranked is the table after
// the query's search and ranking, where a shown record finds its rank.
RecordExplanation explainRecord(const RouteTable& routes, const SearchSettings& settings,
                                MapPoint start, MapPoint destination, int32_t recordIndex,
                                const CandidateTable& ranked) {
    const RouteRecord& record = routes.records[static_cast<size_t>(recordIndex)];
    RecordExplanation e;
    e.record = recordIndex;
    e.number = record.number;
    e.kind = record.kind;
    e.boarding = findCapture(routes, settings, recordIndex, start.x, start.y, kBoarding);
    e.alighting =
        findCapture(routes, settings, recordIndex, destination.x, destination.y, kAlighting);

    TripTrace trace;
    TripCandidate slot;
    // slot is copied to e.candidate only when directTrip accepts the trip, so e.candidate also
    // tells whether there was one. The trace is read in either case, as it carries the reason for
    // a refusal.
    if (directTrip(routes, settings, recordIndex, start, destination, e.boarding, e.alighting,
                   PlanningPath::fast, slot, &trace)) {
        e.candidate = slot;
    }
    e.walkSum = trace.walkSum;
    e.walkLimit = trace.walkLimit;
    // The verdict names the first test that failed, so the flags follow backwards from it: order
    // means that the walks passed and the order did not, and reversedTwin means that both passed.
    e.walkPassed = trace.verdict != TripVerdict::walkLimit;
    e.orderPassed = e.walkPassed && trace.verdict != TripVerdict::order;
    e.reversal = trace.reversal;
    switch (trace.verdict) {
        case TripVerdict::walkLimit:
            e.verdict = "walk-limit";
            return e;
        case TripVerdict::order:
            e.verdict = "order";
            return e;
        case TripVerdict::reversedKind:
            e.verdict = "reversed-kind";
            return e;
        case TripVerdict::reversedTwin:
            e.verdict = "reversed-twin";
            return e;
        case TripVerdict::candidate:
            break;
    }

    // Only TripVerdict::candidate gets here, and e.candidate must then be set. Both thresholds are
    // stored before either is judged, so the output has the K2 result even when the verdict is K1.
    const ShowingTest shown = showingTest(*e.candidate, settings);
    e.perMille = shown.perMille;
    e.k1Passed = shown.k1Passed;
    e.walks = shown.walks;
    e.k2Passed = shown.k2Passed;
    if (!e.k1Passed) {
        e.verdict = "K1";
        return e;
    }
    if (!e.k2Passed) {
        e.verdict = "K2";
        return e;
    }
    e.verdict = "shown";
    // The shown trips fill the first shownCount slots in rank order, so a match in slot 2 has rank
    // 3. The second limit bounds the slot index by kMaxRoutes.
    for (int32_t k = 0; k < ranked.shownCount && k < kMaxRoutes; ++k) {
        if (ranked.slots[static_cast<size_t>(k)].routeIndex == recordIndex) {
            e.rank = k + 1;
            break;
        }
    }
    // The ranking shows exactly the candidates that pass both thresholds, and the search's
    // candidate for this record is the one weighed here.
    assert(e.rank > 0);
    return e;
}

void writeExplanation(JsonWriter& json, const RecordExplanation& e, const SearchSettings& s) {
    json.beginObject();
    json.key("record").integer(e.record);
    json.key("number").integer(e.number);
    json.key("kind").integer(e.kind);
    json.key("boarding");
    writeCapture(json, e.boarding);
    json.key("alighting");
    writeCapture(json, e.alighting);
    json.key("walking").beginObject();
    json.key("sum").number(e.walkSum);
    json.key("walkLimit").number(e.walkLimit);
    json.key("passed").boolean(e.walkPassed);
    json.endObject();
    // After a walk-limit verdict the order was never tested, and a passed of false here would
    // claim that it had failed.
    if (e.walkPassed) {
        json.key("order").beginObject();
        json.key("boardingSegment").integer(e.boarding.segment);
        json.key("boardingSample").integer(e.boarding.sample);
        json.key("alightingSegment").integer(e.alighting.segment);
        json.key("alightingSample").integer(e.alighting.sample);
        json.key("passed").boolean(e.orderPassed);
        json.endObject();
    }
    if (e.reversal) {
        const RecordExplanation::Reversal& r = *e.reversal;
        json.key("reversed").beginObject();
        json.key("kind").integer(e.kind);
        json.key("number").integer(e.number);
        json.key("followingNumber").integer(r.followingNumber);
        json.key("repaired").boolean(r.repaired);
        // Without a repair no capture was replaced, so there is no before and after to write and
        // the block ends with repaired.
        if (r.repaired) {
            json.key("boardingBefore");
            writeCapture(json, r.boardingBefore);
            json.key("alightingAfter");
            writeCapture(json, r.alightingAfter);
            json.key("walksIfAlightingMoved").number(r.walksIfAlightingMoved);
            json.key("walksIfBoardingMoved").number(r.walksIfBoardingMoved);
            json.key("replaced").string(r.boardingReplaced ? "boarding" : "alighting");
        }
        json.endObject();
    }
    // explainRecord sets the threshold fields only when there is a candidate, so both threshold
    // blocks depend on it.
    if (e.candidate) {
        json.key("candidate");
        writeSlot(json, *e.candidate);
        json.key("K1").beginObject();
        json.key("perMille").number(e.perMille);
        json.key("K1").integer(s.K1);
        json.key("passed").boolean(e.k1Passed);
        json.endObject();
        json.key("K2").beginObject();
        json.key("walks").number(e.walks);
        json.key("K2").integer(s.K2);
        json.key("passed").boolean(e.k2Passed);
        json.endObject();
    }
    json.key("verdict").string(e.verdict);
    if (e.rank > 0) {
        json.key("rank").integer(e.rank);
    }
    json.endObject();
}

void writePoint(JsonWriter& json, MapPoint point) {
    json.beginObject().key("x").integer(point.x).key("y").integer(point.y).endObject();
}

}  // namespace

// records must hold valid record indexes, as they are used unchecked. An empty list leaves just
// the counts, and a repeated index is explained twice. The query covers the whole route table even
// for a single record, because a rank depends on the other candidates.
TripExplanation explainTrip(const RouteTable& routes, const SearchSettings& settings,
                            MapPoint start, MapPoint destination,
                            std::span<const int32_t> records) {
    auto ranked = std::make_unique<CandidateTable>();
    searchTrips(routes, settings, *ranked, start, destination);
    SilentPresenter presenter;
    // The order matters: the search fills the table, the ranking then settles shownCount and the
    // order of the slots, and explainRecord reads both for the rank.
    rankAndShowTrips(*ranked, settings, presenter);
    TripExplanation explanation;
    explanation.count = ranked->count;
    explanation.shownCount = ranked->shownCount;
    for (const int32_t i : records) {
        explanation.records.push_back(
            explainRecord(routes, settings, start, destination, i, *ranked));
    }
    return explanation;
}

// Checks the words from left to right and writes nothing to out until all are good. A malformed
// word or an index out of range is bad usage, exit code 2; a well-formed number that no route has
// is a failure, exit code 1.
int runExplainCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                      std::ostream& err) {
    const Command& command = *findCommand("explain");
    if (!expectArguments(command, args, 5, err)) {
        return kExitBadUsage;
    }
    const std::string_view route = args[0];
    // #12 means record 12, and 12 means the route number 12. The empty check comes first because
    // front on an empty view is undefined.
    const bool byIndex = !route.empty() && route.front() == '#';
    const std::optional<int32_t> routeValue =
        integerArgument(command, byIndex ? "#I" : "R", byIndex ? route.substr(1) : route, err);
    if (!routeValue) {
        return kExitBadUsage;
    }
    int32_t values[4];
    const char* names[4] = {"SX", "SY", "DX", "DY"};
    for (size_t k = 0; k < 4; ++k) {
        // args[0] is the route, so the coordinates start at args[1]; the count of 5 checked above
        // keeps k + 1 in range.
        const std::optional<int32_t> value = integerArgument(command, names[k], args[k + 1], err);
        if (!value) {
            return kExitBadUsage;
        }
        values[k] = *value;
    }
    // The clamp keeps record indexes below kMaxRoutes even if routeCount is larger.
    const int32_t routeCount = std::min(session.state.routes.routeCount, kMaxRoutes);
    std::vector<int32_t> records;
    if (byIndex) {
        if (*routeValue < 0 || *routeValue >= routeCount) {
            err << "explain: #I must be a record index from 0 to routeCount - 1 (" << routeCount - 1
                << "), not " << *routeValue << "\n";
            return kExitBadUsage;
        }
        records.push_back(*routeValue);
    } else {
        // The loop does not stop at the first match: several records may share a number, and each
        // gets its own explanation.
        for (int32_t i = 0; i < routeCount; ++i) {
            if (session.state.routes.records[static_cast<size_t>(i)].number == *routeValue) {
                records.push_back(i);
            }
        }
        if (records.empty()) {
            err << "explain: no route has the number " << *routeValue << "\n";
            return kExitFailed;
        }
    }

    const MapPoint start{values[0], values[1]};
    const MapPoint destination{values[2], values[3]};
    // The query runs on a table of its own: explaining a trip is no trip query, and what the
    // session's table holds (for the lines of a batch) stays as it was.
    const TripExplanation explanation =
        explainTrip(session.state.routes, session.state.settings, start, destination, records);

    JsonWriter json;
    json.beginObject();
    json.key("start");
    writePoint(json, start);
    json.key("destination");
    writePoint(json, destination);
    // Both counts are of the whole query, not of the records listed below: asking for one record
    // may well give a shownCount of 6.
    json.key("count").integer(explanation.count);
    json.key("shownCount").integer(explanation.shownCount);
    json.key("records").beginArray();
    for (const RecordExplanation& record : explanation.records) {
        writeExplanation(json, record, session.state.settings);
    }
    json.endArray();
    json.endObject();
    // The object is written in one go and closed by a newline, as batch prints one object per
    // line.
    out << json.text() << '\n';
    return kExitOk;
}

}  // namespace korvane::cli
