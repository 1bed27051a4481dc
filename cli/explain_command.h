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
#include "routes/route_table.h"
#include "settings/search_settings.h"

// Why one record is offered for a trip query or not: the trip search's steps for that record
// alone, then the ranking's two thresholds, every value as the search and the ranking compute it.
//
//   captures -> walking test -> order on one segment -> reversed match (kind, twin, repair)
//            -> candidate (ride, score) -> score x 1000 < K1 -> walks < K2 -> shown, rank r
//
// The first test that fails ends the record's story; later members stay unset.
struct RecordExplanation {
    int32_t record = 0;  // index in the route table
    int32_t number = 0;
    int32_t kind = 0;
    CapturePoint boarding;   // findCapture near the start, before any repair
    CapturePoint alighting;  // findCapture near the destination, before any repair
    double walkSum = 0;      // alighting walk + boarding walk
    double walkLimit = 0;    // Manhattan distance - 1
    bool walkPassed = false;
    bool orderPassed = false;  // not boarding after alighting on one segment

    // Only for a reversed match (boarding on a later segment than alighting).
    struct Reversal {
        int32_t followingNumber = 0;  // the number of the record after this one
        bool kindAllows = false;      // kind 1
        bool twin = false;            // the following record has the same number
        // The repair, when the two tests above let it run:
        bool repaired = false;
        CapturePoint boardingBefore;       // constrained boarding, before the unrepaired alighting
        CapturePoint alightingAfter;       // constrained alighting, from the unrepaired boarding on
        double walksIfAlightingMoved = 0;  // alightingAfter walk + boarding walk
        double walksIfBoardingMoved = 0;   // boardingBefore walk + alighting walk
        bool boardingReplaced = false;     // otherwise the alighting was replaced
    };
    std::optional<Reversal> reversal;

    std::optional<TripCandidate> candidate;  // the slot the search appends for this record
    double perMille = 0;                     // candidate score x 1000, against K1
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
// the ranks, then each record's steps are retraced on its own.
struct TripExplanation {
    int32_t count = 0;       // candidates of the search
    int32_t shownCount = 0;  // trips shown by the ranking
    std::vector<RecordExplanation> records;
};
TripExplanation explainTrip(const RouteTable& routes, const SearchSettings& settings,
                            MapPoint start, MapPoint destination, std::span<const int32_t> records);

// explain R SX SY DX DY: R a route number (every record with it, in table order) or #I, a
// record index. One JSON object; the session's candidate table is left as it was.
int runExplainCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                      std::ostream& err);
