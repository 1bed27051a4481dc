#include "planning/route_queries.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "planning/capture.h"

namespace {

// A route number as a list line shows it ("%d"), formatted into a buffer of the caller's.
class RouteLine {
public:
    explicit RouteLine(int32_t number) {
        m_length =
            static_cast<size_t>(std::to_chars(m_text, m_text + sizeof m_text, number).ptr - m_text);
    }
    std::string_view text() const { return {m_text, m_length}; }

private:
    char m_text[12];  // "-2147483648" and room to spare
    size_t m_length = 0;
};

// Counts outside the table (which no operation here produces) are kept inside it.
int32_t slotsInUse(int32_t count) {
    return std::clamp(count, 0, kMaxRoutes);
}

}  // namespace

void rankAndShowTrips(CandidateTable& table, const SearchSettings& settings, Presenter& presenter) {
    const int32_t count = slotsInUse(table.count);
    // The exchange sort, not std::sort: its order among equal scores is part of what the user
    // sees, and a not-a-number score must simply stay where the exchanges leave it.
    if (count >= 2) {
        for (int32_t i = 0; i <= count - 2; ++i) {
            for (int32_t j = i + 1; j <= count - 1; ++j) {
                if (table.slots[i].score > table.slots[j].score) {
                    const TripCandidate temporary = table.slots[i];
                    table.slots[i] = table.slots[j];
                    table.slots[j] = temporary;
                }
            }
        }
    }
    const double k1 = static_cast<double>(settings.K1);
    const double k2 = static_cast<double>(settings.K2);
    table.shownCount = 0;
    for (int32_t k = 0; k < count; ++k) {
        const TripCandidate& candidate = table.slots[k];
        if (!(candidate.score * 1000.0 < k1 &&
              candidate.boarding.walk + candidate.alighting.walk < k2)) {
            continue;
        }
        if (k != table.shownCount) {
            table.slots[table.shownCount] = table.slots[k];
        }
        const TripCandidate& shown = table.slots[table.shownCount];
        presenter.drawTrip(shown.routeIndex, shown.boarding, shown.alighting, false);
        presenter.addRouteLine(RouteLine(shown.routeNumber).text());
        table.shownCount = table.shownCount + 1;
    }
}

void zoneQuery(const RouteTable& routes, const SearchSettings& settings, CandidateTable& table,
               Presenter& presenter, MapPoint point) {
    const double k3 = static_cast<double>(settings.K3);
    const int32_t routeCount = std::min(routes.routeCount, kMaxRoutes);
    int32_t n = 0;
    for (int32_t i = 0; i < routeCount; ++i) {
        const CapturePoint capture = findCapture(routes, settings, i, point.x, point.y, kBoarding);
        if (!(capture.walk < k3)) {
            continue;
        }
        table.slots[n].routeIndex = i;
        table.slots[n].routeNumber = routes.records[i].number;
        presenter.drawWholeRoute(i);
        presenter.addRouteLine(RouteLine(routes.records[i].number).text());
        n = n + 1;
        table.count = n;
    }
}

void listAllRoutes(const RouteTable& routes, CandidateTable& table, Presenter& presenter,
                   ListFlags& flags) {
    flags.awaitingDestination = 0;
    flags.listShowsWholeRoutes = 1;
    presenter.openRouteList();
    presenter.clearRouteList();
    const int32_t routeCount = std::min(routes.routeCount, kMaxRoutes);
    for (int32_t i = 0; i < routeCount; ++i) {
        table.slots[i].routeIndex = i;
        table.slots[i].routeNumber = routes.records[i].number;
        presenter.addRouteLine(RouteLine(routes.records[i].number).text());
    }
}
