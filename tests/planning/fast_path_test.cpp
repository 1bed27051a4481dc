// The fast path against the literal one: on random small tables made to be awkward, on the demo
// city, on the largest table and on real cities, every candidate table and every presentation
// call must be the same, bit for bit. KORVANE_DIFFERENTIAL_SCALE multiplies the number of random
// queries (1 gives 20,000 trip and 10,000 zone queries; 50 gives a million trip queries).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/worst_case_routes.h"
#include "planning/candidate_table.h"
#include "planning/capture.h"
#include "planning/recording_presenter.h"
#include "planning/route_index.h"
#include "planning/route_queries.h"
#include "planning/trip_search.h"
#include "tests/planning/route_fixtures.h"

using namespace korvane::planning;
using namespace korvane::routes;
using namespace korvane::settings;

namespace {

// An unset variable gives 1. Text without a leading number makes atoll return 0, and zero and
// negative values fall back to 1 as well, so a mistyped setting still runs the normal number of
// queries instead of none.
int64_t scale() {
    const char* text = std::getenv("KORVANE_DIFFERENTIAL_SCALE");
    const int64_t value = text != nullptr ? std::atoll(text) : 1;
    return value > 0 ? value : 1;
}

// Stricter than ==: 0.0 and -0.0 count as different, while a NaN equals a NaN of the same bits.
// With == a NaN produced by both paths would be reported as a difference, and a lost sign of zero
// would be missed.
bool sameBits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

bool sameCapture(const CapturePoint& a, const CapturePoint& b) {
    return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.walk, b.walk) &&
           a.sample == b.sample && a.segment == b.segment;
}

bool sameSlot(const TripCandidate& a, const TripCandidate& b) {
    return a.routeIndex == b.routeIndex && a.routeNumber == b.routeNumber &&
           sameCapture(a.boarding, b.boarding) && sameCapture(a.alighting, b.alighting) &&
           sameBits(a.ride, b.ride) && sameBits(a.time, b.time) && sameBits(a.score, b.score);
}

// Two captures as a text when they differ, or an empty text.
std::string captureDifference(const char* name, const CapturePoint& a, const CapturePoint& b) {
    std::ostringstream out;
    // Seventeen significant digits are enough to tell any two unequal finite doubles apart, so a
    // difference in the last bit still shows in the message.
    out.precision(17);
    if (!sameCapture(a, b)) {
        out << name << ": fast (" << a.x << "," << a.y << ") walk " << a.walk << " sample "
            << a.sample << " segment " << a.segment << ", literal (" << b.x << "," << b.y
            << ") walk " << b.walk << " sample " << b.sample << " segment " << b.segment;
    }
    return out.str();
}

// Returns an empty text for equal tables, otherwise a description of the first difference found.
// The callers compare the result with "", so gtest prints this description when the paths
// disagree.
std::string tableDifference(const CandidateTable& fast, const CandidateTable& literal) {
    std::ostringstream out;
    out.precision(17);
    if (fast.count != literal.count || fast.shownCount != literal.shownCount) {
        out << "count " << fast.count << "/" << literal.count << ", shownCount " << fast.shownCount
            << "/" << literal.shownCount;
        return out.str();
    }
    // Goes through all kMaxRoutes slots, not just the first count of them. The tables are carried
    // from query to query, so what an earlier query left in an unused slot has to agree as well.
    for (int32_t k = 0; k < kMaxRoutes; ++k) {
        const TripCandidate& a = fast.slots[k];
        const TripCandidate& b = literal.slots[k];
        if (!sameSlot(a, b)) {
            // Stays empty when the captures agree and the slots differ only in route, number,
            // ride, time or score; the values printed below show those.
            const std::string difference = captureDifference("boarding", a.boarding, b.boarding) +
                                           captureDifference("alighting", a.alighting, b.alighting);
            out << "slot " << k << ": route " << a.routeIndex << "/" << b.routeIndex << " number "
                << a.routeNumber << "/" << b.routeNumber << " ride " << a.ride << "/" << b.ride
                << " time " << a.time << "/" << b.time << " score " << a.score << "/" << b.score
                << " " << difference;
            return out.str();
        }
    }
    return {};
}

