#include "planning/change_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "planning/capture.h"
#include "route_fixtures.h"

namespace {

// The definition written out the slow way: every pair of routes, every X after the boarding
// capture and every Y before the alighting capture, each weighed in full.
ChangeTable bruteForceChangeTrips(const RouteTable& routes, const SearchSettings& settings,
                                  const TransferSettings& transfer, MapPoint start,
                                  MapPoint destination) {
    ChangeTable table;
    if (settings.skor <= 0) {
        return table;
    }
    const double skor = static_cast<double>(settings.skor);
    const double penalty = static_cast<double>(transfer.penalty);
    const double walkLimit = static_cast<double>(settings.K2) + static_cast<double>(transfer.walk);
    const double directLength =
        manhattanDistance(start.x, start.y, destination.x, destination.y) + 1.0;
    struct Sample {
        double x, y;
        int32_t segment, sample;
    };
    const auto samplesOf = [&](int32_t r) {
        const RouteRecord& record = routes.records[r];
        std::vector<Sample> samples;
        for (int32_t s = 0; s + 1 < record.pointCount; ++s) {
            const int64_t x1 = record.x[s], y1 = record.y[s];
            const int64_t x2 = record.x[s + 1], y2 = record.y[s + 1];
            const double length = euclidDistance(x1, y1, x2, y2);
            const int64_t count = 2 * static_cast<int64_t>(length) + 2;
            for (int64_t i = 0; i < count; ++i) {
                samples.push_back({static_cast<double>(x1 + (i * (x2 - x1)) / count),
                                   static_cast<double>(y1 + (i * (y2 - y1)) / count), s,
                                   static_cast<int32_t>(i)});
            }
        }
        return samples;
    };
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
    std::vector<std::vector<Sample>> samples;
    for (int32_t r = 0; r < routes.routeCount; ++r) {
        samples.push_back(samplesOf(r));
    }
    std::vector<ChangeTrip> trips;
    for (int32_t a = 0; a < routes.routeCount; ++a) {
        for (int32_t b = 0; b < routes.routeCount; ++b) {
            const RouteRecord& ra = routes.records[a];
            const RouteRecord& rb = routes.records[b];
            if (a == b || ra.number == rb.number || ra.pointCount < 2 || rb.pointCount < 2) {
                continue;
            }
            const CapturePoint boarding = findCapture(routes, settings, a, start.x, start.y,
                                                      kBoarding, PlanningPath::literal);
            const CapturePoint alighting =
                findCapture(routes, settings, b, destination.x, destination.y, kAlighting,
                            PlanningPath::literal);
            bool found = false;
            ChangeTrip best;
            double bestTime = 0;
            for (const Sample& x : samples[a]) {
                if (x.segment < boarding.segment ||
                    (x.segment == boarding.segment && x.sample <= boarding.sample)) {
                    continue;
                }
                for (const Sample& y : samples[b]) {
                    if (y.segment > alighting.segment ||
                        (y.segment == alighting.segment && y.sample >= alighting.sample)) {
                        continue;
                    }
                    const double walk = euclidDistance(x.x, x.y, y.x, y.y);
                    if (!(boarding.walk + walk + alighting.walk < walkLimit)) {
                        continue;
                    }
                    const double firstRide =
                        ride(a, boarding.x, boarding.y, boarding.segment, x.x, x.y, x.segment);
                    const double secondRide =
                        ride(b, y.x, y.y, y.segment, alighting.x, alighting.y, alighting.segment);
                    const double time = boarding.walk + firstRide / skor + walk + penalty +
                                        secondRide / skor + alighting.walk;
                    // Strictly less: the first X, then the first Y, keeps a tie.
                    if (!found || time < bestTime) {
                        found = true;
                        bestTime = time;
                        best = {a,
                                ra.number,
                                b,
                                rb.number,
                                boarding,
                                {x.x, x.y, walk, x.sample, x.segment},
                                {y.x, y.y, walk, y.sample, y.segment},
                                alighting,
                                firstRide,
                                secondRide,
                                walk,
                                penalty,
                                time / directLength};
                    }
                }
            }
            if (found && best.score * 1000.0 < static_cast<double>(settings.K1)) {
                trips.push_back(best);
            }
        }
    }
    std::stable_sort(trips.begin(), trips.end(),
                     [](const ChangeTrip& p, const ChangeTrip& q) { return p.score < q.score; });
    table.count = std::min<int32_t>(static_cast<int32_t>(trips.size()), kMaxChangeTrips);
    std::copy_n(trips.begin(), table.count, table.trips.begin());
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
    for (int32_t k = 0; k < table.count; ++k) {
        const ChangeTrip& t = table.trips[k];
        out << t.firstRoute << "/" << t.firstNumber << " -> " << t.secondRoute << "/"
            << t.secondNumber << " " << describe(t.boarding) << describe(t.changeOff)
            << describe(t.changeOn) << describe(t.alighting) << " rides " << bitsOf(t.firstRide)
            << " " << bitsOf(t.secondRide) << " walk " << bitsOf(t.changeWalk) << " penalty "
            << bitsOf(t.penalty) << " score " << bitsOf(t.score) << "\n";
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
    const TransferSettings transfer{10, 40};
    const MapPoint start{0, 5};
    const MapPoint destination{65, 200};
    ChangeTable table;
    searchChangeTrips(*routes, settings, transfer, table, start, destination);
    ASSERT_EQ(table.count, 1);
    const ChangeTrip& trip = table.trips[0];
    EXPECT_EQ(trip.firstNumber, 1);
    EXPECT_EQ(trip.secondNumber, 2);
    EXPECT_EQ(trip.changeOn.x, 60.0);
    EXPECT_EQ(trip.changeOn.y, 30.0);
    EXPECT_GT(trip.changeOff.x, 50.0);
    EXPECT_LT(trip.changeOff.x, 60.0);
    EXPECT_GT(trip.changeWalk, 30.0);
    EXPECT_EQ(describe(table),
              describe(bruteForceChangeTrips(*routes, settings, transfer, start, destination)));
}

TEST(ChangeSearch, RulesOfThePairs) {
    struct Case {
        const char* name;
        std::vector<RouteShape> shapes;
        SearchSettings settings;
        TransferSettings transfer;
        std::string lines;
    };
    const RouteShape east{1, 0, {{0, 0}, {200, 0}}};
    const RouteShape south{2, 0, {{200, 0}, {200, 200}}};
    const Case cases[] = {
        {"a plain change", {east, south}, settingsWith(1000, 40, 7, 9), {10, 40}, "1 -> 2\n"},
        {"same number is one route",
         {east, {1, 0, {{200, 0}, {200, 200}}}},
         settingsWith(1000, 40, 7, 9),
         {10, 40},
         ""},
        {"against the direction",
         {east, {2, 0, {{200, 200}, {200, 0}}}},
         settingsWith(1000, 40, 7, 9),
         {10, 40},
         ""},
        {"skor 0 gives nothing", {east, south}, settingsWith(1000, 40, 7, 0), {10, 40}, ""},
        {"walks over K2 + walk", {east, south}, settingsWith(1000, 5, 7, 9), {10, 0}, ""},
        {"K1 too strict", {east, south}, settingsWith(1, 40, 7, 9), {10, 40}, ""},
        {"a one-point route",
         {east, {2, 0, {{200, 0}}}},
         settingsWith(1000, 40, 7, 9),
         {10, 40},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto routes = std::make_unique<RouteTable>();
        for (const RouteShape& shape : c.shapes) {
            routes->records[routes->routeCount++] = makeRecord(shape);
        }
        const MapPoint start{2, 3};
        const MapPoint destination{203, 198};
        ChangeTable table;
        searchChangeTrips(*routes, c.settings, c.transfer, table, start, destination);
        EXPECT_EQ(lines(table), c.lines);
        EXPECT_EQ(describe(table), describe(bruteForceChangeTrips(*routes, c.settings, c.transfer,
                                                                  start, destination)));
    }
}

TEST(ChangeSearch, GivesUpWhereRoutesRunOverOneLineAndTieEverywhere) {
    // Routes back and forth over one long diagonal, all alike: every pair ties with every other
    // at every sample, so an exact answer would weigh billions of ranges.
    auto routes = std::make_unique<RouteTable>();
    for (int32_t i = 0; i < 60; ++i) {
        RouteRecord& record = routes->records[static_cast<size_t>(i)];
        record.number = i + 1;
        record.pointCount = kMaxRoutePoints;
        for (int32_t k = 0; k < kMaxRoutePoints; ++k) {
            record.x[static_cast<size_t>(k)] = k % 2 == 0 ? 0 : 20000;
            record.y[static_cast<size_t>(k)] = k % 2 == 0 ? 0 : 20000;
        }
    }
    routes->routeCount = 60;
    ChangeTable table;
    table.count = 3;
    searchChangeTrips(*routes, settingsWith(300, 40, 7, 9), TransferSettings{}, table, {1000, 1000},
                      {15000, 15000});
    EXPECT_FALSE(table.complete);
    EXPECT_EQ(table.count, 0);
    // The next search starts afresh.
    searchChangeTrips(*routes, settingsWith(300, 40, 7, 0), TransferSettings{}, table, {1000, 1000},
                      {15000, 15000});
    EXPECT_TRUE(table.complete);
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
    }
    table->routeCount = routeCount;
    return table;
}

TEST(ChangeSearch, MatchesTheBruteForceOnRandomTables) {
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
                                        static_cast<int32_t>(engine() % 60)};
        const MapPoint start{coordinate(), coordinate()};
        const MapPoint destination{coordinate(), coordinate()};
        SCOPED_TRACE("round " + std::to_string(round));
        const ChangeTable expected =
            bruteForceChangeTrips(*routes, settings, transfer, start, destination);
        for (PlanningPath path : {PlanningPath::fast, PlanningPath::literal}) {
            ChangeTable table;
            searchChangeTrips(*routes, settings, transfer, table, start, destination, path);
            ASSERT_EQ(describe(table), describe(expected));
        }
        withTrips += expected.count > 0 ? 1 : 0;
        full += expected.count == kMaxChangeTrips ? 1 : 0;
    }
    // The tables must exercise the search, not only agree on empty answers.
    EXPECT_GT(withTrips, 100);
    EXPECT_GT(full, 5);
}

}  // namespace
