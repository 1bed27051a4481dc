#pragma once
#include <array>
#include <cstdint>

#include "planning/capture_point.h"
#include "routes/route_table.h"

namespace korvane::planning {

// One candidate trip, or one listed route (then only routeIndex and routeNumber are written).
struct TripCandidate {
    int32_t routeIndex = 0;   // index in the RouteTable
    int32_t routeNumber = 0;  // the route's number, as lists and printouts show it
    CapturePoint boarding;    // where the passenger gets on
    CapturePoint alighting;   // where the passenger gets off
    double ride = 0;          // distance ridden along the route, map pixels
    double score = 0;         // time / directLength; smaller is better
    // The travel time as walking distance, map pixels: ride / skor + boarding walk + alighting
    // walk, as the search sums it. The window tells it in minutes.
    double time = 0;
};

// The slots of the last query; line k of the route list always stands for slot k. Slots past
// what an operation writes keep what earlier operations left there.
struct CandidateTable {
    std::array<TripCandidate, routes::kMaxRoutes> slots{};
    int32_t count = 0;       // slots filled by the last trip search (or zone query)
    int32_t shownCount = 0;  // candidates shown by the last ranking
};

}  // namespace korvane::planning
