/*
 * Turns route tables, settings, candidate tables and presenter calls into JSON by appending to a
 * writer the caller owns. The functions nest: a route table is built from records, a candidate
 * table from slots, and a slot from two captures. Each appends one complete value, so inside an
 * object the caller must have written the key first. Counts are clamped before they are used to
 * index a table.
 */
#include "cli/planning_json.h"

#include <algorithm>

namespace korvane::cli {

using planning::CandidateTable;
using planning::CapturePoint;
using planning::PresenterCall;
using planning::TripCandidate;
using routes::kMaxRoutes;
using routes::RouteRecord;
using routes::RouteTable;
using settings::SearchSettings;
using settings::TransferSettings;

void writeRecord(JsonWriter& json, const RouteRecord& record) {
    json.beginObject();
    json.key("number").integer(record.number);
    json.key("kind").integer(record.kind);
    json.key("pointCount").integer(record.pointCount);
    // Both arrays are written in full whatever pointCount says, so entries beyond it appear as
    // stored.
    json.key("x").beginArray();
    for (const int32_t x : record.x) {
        json.integer(x);
    }
    json.endArray();
    json.key("y").beginArray();
    for (const int32_t y : record.y) {
        json.integer(y);
    }
    json.endArray();
    json.endObject();
}

void writeRouteTable(JsonWriter& json, const RouteTable& routes) {
    json.beginObject();
    json.key("routeCount").integer(routes.routeCount);
    json.key("records").beginArray();
    // One record more than routeCount is printed: 5 gives records 0 to 5, 800 gives 800 instead of
    // 801, and -1 gives none. The routeCount member above is printed unclamped.
    const int32_t records = std::clamp(routes.routeCount + 1, 0, kMaxRoutes);
    for (int32_t i = 0; i < records; ++i) {
        writeRecord(json, routes.records[i]);
    }
    json.endArray();
    json.endObject();
}

void writeSettings(JsonWriter& json, const SearchSettings& settings,
                   const TransferSettings& transfer) {
    json.beginObject();
    json.key("K1").integer(settings.K1);
    json.key("K2").integer(settings.K2);
    json.key("K3").integer(settings.K3);
    json.key("skor").integer(settings.skor);
    json.key("transfer").beginObject();
    json.key("penalty").integer(transfer.penalty);
    json.key("walk").integer(transfer.walk);
    json.key("ride").integer(transfer.ride);
    json.endObject();
    json.endObject();
}

// Forms the capture command's whole answer as well as both ends of a slot, so a member changed
// here changes both outputs.
void writeCapture(JsonWriter& json, const CapturePoint& capture) {
    json.beginObject();
    json.key("x").number(capture.x);
    json.key("y").number(capture.y);
    json.key("walk").number(capture.walk);
    json.key("sample").integer(capture.sample);
    json.key("segment").integer(capture.segment);
    json.endObject();
}

void writeSlot(JsonWriter& json, const TripCandidate& slot) {
    json.beginObject();
    json.key("routeIndex").integer(slot.routeIndex);
    json.key("routeNumber").integer(slot.routeNumber);
    json.key("boarding");
    writeCapture(json, slot.boarding);
    json.key("alighting");
    writeCapture(json, slot.alighting);
    json.key("ride").number(slot.ride);
    json.key("score").number(slot.score);
    json.endObject();
}

void writeCandidateTable(JsonWriter& json, const CandidateTable& table, int32_t slotsWritten) {
    json.beginObject();
    json.key("count").integer(table.count);
    json.key("shownCount").integer(table.shownCount);
    json.key("slots").beginArray();
    // slotsWritten lets a command show slots past the table's own counts: count 3, shownCount 2
    // and slotsWritten 5 print five slots. The clamp keeps k inside the table when a count is
    // negative or above kMaxRoutes.
    const int32_t slots =
        std::clamp(std::max({table.count, table.shownCount, slotsWritten}), 0, kMaxRoutes);
    for (int32_t k = 0; k < slots; ++k) {
        writeSlot(json, table.slots[k]);
    }
    json.endArray();
    json.endObject();
}

void writeCalls(JsonWriter& json, const std::vector<PresenterCall>& calls) {
    json.beginArray();
    for (const PresenterCall& call : calls) {
        json.beginArray();
        // The name comes first in the array, then the arguments. There is no default, so a kind
        // without a case here would come out as an empty array.
        switch (call.kind) {
            case PresenterCall::Kind::drawTrip:
                json.string("drawTrip").integer(call.routeIndex).boolean(call.withWholeRoute);
                break;
            case PresenterCall::Kind::drawWholeRoute:
                json.string("drawWholeRoute").integer(call.routeIndex);
                break;
            case PresenterCall::Kind::openRouteList:
                json.string("openRouteList");
                break;
            case PresenterCall::Kind::clearRouteList:
                json.string("clearRouteList");
                break;
            case PresenterCall::Kind::addRouteLine:
                json.string("addRouteLine").string(call.text);
                break;
        }
        json.endArray();
    }
    json.endArray();
}

}  // namespace korvane::cli
