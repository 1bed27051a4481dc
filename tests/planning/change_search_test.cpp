#include "planning/change_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/worst_case_routes.h"
#include "planning/capture.h"
#include "planning/trip_search.h"
#include "tests/planning/route_fixtures.h"

using namespace korvane::planning;
using namespace korvane::routes;
using namespace korvane::settings;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Time enough for any search here on any build: what a test checks must not depend on how fast
// the machine is (a sanitizer build is many times slower than the program).
constexpr std::chrono::hours kNoHurry{1};

// The definition written out the slow way: every pair of records, every X after the boarding
// capture and every Y before the alighting capture, each weighed in full. Only what cannot
// matter is skipped, by tests plain enough to check by eye: a sample whose segment's box is out
// of walking reach of X, and (on tables far too large to weigh whole) pairs and X whose
// straight-line bound lies clearly above the tenth best number pair found so far.
ChangeTable bruteForceChangeTrips(const RouteTable& routes, const SearchSettings& settings,
                                  const TransferSettings& transfer, MapPoint start,
                                  MapPoint destination) {
    ChangeTable table;
    if (settings.skor <= 0) {
        return table;
    }
    const double skor = static_cast<double>(settings.skor);
    const double penalty = static_cast<double>(std::max(transfer.penalty, 0));
    const double leastRide = static_cast<double>(std::max(transfer.ride, 0));
    const double walkLimit = static_cast<double>(settings.K2) + static_cast<double>(transfer.walk);
    const double directLength =
        manhattanDistance(start.x, start.y, destination.x, destination.y) + 1.0;
    const int32_t count = routes.routeCount;

    // Each record's direct trip, as the trip search makes it before K1 and K2.
    std::vector<double> directWalks(static_cast<size_t>(count), kInfinity);
    auto direct = std::make_unique<CandidateTable>();
    searchTrips(routes, settings, *direct, start, destination, PlanningPath::literal);
    for (int32_t k = 0; k < direct->count; ++k) {
        const TripCandidate& slot = direct->slots[k];
        directWalks[static_cast<size_t>(slot.routeIndex)] =
            slot.boarding.walk + slot.alighting.walk;
    }

    struct Sample {
        double x, y;
        int32_t segment, sample;
    };
    struct Segment {
        double left, top, right, bottom;
        size_t from, to;  // its samples
    };
    std::vector<std::vector<Sample>> samples(static_cast<size_t>(count));
    std::vector<std::vector<Segment>> segments(static_cast<size_t>(count));
    for (int32_t r = 0; r < count; ++r) {
        const RouteRecord& record = routes.records[r];
        for (int32_t s = 0; s + 1 < record.pointCount; ++s) {
            const int64_t x1 = record.x[s], y1 = record.y[s];
            const int64_t x2 = record.x[s + 1], y2 = record.y[s + 1];
            const double length = euclidDistance(x1, y1, x2, y2);
            const int64_t n = 2 * static_cast<int64_t>(length) + 2;
            Segment segment{static_cast<double>(std::min(x1, x2)),
                            static_cast<double>(std::min(y1, y2)),
                            static_cast<double>(std::max(x1, x2)),
                            static_cast<double>(std::max(y1, y2)),
                            samples[r].size(),
                            0};
            for (int64_t i = 0; i < n; ++i) {
                samples[r].push_back({static_cast<double>(x1 + (i * (x2 - x1)) / n),
                                      static_cast<double>(y1 + (i * (y2 - y1)) / n), s,
                                      static_cast<int32_t>(i)});
            }
            segment.to = samples[r].size();
            segments[r].push_back(segment);
        }
    }
    // The ride between two places of a route, added up as a direct trip's ride is.
    const auto ride = [&](int32_t r, double x1, double y1, int32_t s1, double x2, double y2,
                          int32_t s2) {
        const RouteRecord& record = routes.records[r];
        const auto px = [&](int32_t k) { return static_cast<double>(record.x[k]); };
        const auto py = [&](int32_t k) { return static_cast<double>(record.y[k]); };
        if (s1 == s2) {
            return euclidDistance(x1, y1, x2, y2);
        }
        double length = euclidDistance(x1, y1, px(s1 + 1), py(s1 + 1));
        for (int32_t j = s1 + 1; j <= s2 - 1; ++j) {
            length = length + euclidDistance(px(j), py(j), px(j + 1), py(j + 1));
        }
        return length + euclidDistance(px(s2), py(s2), x2, y2);
    };
    std::vector<CapturePoint> boardings, alightings;
    // Each sample's ride from the boarding capture and to the alighting capture of its route,
    // where it lies after or before them.
    std::vector<std::vector<double>> ridesFrom(static_cast<size_t>(count));
    std::vector<std::vector<double>> ridesTo(static_cast<size_t>(count));
    for (int32_t r = 0; r < count; ++r) {
        const CapturePoint boarding =
            findCapture(routes, settings, r, start.x, start.y, kBoarding, PlanningPath::literal);
        const CapturePoint alighting = findCapture(
            routes, settings, r, destination.x, destination.y, kAlighting, PlanningPath::literal);
        boardings.push_back(boarding);
        alightings.push_back(alighting);
        for (const Sample& p : samples[r]) {
            const bool after = p.segment > boarding.segment ||
                               (p.segment == boarding.segment && p.sample > boarding.sample);
            const bool before = p.segment < alighting.segment ||
                                (p.segment == alighting.segment && p.sample < alighting.sample);
            ridesFrom[r].push_back(
                after ? ride(r, boarding.x, boarding.y, boarding.segment, p.x, p.y, p.segment)
                      : -1);
            ridesTo[r].push_back(
                before ? ride(r, p.x, p.y, p.segment, alighting.x, alighting.y, alighting.segment)
                       : -1);
        }
    }

    // The pairs by their straight-line bound: riding is no shorter than the straight line and
    // walking costs at least as much as riding as far.
    struct PairOrder {
        double bound;
        int32_t a, b;
    };
    std::vector<PairOrder> order;
    for (int32_t a = 0; a < count; ++a) {
        for (int32_t b = 0; b < count; ++b) {
            const RouteRecord& ra = routes.records[a];
            const RouteRecord& rb = routes.records[b];
            if (a == b || ra.number == rb.number || ra.pointCount < 2 || rb.pointCount < 2 ||
                !(boardings[a].walk + alightings[b].walk <
                  std::min({walkLimit, directWalks[a], directWalks[b]}))) {
                continue;
            }
            const double straight =
                euclidDistance(boardings[a].x, boardings[a].y, alightings[b].x, alightings[b].y);
            order.push_back({boardings[a].walk + alightings[b].walk + penalty +
                                 std::max(straight, 2 * leastRide) / skor,
                             a, b});
        }
    }
    std::sort(order.begin(), order.end(), [](const PairOrder& p, const PairOrder& q) {
        return p.bound != q.bound ? p.bound < q.bound : (p.a != q.a ? p.a < q.a : p.b < q.b);
    });

    // The best trip of each pair of numbers so far, and what clearly cannot beat the tenth or
    // pass K1.
    std::vector<ChangeTrip> best;
    const double shown =
        static_cast<double>(settings.K1) / 1000.0 * directLength * (1 + 1e-9) + 1e-9;
    const auto tenth = [&best, directLength, shown] {
        if (best.size() < static_cast<size_t>(kMaxChangeTrips)) {
            return shown;
        }
        std::vector<double> scores;
        for (const ChangeTrip& t : best) {
            scores.push_back(t.score);
        }
        std::nth_element(scores.begin(), scores.begin() + (kMaxChangeTrips - 1), scores.end());
        return std::min(shown, scores[kMaxChangeTrips - 1] * directLength * (1 + 1e-9) + 1e-9);
    };
    for (const PairOrder& pair : order) {
        const double cut = tenth();
        if (pair.bound > cut) {
            break;
        }
        const int32_t a = pair.a, b = pair.b;
        const CapturePoint& boarding = boardings[a];
        const CapturePoint& alighting = alightings[b];
        const double limit = std::min({walkLimit, directWalks[a], directWalks[b]});
        struct Weighed {
            double time, walk, firstRide, secondRide;
            size_t x, y;
        };
        // In route order of X, then of Y, every change that could still tie with the least
        // time: those slower than the least so far by more than the tolerance never can.
        std::vector<Weighed> weighed;
        double least = kInfinity;
        const auto boxGap = [](const Segment& p, double left, double top, double right,
                               double bottom) {
            const double dx = std::max({0.0, p.left - right, left - p.right});
            const double dy = std::max({0.0, p.top - bottom, top - p.bottom});
            return euclidDistance(0, 0, dx, dy);
        };
        for (const Segment& xs : segments[a]) {
            // The segments of the second route that some sample of this one can walk to.
            std::vector<const Segment*> near;
            for (const Segment& ys : segments[b]) {
                if (boarding.walk + boxGap(ys, xs.left, xs.top, xs.right, xs.bottom) +
                        alighting.walk <
                    limit) {
                    near.push_back(&ys);
                }
            }
            for (size_t xi = xs.from; xi < xs.to && !near.empty(); ++xi) {
                const Sample& x = samples[a][xi];
                const double firstRide = ridesFrom[a][xi];
                if (firstRide < 0 || firstRide < leastRide ||
                    boarding.walk + firstRide / skor + penalty +
                            std::max(euclidDistance(x.x, x.y, alighting.x, alighting.y),
                                     leastRide) /
                                skor +
                            alighting.walk >
                        cut) {
                    continue;
                }
                for (const Segment* ys : near) {
                    if (!(boarding.walk + boxGap(*ys, x.x, x.y, x.x, x.y) + alighting.walk <
                          limit)) {
                        continue;
                    }
                    for (size_t yi = ys->from; yi < ys->to; ++yi) {
                        const Sample& y = samples[b][yi];
                        const double secondRide = ridesTo[b][yi];
                        if (secondRide < 0 || secondRide < leastRide) {
                            continue;
                        }
                        const double walk = euclidDistance(x.x, x.y, y.x, y.y);
                        if (!(boarding.walk + walk + alighting.walk < limit)) {
                            continue;
                        }
                        const double time = boarding.walk + firstRide / skor + walk + penalty +
                                            secondRide / skor + alighting.walk;
                        if (time <= least + least * 1e-12) {
                            least = std::min(least, time);
                            weighed.push_back({time, walk, firstRide, secondRide, xi, yi});
                        }
                    }
                }
            }
        }
        if (weighed.empty()) {
            continue;
        }
        // The earliest change within the tie tolerance of the least time.
        const auto chosen = std::find_if(weighed.begin(), weighed.end(), [least](const Weighed& w) {
            return w.time <= least + least * 1e-12;
        });
        const Sample& x = samples[a][chosen->x];
        const Sample& y = samples[b][chosen->y];
        const ChangeTrip trip{a,
                              routes.records[a].number,
                              b,
                              routes.records[b].number,
                              boarding,
                              {x.x, x.y, chosen->walk, x.sample, x.segment},
                              {y.x, y.y, chosen->walk, y.sample, y.segment},
                              alighting,
                              chosen->firstRide,
                              chosen->secondRide,
                              chosen->walk,
                              penalty,
                              chosen->time / directLength,
                              chosen->time};
        if (!(trip.score * 1000.0 < static_cast<double>(settings.K1))) {
            continue;
        }
        // One trip per pair of numbers: the lower score, then the lower indices.
        const auto same = std::find_if(best.begin(), best.end(), [&trip](const ChangeTrip& t) {
            return t.firstNumber == trip.firstNumber && t.secondNumber == trip.secondNumber;
        });
        const auto better = [](const ChangeTrip& p, const ChangeTrip& q) {
            if (p.score != q.score) {
                return p.score < q.score;
            }
            return p.firstRoute != q.firstRoute ? p.firstRoute < q.firstRoute
                                                : p.secondRoute < q.secondRoute;
        };
        if (same == best.end()) {
            best.push_back(trip);
        } else if (better(trip, *same)) {
            *same = trip;
        }
    }
    std::sort(best.begin(), best.end(), [](const ChangeTrip& p, const ChangeTrip& q) {
        if (p.score != q.score) {
            return p.score < q.score;
        }
        return p.firstRoute != q.firstRoute ? p.firstRoute < q.firstRoute
                                            : p.secondRoute < q.secondRoute;
    });
    table.count = std::min<int32_t>(static_cast<int32_t>(best.size()), kMaxChangeTrips);
    std::copy_n(best.begin(), table.count, table.trips.begin());
    return table;
}