// The calls with every capture drawn, so that a difference in what is drawn shows too.
std::string fullTranscript(const RecordingPresenter& presenter) {
    std::ostringstream out;
    out.precision(17);
    for (const PresenterCall& call : presenter.calls()) {
        out << static_cast<int>(call.kind) << " " << call.routeIndex << " " << call.text;
        if (call.kind == PresenterCall::Kind::drawTrip) {
            for (const CapturePoint* p : {&call.boarding, &call.alighting}) {
                // Coordinates and walk go in as the integer value of their bits, so comparing two
                // transcripts as text is as strict as sameBits.
                out << " " << std::bit_cast<uint64_t>(p->x) << " " << std::bit_cast<uint64_t>(p->y)
                    << " " << std::bit_cast<uint64_t>(p->walk) << " " << p->sample << " "
                    << p->segment;
            }
            out << " " << call.withWholeRoute;
        }
        out << "\n";
    }
    return out.str();
}

// The fast and the literal path side by side, each with its own candidate table that carries
// over from query to query as in the running program. The fast path runs twice, with the table's
// route index and without one (measuring each route itself): both must give the literal bits.
class SideBySide {
public:
    // The three tables are value-initialised alike, so the paths start from the same state. From
    // then on each table is touched by its own path only; sharing one would let a path overwrite
    // the result it is compared with.
    SideBySide()
        : m_indexed(std::make_unique<CandidateTable>()),
          m_measured(std::make_unique<CandidateTable>()),
          m_literal(std::make_unique<CandidateTable>()) {}

    // Runs one trip query through all three variants in two stages, search and then ranking. An
    // ASSERT only leaves this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to
    // stop as well; going on would carry tables that already differ into the next query.
    void trip(const RouteTable& routes, const RouteIndex& index, const SearchSettings& settings,
              MapPoint start, MapPoint destination) {
        SCOPED_TRACE(::testing::Message() << "trip " << start.x << " " << start.y << " "
                                          << destination.x << " " << destination.y);
        searchTrips(routes, index, settings, *m_indexed, start, destination, PlanningPath::fast);
        searchTrips(routes, settings, *m_measured, start, destination, PlanningPath::fast);
        searchTrips(routes, settings, *m_literal, start, destination, PlanningPath::literal);
        // Checked before the ranking runs, so that a fault in the search is reported as one and
        // not as a difference in the ranking.
        ASSERT_EQ(tableDifference(*m_indexed, *m_literal), "") << "after the search, indexed";
        ASSERT_EQ(tableDifference(*m_measured, *m_literal), "") << "after the search, measured";
        // New recorders for each query, so a transcript holds this query's calls only and a
        // mismatch belongs to the points in the trace.
        RecordingPresenter indexed;
        RecordingPresenter measured;
        RecordingPresenter literal;
        rankAndShowTrips(*m_indexed, settings, indexed, PlanningPath::fast);
        rankAndShowTrips(*m_measured, settings, measured, PlanningPath::fast);
        rankAndShowTrips(*m_literal, settings, literal, PlanningPath::literal);
        // The tables are compared a second time because equal presenter calls alone would not show
        // a difference that the ranking left in the slots for later queries to meet.
        ASSERT_EQ(tableDifference(*m_indexed, *m_literal), "") << "after the ranking, indexed";
        ASSERT_EQ(tableDifference(*m_measured, *m_literal), "") << "after the ranking, measured";
        ASSERT_EQ(fullTranscript(indexed), fullTranscript(literal));
        ASSERT_EQ(fullTranscript(measured), fullTranscript(literal));
    }

    // zoneQuery searches and presents in one call, so table and transcript can only be compared at
    // its end. It works on the same three tables as trip, so leftovers of trip queries reach zone
    // queries and the other way round.
    void zone(const RouteTable& routes, const RouteIndex& index, const SearchSettings& settings,
              MapPoint point) {
        SCOPED_TRACE(::testing::Message() << "zone " << point.x << " " << point.y);
        RecordingPresenter indexed;
        RecordingPresenter measured;
        RecordingPresenter literal;
        zoneQuery(routes, index, settings, *m_indexed, indexed, point, PlanningPath::fast);
        zoneQuery(routes, settings, *m_measured, measured, point, PlanningPath::fast);
        zoneQuery(routes, settings, *m_literal, literal, point, PlanningPath::literal);
        ASSERT_EQ(tableDifference(*m_indexed, *m_literal), "") << "indexed";
        ASSERT_EQ(tableDifference(*m_measured, *m_literal), "") << "measured";
        ASSERT_EQ(fullTranscript(indexed), fullTranscript(literal));
        ASSERT_EQ(fullTranscript(measured), fullTranscript(literal));
    }

private:
    std::unique_ptr<CandidateTable> m_indexed;
    std::unique_ptr<CandidateTable> m_measured;
    std::unique_ptr<CandidateTable> m_literal;
};

