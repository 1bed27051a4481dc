#pragma once
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "planning/candidate_table.h"
#include "planning/capture.h"
#include "planning/trip_search.h"
#include "routes/route_table.h"
#include "settings/search_settings.h"

namespace korvane::cli {

// Why one record is offered for a trip query or not: the trip search's weighing of that record
// alone, then the ranking's two thresholds, every value the one the search and the ranking
// compute (the weighing's trace and the ranking's ShowingTest).
//
//   captures -> walking test -> order on one segment -> reversed match (kind, twin, repair)
//            -> candidate (ride, score) -> score x 1000 < K1 -> walks < K2 -> shown, rank r
//
// The first test that fails ends the record's story; later members stay unset.
struct RecordExplanation {
    int32_t record = 0;  // index in the route table
    int32_t number = 0;
    int32_t kind = 0;
    planning::CapturePoint boarding;   // findCapture near the start, before any repair
    planning::CapturePoint alighting;  // findCapture near the destination, before any repair
    double walkSum = 0;                // alighting walk + boarding walk
    double walkLimit = 0;              // Manhattan distance - 1
    bool walkPassed = false;
    bool orderPassed = false;  // not boarding after alighting on one segment

    // Only for a reversed match (boarding on a later segment than alighting); the repair's
    // members only when the kind and the following number let it run.
    using Reversal = planning::TripReversal;
    std::optional<Reversal> reversal;

    // The slot the search appends for this record.
    std::optional<planning::TripCandidate> candidate;
    double perMille = 0;  // candidate score x 1000, against K1
    bool k1Passed = false;
    double walks = 0;  // candidate boarding walk + alighting walk, against K2
    bool k2Passed = false;
    int32_t rank = 0;  // 1 for the best shown trip; 0 when not shown

    // "shown", or the first test that rejected the record: "walk-limit", "order",
    // "reversed-kind", "reversed-twin", "K1", "K2".
    const char* verdict = "";
};

// The trip query from start to destination, explained for the given records (each 0 to
// routeCount - 1): the whole query runs once (searchTrips, rankAndShowTrips) for the counts and
// the ranks, then each record is captured and weighed again on its own, with a trace.
struct TripExplanation {
    int32_t count = 0;       // candidates of the search
    int32_t shownCount = 0;  // trips shown by the ranking
    std::vector<RecordExplanation> records;
};
TripExplanation explainTrip(const routes::RouteTable& routes,
                            const settings::SearchSettings& settings, planning::MapPoint start,
                            planning::MapPoint destination, std::span<const int32_t> records);

// explain R SX SY DX DY: R a route number (every record with it, in table order) or #I, a
// record index. One JSON object; the session's candidate table is left as it was.
int runExplainCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                      std::ostream& err);

}  // namespace korvane::cli
