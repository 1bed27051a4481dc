#pragma once
#include <filesystem>

#include "planning/candidate_table.h"
#include "planning/change_search.h"
#include "planning/route_index.h"
#include "planning/route_queries.h"
#include "routes/route_file_check.h"
#include "routes/route_table.h"
#include "settings/search_settings.h"
#include "settings/transfer_settings.h"

namespace korvane::planning {

// Everything the planning works on from one query to the next, kept alike by the window and by
// a run of korvane-cli: the routes, the settings in force, the slots of the last query, the trips
// with one change of the last trip query that showed no direct trip, and what the route list
// holds. It is loaded once at the start; the Parameters dialog changes the search settings in
// place.
struct PlanningState {
    routes::RouteTable routes;
    // The routes measured once for the fast searches; whoever replaces the routes builds it
    // again (a search leaves an index of other routes aside, and is then only slower).
    RouteIndex routeIndex;
    settings::SearchSettings settings;
    // Section "transfer" of the same settings file, never written.
    settings::TransferSettings transfer;
    CandidateTable candidates;
    // The trips with one change that the route list holds while flags.contents says so; only
    // the window keeps them here (the command line's queries answer with their own).
    ChangeTable changes;
    ListFlags flags;
};

// What loading found that a front end may tell. The settings file gives nothing to tell: one that
// is missing or cannot be read leaves the built-in values.
struct PlanningLoadReport {
    routes::RouteFileCheck
        routeFile;  // why the route database could not be read, when it could not
};

// The search and the transfer settings: the built-in values, then whatever the settings file
// holds of them.
void loadPlanningSettings(PlanningState& state, const std::filesystem::path& settingsFile);

// The state a run starts with: loadPlanningSettings, then the route database, which gives one
// empty route when it cannot be read (and the report says why), and its route index. The
// candidates, the change trips and the flags are left as they are: a new state's are empty.
PlanningLoadReport loadPlanningState(PlanningState& state, const std::filesystem::path& routesFile,
                                     const std::filesystem::path& settingsFile);

}  // namespace korvane::planning