std::string bitsOf(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::ostringstream out;
    out << std::hexfloat << value << "/" << std::hex << bits;
    return out.str();
}

std::string describe(const CapturePoint& p) {
    std::ostringstream out;
    out << "(" << bitsOf(p.x) << "," << bitsOf(p.y) << " walk " << bitsOf(p.walk) << " s"
        << p.segment << ":" << p.sample << ")";
    return out.str();
}

// The whole table as text, every double by its bits: equal texts are identical tables.
std::string describe(const ChangeTable& table) {
    std::ostringstream out;
    if (!table.complete) {
        out << "cut short\n";
    }
    for (int32_t k = 0; k < table.count; ++k) {
        const ChangeTrip& t = table.trips[k];
        out << t.firstRoute << "/" << t.firstNumber << " -> " << t.secondRoute << "/"
            << t.secondNumber << " " << describe(t.boarding) << describe(t.changeOff)
            << describe(t.changeOn) << describe(t.alighting) << " rides " << bitsOf(t.firstRide)
            << " " << bitsOf(t.secondRide) << " walk " << bitsOf(t.changeWalk) << " penalty "
            << bitsOf(t.penalty) << " time " << bitsOf(t.time) << " score " << bitsOf(t.score)
            << "\n";
    }
    return out.str();
}

