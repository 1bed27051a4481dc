#include "planning/route_queries.h"

#include <algorithm>
#include <array>
#include <bit>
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

// Counts over places 0 to size - 1 of a group or of the table (a Fenwick tree): which places
// are marked, how many before a given one, and the n-th marked place.
class PlaceCounter {
public:
    // No place marked.
    void clear(int32_t size) {
        m_size = size;
        std::fill(m_tree.begin(), m_tree.begin() + size + 1, int16_t{0});
    }
    // Every place marked.
    void fill(int32_t size) {
        m_size = size;
        m_tree[0] = 0;
        for (int32_t node = 1; node <= size; ++node) {
            m_tree[node] = static_cast<int16_t>(node & -node);
        }
    }
    void mark(int32_t place) {
        for (int32_t node = place + 1; node <= m_size; node += node & -node) {
            ++m_tree[node];
        }
    }
    // Marked places before place.
    int32_t before(int32_t place) const {
        int32_t sum = 0;
        for (int32_t node = place; node > 0; node -= node & -node) {
            sum += m_tree[node];
        }
        return sum;
    }
    // Unmarks the marked place that has n marked places before it, and returns it. The nodes
    // that count it are those the search does not step past: they lose it on the way down.
    int32_t takeNth(int32_t n) {
        int32_t node = 0;
        for (int32_t step = std::bit_floor(static_cast<uint32_t>(m_size)); step > 0; step /= 2) {
            const int32_t next = node + step;
            if (next > m_size) {
                continue;
            }
            const int32_t below = m_tree[next];
            const bool onwards = below <= n;
            m_tree[next] = static_cast<int16_t>(below - (onwards ? 0 : 1));
            node = onwards ? next : node;
            n = onwards ? n - below : n;
        }
        return node;
    }

private:
    std::array<int16_t, kMaxRoutes + 1> m_tree{};
    int32_t m_size = 0;
};

// The order in which the exchange sort leaves the slots of one score s, slots 0 to size - 1 of it
// in table order, when after slot j and before slot j + 1 (after the last: to the end of the
// table) passed[j] slots of smaller scores stand: rank[j] is slot j's place among them.
//
// The slots of s form a queue: reading the table in order, a slot of s joins at the back, and a
// smaller score, once the queue holds a slot, sends the slot at the front to the back. The queue
// in the end, front to back, is their order. It is kept here as a ring with a front: a slot
// joins just before the front, a smaller score moves the front one on. The ring is then rebuilt
// from the last slot to the first, each taking the free place it joined at.
void tiedOrder(const std::array<int16_t, kMaxRoutes>& passed, int32_t size,
               std::array<int16_t, kMaxRoutes>& rank, PlaceCounter& ring) {
    std::array<int16_t, kMaxRoutes> joinedAt;  // slot j's place in the ring of slots 0 to j
    int32_t front = 0;
    for (int32_t j = 0; j < size; ++j) {
        joinedAt[j] = static_cast<int16_t>(front);
        // Joining before the front moves the front one place on, except in an empty ring.
        front = front + (j == 0 ? 0 : 1) + passed[j];
        if (front > j) {
            front %= j + 1;
        }
    }
    ring.fill(size);
    for (int32_t j = size - 1; j >= 0; --j) {
        const int32_t place = ring.takeNth(joinedAt[j]);
        rank[j] = static_cast<int16_t>((place - front + size) % size);
    }
}

// A slot with a score that compares, by its place among those slots in table order.
struct Scored {
    double score;
    int16_t place;
};

