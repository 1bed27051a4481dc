/*
 * Fills a PlanningState from two files, settings first and routes after. Each settings group gets
 * its defaults before the file is read over them; the other order would wipe out what the file
 * gave. The route index comes last, since it is built from the loaded table.
 */
#include "planning/planning_state.h"

namespace korvane::planning {

using routes::checkRouteFile;
using routes::loadRouteTable;
using settings::loadSettings;
using settings::loadTransferSettings;
using settings::setDefaultSettings;
using settings::setDefaultTransferSettings;

void loadPlanningSettings(PlanningState& state, const std::filesystem::path& settingsFile) {
    setDefaultSettings(state.settings);
    loadSettings(state.settings, settingsFile);
    setDefaultTransferSettings(state.transfer);
    loadTransferSettings(state.transfer, settingsFile);
}

PlanningLoadReport loadPlanningState(PlanningState& state, const std::filesystem::path& routesFile,
                                     const std::filesystem::path& settingsFile) {
    loadPlanningSettings(state, settingsFile);
    PlanningLoadReport report;
    // Looked at before it is read, so that the report says why a table came out empty.
    report.routeFile = checkRouteFile(routesFile);
    loadRouteTable(state.routes, routesFile);
    // The index copies the records, so one built before the load would not describe this table.
    state.routeIndex = RouteIndex(state.routes);
    return report;
}

}  // namespace korvane::planning