std::string lines(const ChangeTable& table) {
    std::string text;
    for (int32_t k = 0; k < table.count; ++k) {
        text += std::to_string(table.trips[k].firstNumber) + " -> " +
                std::to_string(table.trips[k].secondNumber) + "\n";
    }
    return text;
}

// The search on both paths against the definition, bit for bit.
void expectTheDefinition(const RouteTable& routes, const SearchSettings& settings,
                         const TransferSettings& transfer, MapPoint start, MapPoint destination,
                         ChangeTable* found = nullptr) {
    const ChangeTable expected =
        bruteForceChangeTrips(routes, settings, transfer, start, destination);
    for (PlanningPath path : {PlanningPath::fast, PlanningPath::literal}) {
        SCOPED_TRACE(path == PlanningPath::fast ? "fast path" : "literal path");
        ChangeTable table;
        searchChangeTrips(routes, settings, transfer, table, start, destination, path, kNoHurry);
        ASSERT_EQ(describe(table), describe(expected));
    }
    if (found != nullptr) {
        *found = expected;
    }
}

TEST(ChangeSearch, BestChangeIsNotWhereTheRoutesComeClosest) {
    // Route 2 comes down to route 1 and touches it at (200, 0), then runs west along y = 30 and
    // south along x = 60 to the destination. Changing where they touch means riding route 2 the
    // long way round; getting off route 1 near x = 57 and walking 30 across saves that ride.
    //
    //   S                        2
    //   1======X=================*=========> route 1, y = 0
    //           \ change walk    |
    //            Y<==============+   route 2, y = 30
    //            |
    //            v  D
    auto routes = makeTable({
        {1, 0, {{0, 0}, {300, 0}}},
        {2, 0, {{200, -100}, {200, 0}, {200, 30}, {60, 30}, {60, 200}}},
    });
    const SearchSettings settings = settingsWith(300, 40, 7, 9);
    const TransferSettings transfer{10, 40, 40};
    const MapPoint start{0, 5};
    const MapPoint destination{65, 200};
    ChangeTable table;
    searchChangeTrips(*routes, settings, transfer, table, start, destination, PlanningPath::fast,
                      kNoHurry);
    ASSERT_EQ(table.count, 1);
    const ChangeTrip& trip = table.trips[0];
    EXPECT_EQ(trip.firstNumber, 1);
    EXPECT_EQ(trip.secondNumber, 2);
    EXPECT_EQ(trip.changeOn.x, 60.0);
    EXPECT_EQ(trip.changeOn.y, 30.0);
    EXPECT_GT(trip.changeOff.x, 50.0);
    EXPECT_LT(trip.changeOff.x, 60.0);
    EXPECT_GT(trip.changeWalk, 30.0);
    expectTheDefinition(*routes, settings, transfer, start, destination);
}