// Where the slots go when some scores are equal: the slots of each score take its places in the
// order tiedOrder finds. order holds placeCount of them by ascending score, equal scores in table
// order; slotOf gives the slot at each place.
void sourcesWithTies(const std::array<Scored, kMaxRoutes>& order, int32_t placeCount,
                     const std::array<int16_t, kMaxRoutes>& slotOf,
                     std::array<int16_t, kMaxRoutes>& source) {
    PlaceCounter smaller;  // the places of the scores ordered so far: all smaller than the next
    smaller.clear(placeCount);
    PlaceCounter ring;
    std::array<int16_t, kMaxRoutes> passed;
    std::array<int16_t, kMaxRoutes> rank;
    for (int32_t first = 0; first < placeCount;) {
        int32_t end = first + 1;
        while (end < placeCount && order[end].score == order[first].score) {
            ++end;
        }
        const int32_t size = end - first;
        if (size > 1) {
            // Smaller scores between slot j of this score and the next one, or after the last:
            // those before the next one (all of them, for the last) less those before slot j.
            int32_t before = smaller.before(order[first].place);
            for (int32_t j = 0; j < size; ++j) {
                const int32_t beforeNext =
                    j + 1 < size ? smaller.before(order[first + j + 1].place) : first;
                passed[j] = static_cast<int16_t>(beforeNext - before);
                before = beforeNext;
            }
            tiedOrder(passed, size, rank, ring);
        } else {
            rank[0] = 0;
        }
        for (int32_t j = 0; j < size; ++j) {
            source[slotOf[first + rank[j]]] = slotOf[order[first + j].place];
            smaller.mark(order[first + j].place);
        }
        first = end;
    }
}

// The exchange sort's result in n log n steps, with the slots moved once each instead of at
// every exchange.
//
// A not-a-number score compares neither way with anything, so its slot takes part in no
// exchange: it stays where it is, and the exchanges among the other slots are exactly those of
// the exchange sort on them alone. Pass i of that sort carries the least score so far along the
// slots from place i on: wherever it meets a strictly smaller one, the two change places. So it
// leaves in place i the first of the least scores from there on, and the scores come out
// ascending; what needs working out is the order among equal scores (equal values, or 0 and -0).
//
// Take the slots of one score s with those of smaller scores. A larger score that a pass moves
// only takes a place that one of these or another larger score left, so their order among
// themselves is, pass by pass, what the exchange sort on them alone gives. Among them, what
// decides the order of the slots of s is where they stand and where smaller scores stand, not
// which smaller score stands where. A pass that starts at a smaller score moves no slot of s. One
// that starts at a slot of s moves it to where the first smaller score after it stood, behind
// the slots of s before that one. Either way the first place of a smaller score still to be
// filled is used up: the slots of s before it are a queue whose front has gone to the back, and
// those after it, up to the next such place, join the queue at the back. tiedOrder follows that.
void sortFast(CandidateTable& table, int32_t count) {
    std::array<int16_t, kMaxRoutes> slotOf;  // the slots with a score that compares
    std::array<Scored, kMaxRoutes> order;
    int32_t placeCount = 0;
    for (int32_t k = 0; k < count; ++k) {
        const double score = table.slots[k].score;
        if (!std::isnan(score)) {
            order[placeCount] = {score, static_cast<int16_t>(placeCount)};
            slotOf[placeCount] = static_cast<int16_t>(k);
            ++placeCount;
        }
    }
    // Ascending score, and equal scores in table order.
    std::sort(order.begin(), order.begin() + placeCount, [](const Scored& a, const Scored& b) {
        return a.score < b.score || (a.score == b.score && a.place < b.place);
    });
    std::array<int16_t, kMaxRoutes> source;  // the slot that each slot receives
    for (int32_t k = 0; k < count; ++k) {
        source[k] = static_cast<int16_t>(k);
    }
    bool ties = false;
    for (int32_t k = 1; k < placeCount && !ties; ++k) {
        ties = order[k - 1].score == order[k].score;
    }
    if (ties) {
        sourcesWithTies(order, placeCount, slotOf, source);
    } else {
        for (int32_t k = 0; k < placeCount; ++k) {
            source[slotOf[k]] = slotOf[order[k].place];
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