// Random tables of a few routes, each drawn in one of several awkward styles.
class TableMaker {
public:
    explicit TableMaker(uint64_t seed) : m_engine(seed) {}

    int32_t uniform(int32_t low, int32_t high) {  // low to high inclusive
        // The remainder is used instead of std::uniform_int_distribution, whose results differ
        // between standard libraries, while the engine's sequence is fixed by the standard. For
        // uniform(-6, 6) the remainder of 13 is 0 to 12, giving -6 to 6. high must not be below
        // low: with high one less than low this would divide by zero.
        return low + static_cast<int32_t>(m_engine() % static_cast<uint64_t>(high - low + 1));
    }

    enum class Style { tiny, small, axes, repeats, huge };

    std::unique_ptr<RouteTable> make(Style style) {
        auto table = std::make_unique<RouteTable>();
        // Between 1 and 10 routes, never none: point() draws a route from 0 to routeCount - 1 and
        // needs at least one.
        const int32_t routeCount = style == Style::huge ? uniform(1, 3) : uniform(1, 10);
        for (int32_t i = 0; i < routeCount; ++i) {
            RouteRecord& record = table->records[i];
            // About a third of the routes after the first take over the number of the route
            // before, which can chain into runs of three or more neighbours with one number. The
            // test for i > 0 comes first, so record -1 is never read.
            record.number =
                i > 0 && uniform(0, 2) == 0 ? table->records[i - 1].number : uniform(1, 400);
            record.kind = uniform(0, 4) == 0 ? 2 : uniform(0, 1);
            record.pointCount = pointCount(style);
            fillPoints(record, style);
        }
        table->routeCount = routeCount;
        // Sometimes the record after the last route holds what a reader stops on, or the table
        // is full, so that the number test looks at record 799's neighbour.
        if (uniform(0, 9) == 0) {
            // With at most 10 routes the record at routeCount still lies inside the table. Only
            // its number is set; routeCount does not include it.
            table->records[routeCount].number = table->records[routeCount - 1].number;
        }
        return table;
    }

    SearchSettings settings() {
        // The value 9 stands three times among nine entries, so a third of the settings use it,
        // while the rest spread over zero, negative and very large values.
        static constexpr int32_t kSkors[] = {0, 1, 9, 9, 9, 3, 65535, -2, -9};
        SearchSettings s;
        // Each of the three limits is drawn independently: five times in six from a wide positive
        // range, once in six from a narrow range that includes zero and negative values.
        s.K1 = uniform(0, 5) == 0 ? uniform(-10, 300) : uniform(200, 100000);
        s.K2 = uniform(0, 5) == 0 ? uniform(-10, 40) : uniform(20, 100000);
        s.K3 = uniform(0, 5) == 0 ? uniform(-5, 7) : uniform(1, 20000);
        s.skor = kSkors[uniform(0, std::size(kSkors) - 1)];
        return s;
    }