TEST(ChangeSearch, RulesOfThePairs) {
    struct Case {
        const char* name;
        std::vector<RouteShape> shapes;
        SearchSettings settings;
        TransferSettings transfer;
        MapPoint start;
        std::string lines;
    };
    const RouteShape east{1, 0, {{0, 0}, {200, 0}}};
    const RouteShape south{2, 0, {{200, 0}, {200, 200}}};
    const SearchSettings loose = settingsWith(1000, 40, 7, 9);
    const MapPoint corner{2, 3};
    const Case cases[] = {
        {"a plain change", {east, south}, loose, {10, 40, 40}, corner, "1 -> 2\n"},
        {"same number is one route",
         {east, {1, 0, {{200, 0}, {200, 200}}}},
         loose,
         {10, 40, 40},
         corner,
         ""},
        {"against the direction",
         {east, {2, 0, {{200, 200}, {200, 0}}}},
         loose,
         {10, 40, 40},
         corner,
         ""},
        {"skor 0 gives nothing",
         {east, south},
         settingsWith(1000, 40, 7, 0),
         {10, 40, 40},
         corner,
         ""},
        {"walks over K2 + walk",
         {east, south},
         settingsWith(1000, 5, 7, 9),
         {10, 0, 40},
         corner,
         ""},
        {"K1 too strict", {east, south}, settingsWith(1, 40, 7, 9), {10, 40, 40}, corner, ""},
        {"a one-point route", {east, {2, 0, {{200, 0}}}}, loose, {10, 40, 40}, corner, ""},
        // Boarding at (190, 0) leaves 10 pixels of route 1 to ride.
        {"the first ride under the minimum", {east, south}, loose, {10, 40, 40}, {190, 3}, ""},
        {"no minimum, the same first ride",
         {east, south},
         loose,
         {10, 40, 0},
         {190, 3},
         "1 -> 2\n"},
        {"a negative minimum counts as none",
         {east, south},
         loose,
         {10, 40, -50},
         {190, 3},
         "1 -> 2\n"},
        // Both directions of route 1 lead to route 2; only the better is listed.
        {"one line for the two directions of a route",
         {east, {1, 0, {{0, 10}, {200, 10}}}, south},
         loose,
         {10, 40, 40},
         corner,
         "1 -> 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto routes = std::make_unique<RouteTable>();
        for (const RouteShape& shape : c.shapes) {
            routes->records[routes->routeCount++] = makeRecord(shape);
        }
        const MapPoint destination{203, 198};
        ChangeTable table;
        searchChangeTrips(*routes, c.settings, c.transfer, table, c.start, destination,
                          PlanningPath::fast, kNoHurry);
        EXPECT_EQ(lines(table), c.lines);
        expectTheDefinition(*routes, c.settings, c.transfer, c.start, destination);
    }
}

TEST(ChangeSearch, NoChangeWhereOneRouteAloneWalksNoMore) {
    // Route 2 runs the whole way 10 pixels from the start and from the destination: 20 pixels
    // of walking, refused by a K2 of 15. Route 1 passes 20 pixels from the start and ends on
    // route 2; changing to it walks 30 pixels, more than route 2 alone.
    //
    //   S
    //   2==========================> y = 30    D
    //   1=============+  y = 0 ... and down to route 2
    auto routes = makeTable({
        {1, 0, {{0, 0}, {200, 0}, {200, 30}}},
        {2, 0, {{0, 30}, {400, 30}}},
    });
    const MapPoint destination{400, 40};
    struct Case {
        const char* name;
        MapPoint start;
        SearchSettings settings;
        std::string lines;
    };
    const Case cases[] = {
        {"route 2 alone walks less", {0, 20}, settingsWith(1000, 15, 7, 9), ""},
        // From (0, -5) route 1 walks 5 and route 2 alone 45: the change walks 15, less.
        {"the change walks less", {0, -5}, settingsWith(1000, 15, 7, 9), "1 -> 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeTable table;
        searchChangeTrips(*routes, c.settings, TransferSettings{10, 40, 40}, table, c.start,
                          destination, PlanningPath::fast, kNoHurry);
        EXPECT_EQ(lines(table), c.lines);
        expectTheDefinition(*routes, c.settings, TransferSettings{10, 40, 40}, c.start,
                            destination);
    }
}

TEST(ChangeSearch, ChangesThatTieAreDecidedByTheEarliestChangePoint) {
    // Both routes run east along y = 0 from x = 100 to x = 300, where route 2 turns north. Every
    // change on that street takes the same time in exact arithmetic; in doubles the times round
    // to two values an ulp apart, and a change at x = 100, the first point both routes share,
    // comes out an ulp above the least (at x = 101). It wins all the same.
    auto routes = makeTable({
        {1, 0, {{0, 0}, {400, 0}}},
        {2, 0, {{100, 0}, {300, 0}, {300, -200}}},
    });
    const SearchSettings settings = settingsWith(1000, 40, 7, 9);
    const TransferSettings transfer{20, 40, 40};
    ChangeTable table;
    ASSERT_NO_FATAL_FAILURE(
        expectTheDefinition(*routes, settings, transfer, {0, 5}, {305, -200}, &table));
    ASSERT_EQ(table.count, 1);
    EXPECT_EQ(table.trips[0].changeOff.x, 100.0);
    EXPECT_EQ(table.trips[0].changeOn.x, 100.0);
    EXPECT_EQ(table.trips[0].changeOn.sample, 0);
    EXPECT_EQ(table.trips[0].changeWalk, 0.0);
}

TEST(ChangeSearch, ASearchOutOfTimeIsCutShort) {
    auto routes = makeCrowdedRoutes(20);
    const SearchSettings settings = settingsWith(300, 40, 7, 9);
    ChangeTable table;
    table.count = 3;
    searchChangeTrips(*routes, settings, TransferSettings{}, table, {150, 995}, {600, 975},
                      PlanningPath::fast, std::chrono::nanoseconds(0));
    EXPECT_FALSE(table.complete);
    EXPECT_EQ(table.count, 0);
    // The next search starts afresh, with time enough.
    searchChangeTrips(*routes, settings, TransferSettings{}, table, {150, 995}, {600, 975},
                      PlanningPath::fast, kNoHurry);
    EXPECT_TRUE(table.complete);
    EXPECT_GT(table.count, 0);
}

// Small random tables: many routes near each other over a small map, so that many pairs give
// trips, ties are common (shared points, repeated segments) and more than ten trips compete.
std::unique_ptr<RouteTable> randomTable(std::mt19937_64& engine) {
    const auto uniform = [&engine](int32_t low, int32_t high) {
        return low + static_cast<int32_t>(engine() % static_cast<uint64_t>(high - low + 1));
    };
    auto table = std::make_unique<RouteTable>();
    const int32_t routeCount = uniform(2, 9);
    const int32_t size = uniform(15, 60);
    std::vector<std::pair<int32_t, int32_t>> shared;  // points that several routes pass
    for (int32_t k = 0; k < 4; ++k) {
        shared.push_back({uniform(0, size), uniform(0, size)});
    }
    for (int32_t r = 0; r < routeCount; ++r) {
        RouteRecord& record = table->records[r];
        record.number = uniform(1, 6);
        record.kind = uniform(0, 1);
        record.pointCount = uniform(1, 5);
        for (int32_t k = 0; k < record.pointCount; ++k) {
            const bool reuse = uniform(0, 3) == 0;
            const auto point = reuse ? shared[static_cast<size_t>(uniform(0, 3))]
                                     : std::pair{uniform(0, size), uniform(0, size)};
            record.x[k] = point.first;
            record.y[k] = point.second;
        }
        // Now and then the very same route again under another number, or the one before.
        if (r > 0 && uniform(0, 5) == 0) {
            const int32_t number = record.number;
            record = table->records[r - 1];
            record.number = number;
        }
    }
    table->routeCount = routeCount;
    return table;
}

TEST(ChangeSearch, MatchesTheDefinitionOnRandomTables) {
    std::mt19937_64 engine(20261220);
    int32_t withTrips = 0;
    int32_t full = 0;
    for (int32_t round = 0; round < 1500; ++round) {
        auto routes = randomTable(engine);
        const auto coordinate = [&engine] { return static_cast<int32_t>(engine() % 61); };
        SearchSettings settings = settingsWith(static_cast<int32_t>(300 + engine() % 2000),
                                               static_cast<int32_t>(engine() % 60), 7,
                                               static_cast<int32_t>(1 + engine() % 12));
        const TransferSettings transfer{static_cast<int32_t>(engine() % 40) - 5,
                                        static_cast<int32_t>(engine() % 60),
                                        static_cast<int32_t>(engine() % 30) - 5};
        const MapPoint start{coordinate(), coordinate()};
        const MapPoint destination{coordinate(), coordinate()};
        SCOPED_TRACE("round " + std::to_string(round));
        ChangeTable expected;
        ASSERT_NO_FATAL_FAILURE(
            expectTheDefinition(*routes, settings, transfer, start, destination, &expected));
        withTrips += expected.count > 0 ? 1 : 0;
        full += expected.count == kMaxChangeTrips ? 1 : 0;
    }
    // The tables must exercise the search, not only agree on empty answers.
    EXPECT_GT(withTrips, 100);
    EXPECT_GT(full, 5);
}

// The crowded table on a short road (20 pixels between its points, so that the definition can
// be weighed), with queries from and to points beside the road, where every record is near.
TEST(ChangeSearch, MatchesTheDefinitionOnACrowdedStreet) {
    auto routes = makeCrowdedRoutes(20);
    struct Query {
        MapPoint start, destination;
    };
    const Query queries[] = {
        {{150, 995}, {600, 975}}, {{640, 1010}, {130, 990}}, {{300, 960}, {520, 1012}}};
    int32_t listed = 0;
    for (const SearchSettings& settings :
         {settingsWith(300, 40, 7, 9), settingsWith(1500, 400, 7, 9)}) {
        for (const Query& q : queries) {
            SCOPED_TRACE("from " + std::to_string(q.start.x) + "," + std::to_string(q.start.y));
            ChangeTable expected;
            ASSERT_NO_FATAL_FAILURE(expectTheDefinition(*routes, settings, TransferSettings{},
                                                        q.start, q.destination, &expected));
            listed += expected.count;
        }
    }
    EXPECT_GT(listed, 20);
}

// The demo city, on the query the README shows, one where a change used to ride its first
// route for a pixel and a few more.
TEST(ChangeSearch, MatchesTheDefinitionOnTheDemoCity) {
    const std::filesystem::path file = std::filesystem::path(KORVANE_DEMO_DIR) / "Bus.tx2";
    if (!std::filesystem::is_regular_file(file)) {
        GTEST_SKIP() << "the demo city has not been built";
    }
    auto routes = std::make_unique<RouteTable>();
    loadRouteTable(*routes, file);
    struct Query {
        MapPoint start, destination;
    };
    const Query queries[] = {{{200, 300}, {2000, 1500}},
                             {{1297, 31}, {985, 540}},
                             {{800, 1700}, {1900, 200}},
                             {{100, 900}, {2300, 900}}};
    const TransferSettings transfer;
    for (const SearchSettings& settings :
         {settingsWith(300, 40, 7, 9), settingsWith(1500, 400, 7, 9)}) {
        for (const Query& q : queries) {
            // The thresholds that let far more through only for the first two: the definition
            // takes seconds to weigh them.
            if (settings.K2 > 40 && &q - queries >= 2) {
                continue;
            }
            SCOPED_TRACE("from " + std::to_string(q.start.x) + "," + std::to_string(q.start.y));
            ChangeTable expected;
            ASSERT_NO_FATAL_FAILURE(expectTheDefinition(*routes, settings, transfer, q.start,
                                                        q.destination, &expected));
            for (int32_t k = 0; k < expected.count; ++k) {
                EXPECT_GE(expected.trips[k].firstRide, transfer.ride);
                EXPECT_GE(expected.trips[k].secondRide, transfer.ride);
            }
        }
    }
}

}  // namespace
