#include "planning/change_search.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <queue>
#include <vector>

namespace {

constexpr int32_t kSegments = kMaxRoutePoints - 1;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// euclidDistance's own formula, the same operations in the same order, so the same bits; here
// where the inner loop can keep it inline.
inline double straightDistance(double x1, double y1, double x2, double y2) {
    const double dy = y2 - y1;
    const double dx = x2 - x1;
    return std::sqrt(dy * dy + dx * dx);
}
// More than twice 4 sqrt 2: how much shorter than the straight lines between their ends two
// rides between samples can be (see ChangeSearch::push).
constexpr double kTruncationAllowance = 12.0;
// Ranges a search may split or weigh before it gives up. The demo city's queries need at most
// about 120,000 with thresholds ten times looser than the defaults, the largest random table a
// few thousand; a table where hundreds of routes run over the very same line, so that their
// pairs tie everywhere, would need billions and take minutes and gigabytes.
constexpr int64_t kExpansionBudget = 1'000'000;
// A range pair of one segment each with no more X, Y pairs than this is weighed in full.
constexpr int32_t kLeafPairs = 64;

// A sample of a route: sample `sample` of segment `segment`. Route order is the order of
// (segment, sample).
struct Place {
    int32_t segment = 0;
    int32_t sample = 0;
};

bool before(Place a, Place b) {
    return a.segment < b.segment || (a.segment == b.segment && a.sample < b.sample);
}
bool samePlace(Place a, Place b) {
    return a.segment == b.segment && a.sample == b.sample;
}

// A run of consecutive samples in route order, both ends included.
struct Range {
    Place first;
    Place last;
};

struct Box {
    int64_t left = 0, top = 0, right = 0, bottom = 0;
};

Box boxOf(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}
Box unite(const Box& a, const Box& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// No sample in one box is nearer to a sample in the other than this, bit for bit: the
// coordinate differences are whole numbers no smaller than the boxes' gaps, and a correctly
// rounded root keeps their order.
double boxDistance(const Box& a, const Box& b) {
    const int64_t dx = std::max({int64_t{0}, b.left - a.right, a.left - b.right});
    const int64_t dy = std::max({int64_t{0}, b.top - a.bottom, a.top - b.bottom});
    return straightDistance(0.0, 0.0, static_cast<double>(dx), static_cast<double>(dy));
}

// One route's points and the sampling of its segments, as nearestOnSegment samples them.
struct RouteGeometry {
    int32_t segmentCount = 0;  // segments 0 to pointCount - 2
    std::array<int64_t, kMaxRoutePoints> x{}, y{};
    std::array<double, kSegments> length{};    // straightDistance(P[s], P[s + 1])
    std::array<int64_t, kSegments> samples{};  // 2 * trunc(length) + 2
    Box box;                                   // of every point, so of every sample

    explicit RouteGeometry(const RouteRecord& record) {
        const int32_t points = std::clamp(record.pointCount, 0, kMaxRoutePoints);
        segmentCount = std::max(points - 1, 0);
        for (int32_t k = 0; k < points; ++k) {
            x[k] = record.x[k];
            y[k] = record.y[k];
        }
        box = ::boxOf(x[0], y[0], x[0], y[0]);
        for (int32_t k = 1; k < points; ++k) {
            box = unite(box, ::boxOf(x[k], y[k], x[k], y[k]));
        }
        for (int32_t s = 0; s < segmentCount; ++s) {
            length[s] = straightDistance(pointX(s), pointY(s), pointX(s + 1), pointY(s + 1));
            samples[s] = 2 * static_cast<int64_t>(length[s]) + 2;
        }
    }

    double pointX(int32_t k) const { return static_cast<double>(x[k]); }
    double pointY(int32_t k) const { return static_cast<double>(y[k]); }
    int32_t lastSample(int32_t s) const { return static_cast<int32_t>(samples[s] - 1); }

    int64_t sampleX(Place p) const {
        return x[p.segment] + (p.sample * (x[p.segment + 1] - x[p.segment])) / samples[p.segment];
    }
    int64_t sampleY(Place p) const {
        return y[p.segment] + (p.sample * (y[p.segment + 1] - y[p.segment])) / samples[p.segment];
    }

    // The samples of a segment run monotonically from P[s] toward P[s + 1] along each axis, so
    // a range's box is that of its end samples and the points between them.
    Box rangeBox(const Range& r) const {
        const int32_t s0 = r.first.segment;
        const int32_t s1 = r.last.segment;
        if (s0 == s1) {
            return ::boxOf(sampleX(r.first), sampleY(r.first), sampleX(r.last), sampleY(r.last));
        }
        Box b = ::boxOf(sampleX(r.first), sampleY(r.first), x[s0 + 1], y[s0 + 1]);
        for (int32_t k = s0 + 1; k < s1; ++k) {
            b = unite(b, ::boxOf(x[k], y[k], x[k + 1], y[k + 1]));
        }
        return unite(b, ::boxOf(x[s1], y[s1], sampleX(r.last), sampleY(r.last)));
    }

    int64_t sampleCount(const Range& r) const {
        if (r.first.segment == r.last.segment) {
            return r.last.sample - r.first.sample + 1;
        }
        int64_t n = samples[r.first.segment] - r.first.sample + r.last.sample + 1;
        for (int32_t s = r.first.segment + 1; s < r.last.segment; ++s) {
            n += samples[s];
        }
        return n;
    }
};

// The route boarded near the start, with the rides from its boarding capture B.
struct FirstLeg {
    int32_t route = 0;
    CapturePoint boarding;
    Range places;  // every X strictly after B
    // prefix[s]: the ride from B to P[s], added up in route order, for s after B's segment.
    std::array<double, kMaxRoutePoints> prefix{};

    // The ride B-X, added up as a direct trip's ride is; it grows along the route.
    double ride(const RouteGeometry& g, Place p) const {
        const double px = static_cast<double>(g.sampleX(p));
        const double py = static_cast<double>(g.sampleY(p));
        if (p.segment == boarding.segment) {
            return straightDistance(boarding.x, boarding.y, px, py);
        }
        return prefix[p.segment] +
               straightDistance(g.pointX(p.segment), g.pointY(p.segment), px, py);
    }
};

// The route that reaches the destination, with the rides to its alighting capture A.
struct SecondLeg {
    int32_t route = 0;
    CapturePoint alighting;
    Range places;  // every Y strictly before A
    // suffix[s]: about the ride from P[s + 1] to A, for s before A's segment. The exact ride
    // adds from Y on, so this serves only the bounds.
    std::array<double, kMaxRoutePoints> suffix{};

    double exactRide(const RouteGeometry& g, Place p) const {
        const double px = static_cast<double>(g.sampleX(p));
        const double py = static_cast<double>(g.sampleY(p));
        if (p.segment == alighting.segment) {
            return straightDistance(px, py, alighting.x, alighting.y);
        }
        double ride = straightDistance(px, py, g.pointX(p.segment + 1), g.pointY(p.segment + 1));
        for (int32_t j = p.segment + 1; j <= alighting.segment - 1; ++j) {
            ride = ride + g.length[j];
        }
        const int32_t last = alighting.segment;
        return ride + straightDistance(g.pointX(last), g.pointY(last), alighting.x, alighting.y);
    }
    double approximateRide(const RouteGeometry& g, Place p) const {
        const double px = static_cast<double>(g.sampleX(p));
        const double py = static_cast<double>(g.sampleY(p));
        if (p.segment == alighting.segment) {
            return straightDistance(px, py, alighting.x, alighting.y);
        }
        return straightDistance(px, py, g.pointX(p.segment + 1), g.pointY(p.segment + 1)) +
               suffix[p.segment];
    }
};

// The place after B, or none when B is the route's last sample.
bool placesAfter(const RouteGeometry& g, const CapturePoint& boarding, Range& places) {
    Place first{boarding.segment, boarding.sample + 1};
    if (first.sample > g.lastSample(first.segment)) {
        first = {first.segment + 1, 0};
    }
    if (first.segment >= g.segmentCount) {
        return false;
    }
    places = {first, {g.segmentCount - 1, g.lastSample(g.segmentCount - 1)}};
    return true;
}

bool placesBefore(const RouteGeometry& g, const CapturePoint& alighting, Range& places) {
    Place last{alighting.segment, alighting.sample - 1};
    if (last.sample < 0) {
        if (last.segment == 0) {
            return false;
        }
        last = {last.segment - 1, g.lastSample(last.segment - 1)};
    }
    places = {{0, 0}, last};
    return true;
}

// The trip's time, evaluated as the header states it.
double tripTime(double boardingWalk, double firstRide, double skor, double changeWalk,
                double penalty, double secondRide, double alightingWalk) {
    return boardingWalk + firstRide / skor + changeWalk + penalty + secondRide / skor +
           alightingWalk;
}

double walksOf(double boardingWalk, double changeWalk, double alightingWalk) {
    return boardingWalk + changeWalk + alightingWalk;
}

// How far a bound computed from the approximate ride (or a ride that rounding makes shrink by
// an ulp along the route) may lie above the true least time: far more than the rounding of a
// few dozen additions of these magnitudes.
double slack(double magnitude) {
    return 1e-9 * (1.0 + magnitude);
}

struct PairState {
    int32_t first = 0;   // index into the first legs
    int32_t second = 0;  // index into the second legs
    bool found = false;
    double time = kInfinity;
    Place x, y;
    double changeWalk = 0;
};

struct Item {
    double least = 0;  // no candidate of the item takes less time
    int32_t pair = 0;
    Range x, y;
};
struct LaterBound {
    bool operator()(const Item& a, const Item& b) const { return a.least > b.least; }
};

class ChangeSearch {
public:
    ChangeSearch(const RouteTable& routes, const SearchSettings& settings,
                 const TransferSettings& transfer, MapPoint start, MapPoint destination,
                 PlanningPath path)
        : m_routes(routes),
          m_skor(static_cast<double>(settings.skor)),
          m_penalty(static_cast<double>(transfer.penalty)),
          m_walkLimit(static_cast<double>(settings.K2) + static_cast<double>(transfer.walk)),
          m_k1(static_cast<double>(settings.K1)),
          m_directLength(manhattanDistance(static_cast<double>(start.x),
                                           static_cast<double>(start.y),
                                           static_cast<double>(destination.x),
                                           static_cast<double>(destination.y)) +
                         1.0) {
        const int32_t routeCount = std::clamp(routes.routeCount, 0, kMaxRoutes);
        m_geometry.reserve(static_cast<size_t>(routeCount));
        for (int32_t i = 0; i < routeCount; ++i) {
            m_geometry.emplace_back(routes.records[i]);
        }
        for (int32_t i = 0; i < routeCount; ++i) {
            addLegs(settings, i, start, destination, path);
        }
    }

    void run(ChangeTable& table) {
        seed();
        int32_t sinceThreshold = 0;
        while (!m_queue.empty()) {
            const Item item = m_queue.top();
            m_queue.pop();
            if (m_dirty && ++sinceThreshold >= 64) {
                updateThreshold();
                sinceThreshold = 0;
            }
            if (beyondThreshold(item.least)) {
                break;  // every item left is bounded as high
            }
            if (item.least > m_pairs[item.pair].time) {
                continue;
            }
            if (++m_expansions > kExpansionBudget) {
                table.count = 0;
                table.complete = false;
                return;
            }
            expand(item);
        }
        collect(table);
    }

private:
    void addLegs(const SearchSettings& settings, int32_t i, MapPoint start, MapPoint destination,
                 PlanningPath path) {
        const RouteGeometry& g = m_geometry[i];
        if (g.segmentCount == 0) {
            return;
        }
        // Every capture is a sample inside the route's box: a box out of walking reach cannot
        // give a leg, and on the fast path is not searched.
        const bool fast = path == PlanningPath::fast;
        if (!fast ||
            boxDistance(g.box, ::boxOf(start.x, start.y, start.x, start.y)) < m_walkLimit) {
            FirstLeg leg;
            leg.route = i;
            leg.boarding = findCapture(m_routes, settings, i, start.x, start.y, kBoarding, path);
            if (leg.boarding.walk < m_walkLimit && placesAfter(g, leg.boarding, leg.places)) {
                const int32_t s = leg.boarding.segment;
                if (s + 1 < g.segmentCount) {
                    leg.prefix[s + 1] = straightDistance(leg.boarding.x, leg.boarding.y,
                                                         g.pointX(s + 1), g.pointY(s + 1));
                    for (int32_t k = s + 2; k < g.segmentCount; ++k) {
                        leg.prefix[k] = leg.prefix[k - 1] + g.length[k - 1];
                    }
                }
                m_firstLegs.push_back(leg);
            }
        }
        if (!fast || boxDistance(g.box, ::boxOf(destination.x, destination.y, destination.x,
                                                destination.y)) < m_walkLimit) {
            SecondLeg leg;
            leg.route = i;
            leg.alighting =
                findCapture(m_routes, settings, i, destination.x, destination.y, kAlighting, path);
            if (leg.alighting.walk < m_walkLimit && placesBefore(g, leg.alighting, leg.places)) {
                const int32_t s = leg.alighting.segment;
                if (s >= 1) {
                    leg.suffix[s - 1] = straightDistance(g.pointX(s), g.pointY(s), leg.alighting.x,
                                                         leg.alighting.y);
                    for (int32_t k = s - 2; k >= 0; --k) {
                        leg.suffix[k] = g.length[k + 1] + leg.suffix[k + 1];
                    }
                }
                m_secondLegs.push_back(leg);
            }
        }
    }

    void seed() {
        for (size_t f = 0; f < m_firstLegs.size(); ++f) {
            const FirstLeg& first = m_firstLegs[f];
            for (size_t s = 0; s < m_secondLegs.size(); ++s) {
                const SecondLeg& second = m_secondLegs[s];
                if (first.route == second.route ||
                    m_routes.records[first.route].number == m_routes.records[second.route].number) {
                    continue;
                }
                PairState pair;
                pair.first = static_cast<int32_t>(f);
                pair.second = static_cast<int32_t>(s);
                m_pairs.push_back(pair);
                push(static_cast<int32_t>(m_pairs.size() - 1), first.places, second.places);
            }
        }
    }

    // Queues the item unless its bound already shows it cannot hold a winner.
    void push(int32_t pairIndex, const Range& x, const Range& y) {
        const PairState& pair = m_pairs[pairIndex];
        const FirstLeg& first = m_firstLegs[pair.first];
        const SecondLeg& second = m_secondLegs[pair.second];
        const RouteGeometry& ga = m_geometry[first.route];
        const RouteGeometry& gb = m_geometry[second.route];
        const double gap = boxDistance(ga.rangeBox(x), gb.rangeBox(y));
        // Exact: every candidate's walks are at least these, rounding included.
        if (!(walksOf(first.boarding.walk, gap, second.alighting.walk) < m_walkLimit)) {
            return;
        }
        // The first ride is least at the range's first X0, the second at its last Y1. Riding
        // on from X0 to X covers at least the straight line between them, less what the
        // samples' truncation takes off (each sample lies within sqrt 2 of the segment, so less
        // than 4 sqrt 2 in all), and so does riding from Y to Y1. With skor at least 1, the
        // triangle inequality then puts |X0 X| / skor + |X Y| + |Y Y1| / skor at no less than
        // (|X0 Y1| - 12) / skor, as well as at no less than the gap.
        const double firstRide = first.ride(ga, x.first);
        const double secondRide = second.approximateRide(gb, y.last);
        const double across = straightDistance(
            static_cast<double>(ga.sampleX(x.first)), static_cast<double>(ga.sampleY(x.first)),
            static_cast<double>(gb.sampleX(y.last)), static_cast<double>(gb.sampleY(y.last)));
        const double riddenAcross = std::max(across - kTruncationAllowance, 0.0) / m_skor;
        const double leastWalk = std::max(gap, riddenAcross);
        const double bound = tripTime(first.boarding.walk, firstRide, m_skor, leastWalk, m_penalty,
                                      secondRide, second.alighting.walk);
        const double magnitude = first.boarding.walk + firstRide / m_skor + leastWalk +
                                 std::fabs(m_penalty) + secondRide / m_skor + second.alighting.walk;
        const double least = bound - slack(magnitude);
        if (least > pair.time || beyondThreshold(least) || !shown(least)) {
            return;
        }
        m_queue.push({least, pairIndex, x, y});
    }

    bool shown(double time) const { return time / m_directLength * 1000.0 < m_k1; }

    // Compared as scores: two times can share a score, and then the route indices decide.
    bool beyondThreshold(double least) const { return least / m_directLength > m_thresholdScore; }

    void expand(const Item& item) {
        const PairState& pair = m_pairs[item.pair];
        const RouteGeometry& ga = m_geometry[m_firstLegs[pair.first].route];
        const RouteGeometry& gb = m_geometry[m_secondLegs[pair.second].route];
        const int32_t xSegments = item.x.last.segment - item.x.first.segment;
        const int32_t ySegments = item.y.last.segment - item.y.first.segment;
        const int64_t xCount = ga.sampleCount(item.x);
        const int64_t yCount = gb.sampleCount(item.y);
        if (xSegments == 0 && ySegments == 0 && xCount * yCount <= kLeafPairs) {
            evaluate(item);
            return;
        }
        const bool splitX = xSegments != ySegments ? xSegments > ySegments : xCount >= yCount;
        const Range& r = splitX ? item.x : item.y;
        const RouteGeometry& g = splitX ? ga : gb;
        Range low = r;
        Range high = r;
        if (r.first.segment != r.last.segment) {
            const int32_t middle = (r.first.segment + r.last.segment) / 2;
            low.last = {middle, g.lastSample(middle)};
            high.first = {middle + 1, 0};
        } else {
            const int32_t middle = (r.first.sample + r.last.sample) / 2;
            low.last = {r.first.segment, middle};
            high.first = {r.first.segment, middle + 1};
        }
        if (splitX) {
            push(item.pair, low, item.y);
            push(item.pair, high, item.y);
        } else {
            push(item.pair, item.x, low);
            push(item.pair, item.x, high);
        }
    }

    // Every X and Y of a small item, exactly as the definition weighs them.
    void evaluate(const Item& item) {
        PairState& pair = m_pairs[item.pair];
        const FirstLeg& first = m_firstLegs[pair.first];
        const SecondLeg& second = m_secondLegs[pair.second];
        const RouteGeometry& ga = m_geometry[first.route];
        const RouteGeometry& gb = m_geometry[second.route];
        assert(item.x.first.segment == item.x.last.segment);
        assert(item.y.first.segment == item.y.last.segment);
        // The leaf holds at most kLeafPairs pairs, so at most that many Y: their places and
        // exact rides are worked out once, not once for every X.
        std::array<double, kLeafPairs> yx{}, yy{}, secondRides{};
        const int32_t yCount = item.y.last.sample - item.y.first.sample + 1;
        assert(yCount >= 1 && yCount <= kLeafPairs);
        for (int32_t j = 0; j < yCount; ++j) {
            const Place y{item.y.first.segment, item.y.first.sample + j};
            yx[static_cast<size_t>(j)] = static_cast<double>(gb.sampleX(y));
            yy[static_cast<size_t>(j)] = static_cast<double>(gb.sampleY(y));
            secondRides[static_cast<size_t>(j)] = second.exactRide(gb, y);
        }
        for (Place x = item.x.first; x.sample <= item.x.last.sample; ++x.sample) {
            const double xx = static_cast<double>(ga.sampleX(x));
            const double xy = static_cast<double>(ga.sampleY(x));
            const double firstRide = first.ride(ga, x);
            for (int32_t j = 0; j < yCount; ++j) {
                const double changeWalk = straightDistance(xx, xy, yx[static_cast<size_t>(j)],
                                                           yy[static_cast<size_t>(j)]);
                if (!(walksOf(first.boarding.walk, changeWalk, second.alighting.walk) <
                      m_walkLimit)) {
                    continue;
                }
                const Place y{item.y.first.segment, item.y.first.sample + j};
                const double time =
                    tripTime(first.boarding.walk, firstRide, m_skor, changeWalk, m_penalty,
                             secondRides[static_cast<size_t>(j)], second.alighting.walk);
                const bool better =
                    !pair.found || time < pair.time ||
                    (time == pair.time &&
                     (before(x, pair.x) || (samePlace(x, pair.x) && before(y, pair.y))));
                if (better) {
                    pair.found = true;
                    pair.time = time;
                    pair.x = x;
                    pair.y = y;
                    pair.changeWalk = changeWalk;
                    m_dirty = m_dirty || shown(time);
                }
            }
        }
    }

    // The tenth least time among the pairs offered so far: no item above it can matter. Times
    // only fall, so a threshold computed earlier stays valid, only less tight.
    void updateThreshold() {
        m_dirty = false;
        std::vector<double> times;
        for (const PairState& pair : m_pairs) {
            if (pair.found && shown(pair.time)) {
                times.push_back(pair.time);
            }
        }
        if (times.size() < static_cast<size_t>(kMaxChangeTrips)) {
            return;
        }
        std::nth_element(times.begin(), times.begin() + (kMaxChangeTrips - 1), times.end());
        m_thresholdScore = times[kMaxChangeTrips - 1] / m_directLength;
    }

    void collect(ChangeTable& table) const {
        std::vector<ChangeTrip> trips;
        for (const PairState& pair : m_pairs) {
            if (!pair.found || !shown(pair.time)) {
                continue;
            }
            const FirstLeg& first = m_firstLegs[pair.first];
            const SecondLeg& second = m_secondLegs[pair.second];
            const RouteGeometry& ga = m_geometry[first.route];
            const RouteGeometry& gb = m_geometry[second.route];
            ChangeTrip trip;
            trip.firstRoute = first.route;
            trip.firstNumber = m_routes.records[first.route].number;
            trip.secondRoute = second.route;
            trip.secondNumber = m_routes.records[second.route].number;
            trip.boarding = first.boarding;
            trip.alighting = second.alighting;
            trip.changeOff = {static_cast<double>(ga.sampleX(pair.x)),
                              static_cast<double>(ga.sampleY(pair.x)), pair.changeWalk,
                              pair.x.sample, pair.x.segment};
            trip.changeOn = {static_cast<double>(gb.sampleX(pair.y)),
                             static_cast<double>(gb.sampleY(pair.y)), pair.changeWalk,
                             pair.y.sample, pair.y.segment};
            trip.firstRide = first.ride(ga, pair.x);
            trip.secondRide = second.exactRide(gb, pair.y);
            trip.changeWalk = pair.changeWalk;
            trip.penalty = m_penalty;
            trip.score = pair.time / m_directLength;
            trips.push_back(trip);
        }
        // The pairs were made in the order of first route, then second route; a stable sort by
        // score keeps that order among equal scores.
        std::stable_sort(trips.begin(), trips.end(), [](const ChangeTrip& a, const ChangeTrip& b) {
            return a.score < b.score;
        });
        table.count =
            static_cast<int32_t>(std::min(trips.size(), static_cast<size_t>(kMaxChangeTrips)));
        for (int32_t k = 0; k < table.count; ++k) {
            table.trips[k] = trips[k];
        }
    }

    const RouteTable& m_routes;
    const double m_skor;
    const double m_penalty;
    const double m_walkLimit;
    const double m_k1;
    const double m_directLength;
    std::vector<RouteGeometry> m_geometry;
    std::vector<FirstLeg> m_firstLegs;
    std::vector<SecondLeg> m_secondLegs;
    std::vector<PairState> m_pairs;
    std::priority_queue<Item, std::vector<Item>, LaterBound> m_queue;
    double m_thresholdScore = kInfinity;  // of the tenth best pair so far
    bool m_dirty = false;
    int64_t m_expansions = 0;
};

}  // namespace

void searchChangeTrips(const RouteTable& routes, const SearchSettings& settings,
                       const TransferSettings& transfer, ChangeTable& table, MapPoint start,
                       MapPoint destination, PlanningPath path) {
    table.count = 0;
    table.complete = true;
    if (settings.skor <= 0) {
        return;
    }
    ChangeSearch search(routes, settings, transfer, start, destination, path);
    search.run(table);
}

std::string changeLine(const ChangeTrip& trip) {
    return std::to_string(trip.firstNumber) + " \u2192 " + std::to_string(trip.secondNumber);
}

void showChangeTrips(const ChangeTable& table, Presenter& presenter, ChangeTripPresenter& drawer) {
    const int32_t count = std::clamp(table.count, 0, kMaxChangeTrips);
    for (int32_t k = 0; k < count; ++k) {
        const ChangeTrip& trip = table.trips[static_cast<size_t>(k)];
        drawer.drawChangeTrip(trip, false);
        presenter.addRouteLine(changeLine(trip));
    }
}