    MapPoint point(const RouteTable& table) {
        // One point in twenty ignores the routes altogether and may be negative or lie beyond
        // 65535, the largest coordinate fillPoints draws.
        if (uniform(0, 19) == 0) {
            return {uniform(-100, 70000), uniform(-100, 70000)};
        }
        // Near a random point of a random route, or at it exactly.
        const RouteRecord& record = table.records[uniform(0, table.routeCount - 1)];
        // Drawn over the whole array and not just up to pointCount, so the query may lie near a
        // stored point that is not part of the route. This relies on fillPoints filling every
        // entry.
        const int32_t k = uniform(0, kMaxRoutePoints - 1);
        // A quarter of the points have spread 0 and hit the stored point exactly. The rest are
        // split evenly between offsets of up to 6 and up to 300 in each direction.
        const int32_t spread = uniform(0, 3) == 0 ? 0 : (uniform(0, 1) == 0 ? 6 : 300);
        return {record.x[k] + uniform(-spread, spread), record.y[k] + uniform(-spread, spread)};
    }

private:
    // Three cases in ten are edge cases: no point or a single one, a full array, and a count
    // larger than the array. For huge tables the last two become 3 and 4 points, since each of
    // their long segments is costly for the literal path.
    int32_t pointCount(Style style) {
        switch (uniform(0, 9)) {
            case 0:
                return uniform(0, 1);
            case 1:
                return style == Style::huge ? 3 : kMaxRoutePoints;
            case 2:
                // The count claims 1 to 5 points more than the arrays hold, so both paths must
                // stop at kMaxRoutePoints by themselves. fillPoints does not use the count and
                // stays within the arrays.
                return style == Style::huge ? 4 : kMaxRoutePoints + uniform(1, 5);
            default:
                return style == Style::huge ? uniform(2, 4) : uniform(2, 12);
        }
    }

    void fillPoints(RouteRecord& record, Style style) {
        // x and y live outside the loop because axes and repeats build each point from the one
        // before; the other styles draw both anew.
        int32_t x = 0;
        int32_t y = 0;
        for (int32_t k = 0; k < kMaxRoutePoints; ++k) {
            switch (style) {
                case Style::tiny:  // a map of 9 x 9 pixels: ties everywhere
                    x = uniform(0, 8);
                    y = uniform(0, 8);
                    break;
                case Style::small:
                    x = uniform(0, 400);
                    y = uniform(0, 400);
                    break;
                case Style::axes:  // horizontal and vertical segments only
                    // Only one coordinate changes per step, which keeps each segment parallel to
                    // an axis. The first point draws x alone and leaves y at 0. Drawing the old
                    // value again gives a segment of length zero.
                    if (k == 0 || uniform(0, 1) == 0) {
                        x = uniform(0, 300);
                    } else {
                        y = uniform(0, 300);
                    }
                    break;
                case Style::repeats:  // repeated points: zero-length segments
                    // A third of the points after the first keep the previous position, so several
                    // zero-length segments can follow each other.
                    if (k == 0 || uniform(0, 2) != 0) {
                        x = uniform(0, 60);
                        y = uniform(0, 60);
                    }
                    break;
                case Style::huge:  // corners and edges of the largest map
                    // Half of the draws land on a grid of 0, 21845, 43690 or 65535, as 3 * 21845 =
                    // 65535; the other half fall anywhere in that range.
                    x = uniform(0, 1) == 0 ? uniform(0, 3) * 21845 : uniform(0, 65535);
                    y = uniform(0, 1) == 0 ? uniform(0, 3) * 21845 : uniform(0, 65535);
                    break;
            }
            record.x[k] = x;
            record.y[k] = y;
        }
    }

    // Tables, settings and points all draw from this one engine. Adding, removing or reordering a
    // draw therefore changes everything that follows it for the same seed.
    std::mt19937_64 m_engine;
};

// Four runs of a quarter each, on seeds of their own, so that they run side by side.
class FastPathOnRandomTables : public ::testing::TestWithParam<uint64_t> {};

