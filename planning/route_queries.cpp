#include "planning/route_queries.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

#include "planning/capture.h"
#include "planning/fast_capture.h"
#include "planning/route_geometry.h"

namespace korvane::planning {

using routes::kMaxRoutes;
using routes::RouteTable;
using settings::SearchSettings;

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

// The exchange sort, not std::sort: its order among equal scores is part of what the user sees,
// and a not-a-number score must simply stay where the exchanges leave it.
void exchangeSort(CandidateTable& table, int32_t count) {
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

// Moves whole slots so that place p receives what slot source[p] held, for places 0 to count - 1,
// cycle by cycle through one temporary slot.
void applyOrder(CandidateTable& table, int32_t count,
                const std::array<int16_t, kMaxRoutes>& source) {
    std::array<bool, kMaxRoutes> done{};
    for (int32_t first = 0; first < count; ++first) {
        if (done[first] || source[first] == first) {
            continue;
        }
        const TripCandidate temporary = table.slots[first];
        int32_t place = first;
        while (source[place] != first) {
            table.slots[place] = table.slots[source[place]];
            done[place] = true;
            place = source[place];
        }
        table.slots[place] = temporary;
        done[place] = true;
    }
}

// The exchange sort's result with the slots moved once each instead of at every exchange.
//
// A not-a-number score compares neither way with anything, so its slot takes part in no
// exchange: it stays where it is, and the exchanges among the other slots are exactly those of
// the exchange sort on them alone. That sort leaves in each place the least of the scores from
// there on, so when no two of those scores compare equal its result is their ascending order,
// found in n log n comparisons. When two do (equal scores, or 0 and -0), the order among them
// depends on the exchanges: they are made on the scores and slot numbers alone, exactly as the
// exchange sort makes them on the slots.
void sortFast(CandidateTable& table, int32_t count) {
    std::array<int16_t, kMaxRoutes> source;  // the slot that each place receives
    std::array<int16_t, kMaxRoutes> places;  // slots with a score that compares, in table order
    int32_t placeCount = 0;
    for (int32_t k = 0; k < count; ++k) {
        source[k] = static_cast<int16_t>(k);
        if (!std::isnan(table.slots[k].score)) {
            places[placeCount++] = static_cast<int16_t>(k);
        }
    }
    std::array<int16_t, kMaxRoutes> order = places;  // the same slots by ascending score
    std::sort(order.begin(), order.begin() + placeCount,
              [&](int16_t a, int16_t b) { return table.slots[a].score < table.slots[b].score; });
    bool ties = false;
    for (int32_t k = 1; k < placeCount && !ties; ++k) {
        ties = table.slots[order[k - 1]].score == table.slots[order[k]].score;
    }
    if (!ties) {
        for (int32_t k = 0; k < placeCount; ++k) {
            source[places[k]] = order[k];
        }
    } else {
        std::array<double, kMaxRoutes> score;
        for (int32_t k = 0; k < count; ++k) {
            score[k] = table.slots[k].score;
        }
        for (int32_t i = 0; i <= count - 2; ++i) {
            for (int32_t j = i + 1; j <= count - 1; ++j) {
                if (score[i] > score[j]) {
                    std::swap(score[i], score[j]);
                    std::swap(source[i], source[j]);
                }
            }
        }
    }
    applyOrder(table, count, source);
}

}  // namespace

ShowingTest showingTest(const TripCandidate& candidate, const SearchSettings& settings) {
    ShowingTest test;
    test.perMille = candidate.score * 1000.0;
    test.k1Passed = test.perMille < static_cast<double>(settings.K1);
    test.walks = candidate.boarding.walk + candidate.alighting.walk;
    test.k2Passed = test.walks < static_cast<double>(settings.K2);
    return test;
}

void rankAndShowTrips(CandidateTable& table, const SearchSettings& settings, Presenter& presenter,
                      PlanningPath path) {
    const int32_t count = slotsInUse(table.count);
    if (count >= 2) {
        if (path == PlanningPath::fast) {
            sortFast(table, count);
        } else {
            exchangeSort(table, count);
        }
    }
    table.shownCount = 0;
    for (int32_t k = 0; k < count; ++k) {
        const ShowingTest test = showingTest(table.slots[k], settings);
        if (!(test.k1Passed && test.k2Passed)) {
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
               Presenter& presenter, MapPoint point, PlanningPath path) {
    zoneQuery(routes, RouteIndex(), settings, table, presenter, point, path);
}

void zoneQuery(const RouteTable& routes, const RouteIndex& index, const SearchSettings& settings,
               CandidateTable& table, Presenter& presenter, MapPoint point, PlanningPath path) {
    const double k3 = static_cast<double>(settings.K3);
    const int32_t routeCount = std::min(routes.routeCount, kMaxRoutes);
    // A route whose capture cannot walk less than K3 cannot be listed, and needs no sampling.
    RouteQuery query(settings, path, point, k3);
    QueryRoutes queryRoutes(routes, index, query, routeCount);
    int32_t n = 0;
    for (int32_t i = 0; i < routeCount; ++i) {
        if (!queryRoutes.mayReach(i)) {
            continue;
        }
        CapturePoint capture;
        const Prepared prepared = queryRoutes.prepare(query, i);
        if (prepared == Prepared::outOfReach) {
            continue;
        }
        if (prepared == Prepared::measured) {
            capture = fastFindCapture(queryRoutes.route(), query.firstFloors(), settings, point.x,
                                      point.y, kBoarding, queryRoutes.scanCache());
        } else {
            capture = findCapture(routes, settings, i, point.x, point.y, kBoarding,
                                  PlanningPath::literal);
        }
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
    flags.holdWholeRoutes();
    presenter.openRouteList();
    presenter.clearRouteList();
    const int32_t routeCount = std::min(routes.routeCount, kMaxRoutes);
    for (int32_t i = 0; i < routeCount; ++i) {
        table.slots[i].routeIndex = i;
        table.slots[i].routeNumber = routes.records[i].number;
        presenter.addRouteLine(RouteLine(routes.records[i].number).text());
    }
}

}  // namespace korvane::planning
