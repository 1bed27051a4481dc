#pragma once
#include <cstdint>
#include <vector>

#include "cli/json_writer.h"
#include "planning/candidate_table.h"
#include "planning/capture.h"
#include "planning/recording_presenter.h"
#include "routes/route_table.h"
#include "settings/search_settings.h"
#include "settings/transfer_settings.h"

namespace korvane::cli {

// The JSON members of the command line, each exactly as its contract lists them.

// {"number":n,"kind":k,"pointCount":c,"x":[30 integers],"y":[30 integers]}
void writeRecord(JsonWriter& json, const routes::RouteRecord& record);

// {"routeCount":N,"records":[...]}: records 0 to routeCount inclusive, at most all 800.
void writeRouteTable(JsonWriter& json, const routes::RouteTable& routes);

// {"K1":..,"K2":..,"K3":..,"skor":..,"transfer":{"penalty":..,"walk":..,"ride":..}}
void writeSettings(JsonWriter& json, const settings::SearchSettings& settings,
                   const settings::TransferSettings& transfer);

// {"x":d,"y":d,"walk":d,"sample":i,"segment":i}
void writeCapture(JsonWriter& json, const planning::CapturePoint& capture);

// {"routeIndex":i,"routeNumber":n,"boarding":..,"alighting":..,"ride":d,"score":d}
void writeSlot(JsonWriter& json, const planning::TripCandidate& slot);

// {"count":C,"shownCount":S,"slots":[...]}: slots 0 to K - 1, K the largest of count,
// shownCount and slotsWritten (the slots the command wrote), at most all 800.
void writeCandidateTable(JsonWriter& json, const planning::CandidateTable& table,
                         int32_t slotsWritten);

// [["openRouteList"],["addRouteLine","27"],["drawTrip",3,false],["drawWholeRoute",3],...]
void writeCalls(JsonWriter& json, const std::vector<planning::PresenterCall>& calls);

}  // namespace korvane::cli