TEST_P(FastPathOnRandomTables, MatchesTheLiteralPath) {
    using Style = TableMaker::Style;
    TableMaker maker(GetParam());
    // Each of the four seeds does this many trips, so 4 * 5000 gives 20,000 at scale 1.
    const int64_t trips = 5000 * scale();
    int64_t tripsDone = 0;
    int64_t zonesDone = 0;
    // The target is only checked between tables, so the last table is finished and the total can
    // overshoot. At scale 1, 40 tables make 39 * 50 + 2 = 1952 trips; two such rounds and 22 more
    // tables give 5004 trips and 2502 zones.
    for (int64_t t = 0; tripsDone < trips; ++t) {
        static constexpr Style kStyles[] = {Style::tiny, Style::small,   Style::axes,
                                            Style::tiny, Style::repeats, Style::small};
        // The largest segments cost the literal path 100,000 samples each: few of those.
        const bool huge = t % 40 == 39;
        const Style style = huge ? Style::huge : kStyles[t % std::size(kStyles)];
        const auto table = maker.make(style);
        SCOPED_TRACE(::testing::Message() << "table " << t);
        const RouteIndex index(*table);
        // New for every table, so candidates carry over between queries on one table but never
        // refer to routes of another.
        SideBySide paths;
        const int32_t queries = huge ? 2 : 50;
        for (int32_t q = 0; q < queries; ++q) {
            // Settings change with every query while the candidate tables stay, so leftovers found
            // under other limits are part of what is tested.
            const SearchSettings settings = maker.settings();
            ASSERT_NO_FATAL_FAILURE(
                paths.trip(*table, index, settings, maker.point(*table), maker.point(*table)));
            ++tripsDone;
            // Every second query is followed by a zone query: 25 on an ordinary table, one on a
            // huge one. Mixing the two kinds lets each start from what the other left behind.
            if (q % 2 == 0) {
                ASSERT_NO_FATAL_FAILURE(paths.zone(*table, index, settings, maker.point(*table)));
                ++zonesDone;
            }
        }
    }
    RecordProperty("trips", static_cast<int>(tripsDone));
    RecordProperty("zones", static_cast<int>(zonesDone));
}

// Every seed adds its own 5000 trips at scale 1, so changing the number of seeds changes the
// totals given at the top of the file.
INSTANTIATE_TEST_SUITE_P(Seeds, FastPathOnRandomTables, ::testing::Values(20241220, 1, 2, 3));

// The three capture searches directly, with limits and starts the trip search never passes.
TEST(FastPath, CaptureSearchesMatchForAnyLimitAndStart) {
    TableMaker maker(7);
    // 400 tables with 10 queries each and four comparisons a query, two capture modes and the two
    // bounded searches, make 16,000 comparisons. The searches return their result, so no candidate
    // table is involved.
    for (int32_t t = 0; t < 400; ++t) {
        const auto table =
            maker.make(t % 2 == 0 ? TableMaker::Style::tiny : TableMaker::Style::small);
        const SearchSettings settings = maker.settings();
        for (int32_t q = 0; q < 10; ++q) {
            const MapPoint p = maker.point(*table);
            const int32_t route = maker.uniform(0, table->routeCount - 1);
            CapturePoint bound;
            // Ranges from below zero to past the end of the point arrays, so the bounded searches
            // also meet segments that cannot exist. The other fields of bound keep their defaults.
            bound.segment = maker.uniform(-2, kMaxRoutePoints + 2);
            SCOPED_TRACE(::testing::Message() << "table " << t << " route " << route << " q " << p.x
                                              << "," << p.y << " bound " << bound.segment);
            for (const CaptureMode mode : {kBoarding, kAlighting}) {
                // EXPECT rather than ASSERT: these comparisons do not depend on each other, so one
                // failing still lets the others report.
                EXPECT_EQ(captureDifference("capture",
                                            findCapture(*table, settings, route, p.x, p.y, mode,
                                                        PlanningPath::fast),
                                            findCapture(*table, settings, route, p.x, p.y, mode,
                                                        PlanningPath::literal)),
                          "");
            }
            EXPECT_EQ(captureDifference("before",
                                        findBoardingBefore(*table, settings, route, p.x, p.y, bound,
                                                           PlanningPath::fast),
                                        findBoardingBefore(*table, settings, route, p.x, p.y, bound,
                                                           PlanningPath::literal)),
                      "");
            EXPECT_EQ(captureDifference("after",
                                        findAlightingAfter(*table, settings, route, p.x, p.y, bound,
                                                           PlanningPath::fast),
                                        findAlightingAfter(*table, settings, route, p.x, p.y, bound,
                                                           PlanningPath::literal)),
                      "");
        }
    }
}

