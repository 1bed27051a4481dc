/*
 * Encodes route records as the little-endian words that loadRouteTable reads, with the table form
 * passing its loaded records on to the span form.
 */
#include "routes/route_writer.h"

#include <algorithm>

namespace korvane::routes {

namespace {

// Puts the low byte first on any machine: 300 becomes 0x2C, 0x01.
void appendWord(std::string& out, int32_t value) {
    const auto word = static_cast<uint16_t>(value);
    out.push_back(static_cast<char>(word & 0xFF));
    out.push_back(static_cast<char>(word >> 8));
}

}  // namespace

std::string encodeRouteDatabase(std::span<const RouteRecord> records) {
    std::string out;
    for (const RouteRecord& record : records) {
        // The clamped count is both written and looped over, so the stored count matches the
        // points that follow. Two points make 6 + 8 = 14 bytes.
        const int32_t points = std::clamp(record.pointCount, 0, kMaxRoutePoints);
        out.reserve(out.size() + 6 + 4 * static_cast<size_t>(points));
        appendWord(out, record.number);
        appendWord(out, record.kind);
        appendWord(out, points);
        for (int32_t i = 0; i < points; ++i) {
            appendWord(out, record.x[i]);
            appendWord(out, record.y[i]);
        }
    }
    appendWord(out, 0);
    return out;
}

std::string encodeRouteDatabase(const RouteTable& table) {
    const int32_t count = std::clamp(table.routeCount, 0, kMaxRoutes);
    return encodeRouteDatabase(std::span(table.records.data(), static_cast<size_t>(count)));
}

}  // namespace korvane::routes