// Query points spread over the part of the map a table's routes cover.
std::vector<MapPoint> spreadPoints(const RouteTable& table, int32_t count, uint64_t seed) {
    // Starting at 1 keeps both ranges usable for a table without points; the points then fall in
    // the square from 0 to 1.
    int32_t right = 1;
    int32_t bottom = 1;
    for (int32_t i = 0; i < table.routeCount; ++i) {
        // pointCount may exceed the array size, so the second test keeps the reads inside the
        // arrays.
        for (int32_t k = 0; k < table.records[i].pointCount && k < kMaxRoutePoints; ++k) {
            right = std::max(right, table.records[i].x[k]);
            bottom = std::max(bottom, table.records[i].y[k]);
        }
    }
    std::mt19937_64 engine(seed);
    std::vector<MapPoint> points;
    for (int32_t k = 0; k < count; ++k) {
        // The remainder of right + 1 makes the outermost coordinate itself reachable: with right =
        // 300 the result is 0 to 300.
        points.push_back({static_cast<int32_t>(engine() % static_cast<uint64_t>(right + 1)),
                          static_cast<int32_t>(engine() % static_cast<uint64_t>(bottom + 1))});
    }
    return points;
}

// Compares the paths on one fixed table. The seed 99 is fixed, so a table gets the same points in
// each run. A fatal failure ends this function but not the test that called it.
void compareOnTable(const RouteTable& table, int32_t trips, int32_t zones) {
    const RouteIndex index(table);
    SideBySide paths;
    // Two points for each trip, then one for each zone query. With 40 trips and 40 zones that is
    // 120 points: trips use 0 to 79 and zones 80 to 119.
    const std::vector<MapPoint> points = spreadPoints(table, 2 * trips + zones, 99);
    // The program's defaults, and thresholds that let many trips through to the ranking.
    const SearchSettings defaults;
    const SearchSettings wide = settingsWith(1500, 400, 30, 9);
    // Even queries use the defaults and odd ones the wide settings, both on the same candidate
    // tables, so each search begins with slots filled under the other settings.
    for (int32_t k = 0; k < trips; ++k) {
        ASSERT_NO_FATAL_FAILURE(paths.trip(table, index, k % 2 == 0 ? defaults : wide,
                                           points[2 * k], points[2 * k + 1]));
    }
    for (int32_t k = 0; k < zones; ++k) {
        ASSERT_NO_FATAL_FAILURE(
            paths.zone(table, index, k % 2 == 0 ? defaults : wide, points[2 * trips + k]));
    }
}

// Returns null when there is no such file, which callers treat as a reason to skip. Errors while
// loading an existing file are not turned into null here.
std::unique_ptr<RouteTable> loadIfThere(const std::filesystem::path& file) {
    if (!std::filesystem::is_regular_file(file)) {
        return nullptr;
    }
    auto table = std::make_unique<RouteTable>();
    loadRouteTable(*table, file);
    return table;
}

TEST(FastPath, MatchesTheLiteralPathOnTheDemoCity) {
    const auto table = loadIfThere(std::filesystem::path(KORVANE_DEMO_DIR) / "Bus.tx2");
    if (!table) {
        GTEST_SKIP() << "the demo city has not been built";
    }
    compareOnTable(*table, 40, 40);
}

TEST(FastPath, MatchesTheLiteralPathOnTheLargestTable) {
    // The temporary returned by makeWorstCaseRoutes lives until the end of this statement, so the
    // reference stays valid for the whole comparison.
    compareOnTable(*makeWorstCaseRoutes(), 4, 4);
}

// 800 routes along one street share its segments: the route index scans each of them once a
// query, for all the routes that run there.
TEST(FastPath, MatchesTheLiteralPathWhereRoutesShareTheirSegments) {
    compareOnTable(*makeCrowdedRoutes(), 4, 4);
}

TEST(FastPath, MatchesTheLiteralPathOnRealCities) {
    const std::filesystem::path folder =
        std::filesystem::path(KORVANE_SHARED_TESTDATA) / "realcity";
    // Counts the cities actually found. One missing city is passed over silently, and the test is
    // marked as skipped only when neither is there.
    int32_t cities = 0;
    for (const char* city : {"accra", "nairobi"}) {
        SCOPED_TRACE(city);
        const auto table = loadIfThere(folder / city / "Bus.tx2");
        if (table) {
            compareOnTable(*table, 10, 10);
            ++cities;
        }
    }
    if (cities == 0) {
        GTEST_SKIP() << "no real-city fixtures beside the project";
    }
}

}  // namespace
