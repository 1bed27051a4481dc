#include "planning/change_search.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <queue>
#include <vector>

#include "planning/capture.h"
#include "planning/fast_capture.h"
#include "planning/route_geometry.h"
#include "planning/trip_search.h"

namespace korvane::planning {

using routes::kMaxRoutePoints;
using routes::kMaxRoutes;
using routes::RouteRecord;
using routes::RouteTable;
using settings::SearchSettings;
using settings::TransferSettings;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Two times closer than this, relative to the smaller, tie: the earlier change wins.
constexpr double kTieTolerance = 1e-12;

// The greatest time that ties with best, for best of 0 or more (a time never is less).
double tieLimit(double best) {
    return best + best * kTieTolerance;
}

// How much shorter than the straight line between two of its samples the ride between them on
// one route can be, with room to spare. The ride runs through the route's own points, except at
// its first sample, which lies within 2 sqrt 2 of the line from where the ride on that segment
// is measured (a segment's first point or a capture) to where it goes; cutting that corner
// saves at most twice as much, less than 4 sqrt 2 (see ChangeSearch::push).
constexpr double kTruncationAllowance = 6.0;
// A range pair of one segment each with no more X, Y pairs than this is weighed in full.
constexpr int32_t kLeafPairs = 64;
// How many queue items a search works through between two looks at the clock.
constexpr int64_t kClockInterval = 256;

// A sample of a route: sample `sample` of segment `segment`. Route order is the order of
// (segment, sample).
struct Place {
    int32_t segment = 0;
    int32_t sample = 0;
};

bool before(Place a, Place b) {
    return a.segment < b.segment || (a.segment == b.segment && a.sample < b.sample);
}

// A run of consecutive samples in route order, both ends included.
struct Range {
    Place first;
    Place last;
};

bool singleSegment(const Range& r) {
    return r.first.segment == r.last.segment;
}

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
    return euclidDistance(0.0, 0.0, static_cast<double>(dx), static_cast<double>(dy));
}

// The sample at a place of a route, as nearestOnSegment places it.
int64_t sampleX(const RouteGeometry& g, Place p) {
    return g.sampleX(p.segment, p.sample);
}
int64_t sampleY(const RouteGeometry& g, Place p) {
    return g.sampleY(p.segment, p.sample);
}

// The samples of a segment run monotonically from P[s] toward P[s + 1] along each axis, so a
// range's box is that of its end samples and the points between them.
Box rangeBox(const RouteGeometry& g, const Range& r) {
    const int32_t s0 = r.first.segment;
    const int32_t s1 = r.last.segment;
    if (s0 == s1) {
        return boxOf(sampleX(g, r.first), sampleY(g, r.first), sampleX(g, r.last),
                     sampleY(g, r.last));
    }
    Box b = boxOf(sampleX(g, r.first), sampleY(g, r.first), g.wholeX[s0 + 1], g.wholeY[s0 + 1]);
    for (int32_t k = s0 + 1; k < s1; ++k) {
        b = unite(b, boxOf(g.wholeX[k], g.wholeY[k], g.wholeX[k + 1], g.wholeY[k + 1]));
    }
    return unite(b, boxOf(g.wholeX[s1], g.wholeY[s1], sampleX(g, r.last), sampleY(g, r.last)));
}

int64_t sampleCount(const RouteGeometry& g, const Range& r) {
    if (r.first.segment == r.last.segment) {
        return r.last.sample - r.first.sample + 1;
    }
    int64_t n = g.samples[r.first.segment] - r.first.sample + r.last.sample + 1;
    for (int32_t s = r.first.segment + 1; s < r.last.segment; ++s) {
        n += g.samples[s];
    }
    return n;
}

// A unit vector.
struct Direction {
    double x = 1;
    double y = 0;
};

// The direction of (dx, dy), or false for a null vector.
bool unitOf(double dx, double dy, Direction& unit) {
    const double norm = std::sqrt(dx * dx + dy * dy);
    if (!(norm > 0)) {
        return false;
    }
    unit = {dx / norm, dy / norm};
    return true;
}

// The direction of segment s, or any when it has none.
Direction segmentDirection(const RouteGeometry& g, int32_t s) {
    Direction unit;
    unitOf(g.pointX(s + 1) - g.pointX(s), g.pointY(s + 1) - g.pointY(s), unit);
    return unit;
}

// How much longer the straight line from a to b is than its projection on the unit vector u:
// never negative, and small when u is the direction of a segment that both lie near.
double shortfall(double ax, double ay, double bx, double by, Direction u) {
    return euclidDistance(ax, ay, bx, by) - ((bx - ax) * u.x + (by - ay) * u.y);
}

// The first place at or after `from` in route order at which a ride that never falls along the
// route reaches `least`, or false. The rides of both legs are monotone in route order, bit for
// bit: along a segment the samples move away from its first point along each axis, so the
// distance from the segment's first point (or from a capture on it) never falls, the correctly
// rounded root keeps that order, and adding the same earlier ride to it keeps it too; the last
// sample of a segment is no farther from its first point than the segment's length, which
// starts the next segment's rides.
template <class Ride>
bool firstPlaceReaching(const RouteGeometry& g, Place from, double least, const Ride& ride,
                        Place& found) {
    for (int32_t s = from.segment; s < g.segmentCount; ++s) {
        const int32_t low = s == from.segment ? from.sample : 0;
        if (low > g.lastSample(s) || ride(Place{s, g.lastSample(s)}) < least) {
            continue;
        }
        int32_t lo = low;
        int32_t hi = g.lastSample(s);  // ride(hi) reaches least
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (ride(Place{s, mid}) >= least) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        found = {s, lo};
        return true;
    }
    return false;
}

// The last place at or before `to` at which a ride that never grows along the route is still
// at least `least`, or false.
template <class Ride>
bool lastPlaceReaching(const RouteGeometry& g, Place to, double least, const Ride& ride,
                       Place& found) {
    for (int32_t s = to.segment; s >= 0; --s) {
        const int32_t high = s == to.segment ? to.sample : g.lastSample(s);
        if (high < 0 || ride(Place{s, 0}) < least) {
            continue;
        }
        int32_t lo = 0;  // ride(lo) reaches least
        int32_t hi = high;
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo + 1) / 2;
            if (ride(Place{s, mid}) >= least) {
                lo = mid;
            } else {
                hi = mid - 1;
            }
        }
        found = {s, lo};
        return true;
    }
    return false;
}

// The route boarded near the start, with the rides from its boarding capture B.
struct FirstLeg {
    int32_t group = 0;
    CapturePoint boarding;
    Range places;  // every X strictly after B whose ride reaches the minimum
    Box box;       // of places
    // prefix[s]: the ride from B to P[s] (addUpRide from P[b + 1], for B on segment b), for s
    // after B's segment: rideBetween with the sum up to X's segment kept.
    std::array<double, kMaxRoutePoints> prefix{};
    double key = 0;  // see ChangeSearch::emit

    // The ride B-X, rideBetween B and X as a direct trip's ride is; it grows along the route.
    double ride(const RouteGeometry& g, Place p) const {
        const double px = static_cast<double>(sampleX(g, p));
        const double py = static_cast<double>(sampleY(g, p));
        if (p.segment == boarding.segment) {
            return euclidDistance(boarding.x, boarding.y, px, py);
        }
        return prefix[p.segment] + euclidDistance(g.pointX(p.segment), g.pointY(p.segment), px, py);
    }
};

// The route that reaches the destination, with the rides to its alighting capture A.
struct SecondLeg {
    int32_t group = 0;
    CapturePoint alighting;
    Range places;  // every Y strictly before A whose ride reaches the minimum
    Box box;       // of places
    // suffix[s]: about the ride from P[s + 1] to A, for s before A's segment. The exact ride
    // adds from Y on, so this serves only the bounds.
    std::array<double, kMaxRoutePoints> suffix{};
    double key = 0;  // see ChangeSearch::emit

    double exactRide(const RouteGeometry& g, Place p) const {
        const double px = static_cast<double>(sampleX(g, p));
        const double py = static_cast<double>(sampleY(g, p));
        return rideBetween(*g.record, px, py, p.segment, alighting.x, alighting.y,
                           alighting.segment, [&g](int32_t k) { return g.length[k]; });
    }
    double approximateRide(const RouteGeometry& g, Place p) const {
        const double px = static_cast<double>(sampleX(g, p));
        const double py = static_cast<double>(sampleY(g, p));
        if (p.segment == alighting.segment) {
            return euclidDistance(px, py, alighting.x, alighting.y);
        }
        return euclidDistance(px, py, g.pointX(p.segment + 1), g.pointY(p.segment + 1)) +
               suffix[p.segment];
    }
};

// The trip's time, evaluated as the header states it.
double tripTime(double boardingWalk, double firstRide, double skor, double changeWalk,
                double penalty, double secondRide, double alightingWalk) {
    return boardingWalk + firstRide / skor + changeWalk + penalty + secondRide / skor +
           alightingWalk;
}

double walksOf(double boardingWalk, double changeWalk, double alightingWalk) {
    return boardingWalk + changeWalk + alightingWalk;
}

// How far a bound computed in doubles may lie above what it bounds in exact arithmetic: the
// rounding of at most a few dozen operations (each off by at most 2^-53 of a value no greater
// than magnitude, the sum of the absolute values that enter it), the approximate ride's
// other order of addition and unit vectors a few ulps off, with room to spare. It stays well
// below the tie tolerance, so that a bound can show a change to be within the tolerance of
// the least time (see ChangeSearch::settled).
double slack(double magnitude) {
    return 2e-14 * (1.0 + magnitude);
}

// Records with the very same points and the same direct trip: as first or second route they
// give the same legs and, with any other route, the same change, bit for bit.
struct RouteGroup {
    std::vector<int32_t> records;   // ascending
    double directWalk = kInfinity;  // walks of the direct trip of each of them, if any
    int32_t shape = 0;              // their points and captures
};

// The captures of a set of points, where they are within walking reach.
struct Captures {
    CapturePoint boarding;
    CapturePoint alighting;
    bool boardingSearched = false;
    bool alightingSearched = false;
};

// A change the search has weighed, for the choice among ties.
struct Change {
    Place x;
    Place y;
    double time = 0;
    double changeWalk = 0;
};

// One pair of routes (a first and a second group) that the pair's number pairs stand for:
// (first number, second number) with the least first record index and then second record
// index that give it.
struct NumberPair {
    int64_t key = 0;
    int32_t first = 0;
    int32_t second = 0;
};
// No more of a group pair's number pairs can be offered: ten lines at most, and each of its
// number pairs that another group pair offers first leaves room for one more.
constexpr int32_t kNumberPairsKept = 2 * kMaxChangeTrips;

struct PairState {
    int32_t first = 0;   // index into the first legs
    int32_t second = 0;  // index into the second legs
    double walkLimit = 0;
    int32_t numbersFrom = 0;  // its number pairs in ChangeSearch::m_numbers
    int32_t numberCount = 0;
    bool found = false;
    double best = kInfinity;  // least time found so far
    // The changes weighed within tieLimit(best) that no earlier change (X, then Y) ties or
    // beats: in route order, each quicker than the one before. The first of them is the
    // pair's change once best is the least time.
    std::vector<Change> contenders;
};

// A range pair to weigh, with a bound below the time of every X, Y in it. pair < 0 stands for
// the pairs not yet made, bounded by the next one's key.
struct Item {
    double least = 0;
    int32_t pair = 0;
    Range x;
    Range y;
};

struct LaterBound {
    bool operator()(const Item& a, const Item& b) const { return a.least > b.least; }
};

// The next pair of legs in the order of their keys: first leg firstOrder[f] with second leg
// secondOrder[s].
struct NextPair {
    double key = 0;
    int32_t f = 0;
    int32_t s = 0;
};

struct LaterKey {
    bool operator()(const NextPair& a, const NextPair& b) const { return a.key > b.key; }
};

// A number pair offered at most `upper` (a time that the pair's trip will not exceed).
struct Offer {
    double upper = 0;
    int64_t key = 0;
};

int64_t numberKey(int32_t first, int32_t second) {
    return (static_cast<int64_t>(first) << 32) |
           static_cast<int64_t>(static_cast<uint32_t>(second));
}

// Whether some sample of segment s may walk less than limit from q. Every sample lies less than
// sqrt 2 from its point on the segment (the coordinates are truncated toward the segment's
// start), so none does when the segment lies limit + 1.5 or more from q; the distance to the
// segment, computed in doubles, is off by far less than the margin.
bool withinReach(const RouteRecord& record, int32_t s, MapPoint q, double limit) {
    const double reach = limit + 1.5;
    if (!(reach > 0)) {
        return false;
    }
    // The segment's box first, in whole numbers: most segments of a city lie far away.
    const int64_t gx = std::max({int64_t{0}, int64_t{std::min(record.x[s], record.x[s + 1])} - q.x,
                                 int64_t{q.x} - std::max(record.x[s], record.x[s + 1])});
    const int64_t gy = std::max({int64_t{0}, int64_t{std::min(record.y[s], record.y[s + 1])} - q.y,
                                 int64_t{q.y} - std::max(record.y[s], record.y[s + 1])});
    if (static_cast<double>(gx * gx + gy * gy) >= reach * reach) {
        return false;
    }
    const double ax = static_cast<double>(record.x[s]);
    const double ay = static_cast<double>(record.y[s]);
    const double dx = static_cast<double>(record.x[s + 1]) - ax;
    const double dy = static_cast<double>(record.y[s + 1]) - ay;
    const double qx = static_cast<double>(q.x) - ax;
    const double qy = static_cast<double>(q.y) - ay;
    const double squared = dx * dx + dy * dy;
    const double t = squared > 0 ? std::clamp((qx * dx + qy * dy) / squared, 0.0, 1.0) : 0.0;
    const double ex = qx - t * dx;
    const double ey = qy - t * dy;
    return ex * ex + ey * ey < reach * reach;
}

// FNV-1a over a record's points: records are compared in full only when this agrees.
uint64_t pointsHash(const RouteRecord& record) {
    uint64_t h = 14695981039346656037ull;
    const auto mix = [&h](uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    const int32_t points = std::min(record.pointCount, kMaxRoutePoints);
    mix(static_cast<uint64_t>(points));
    for (int32_t k = 0; k < points; ++k) {
        mix(static_cast<uint64_t>(record.x[k]));
        mix(static_cast<uint64_t>(record.y[k]));
    }
    return h;
}

bool samePoints(const RouteRecord& a, const RouteRecord& b) {
    const int32_t points = std::min(a.pointCount, kMaxRoutePoints);
    return points == std::min(b.pointCount, kMaxRoutePoints) &&
           std::equal(a.x.begin(), a.x.begin() + points, b.x.begin()) &&
           std::equal(a.y.begin(), a.y.begin() + points, b.y.begin());
}

class ChangeSearch {
public:
    ChangeSearch(const RouteTable& routes, const SearchSettings& settings,
                 const TransferSettings& transfer, MapPoint start, MapPoint destination,
                 PlanningPath path, std::chrono::steady_clock::time_point deadline)
        : m_routes(routes),
          m_skor(static_cast<double>(settings.skor)),
          m_penalty(static_cast<double>(std::max(transfer.penalty, 0))),
          m_ride(static_cast<double>(std::max(transfer.ride, 0))),
          m_walkLimit(static_cast<double>(settings.K2) + static_cast<double>(transfer.walk)),
          m_k1(static_cast<double>(settings.K1)),
          m_directLength(manhattanDistance(static_cast<double>(start.x),
                                           static_cast<double>(start.y),
                                           static_cast<double>(destination.x),
                                           static_cast<double>(destination.y)) +
                         1.0),
          m_start(start),
          m_deadline(deadline) {
        const double dx = static_cast<double>(destination.x) - static_cast<double>(start.x);
        const double dy = static_cast<double>(destination.y) - static_cast<double>(start.y);
        unitOf(dx, dy, m_toward);
        makeGroups(settings, start, destination, path);
        for (size_t k = 0; k < m_groups.size(); ++k) {
            addLegs(static_cast<int32_t>(k));
        }
    }

    // False when the deadline came first.
    bool run(ChangeTable& table) {
        startPairs();
        // The clock is read at the first item too, so that a budget already spent stops the
        // search before it weighs anything.
        int64_t sinceClock = kClockInterval - 1;
        while (!m_queue.empty()) {
            const Item item = m_queue.top();
            if (item.least > m_pruneLimit) {
                break;  // every item left is bounded as high
            }
            m_queue.pop();
            m_frontier = item.least;
            if (++sinceClock >= kClockInterval) {
                sinceClock = 0;
                if (std::chrono::steady_clock::now() >= m_deadline) {
                    return false;
                }
            }
            if (item.pair < 0) {
                emit();
                continue;
            }
            const PairState& pair = m_pairs[static_cast<size_t>(item.pair)];
            if (item.least > tieLimit(pair.best) || settled(pair, item.x, item.y)) {
                continue;
            }
            expand(item);
        }
        collect(table);
        return true;
    }

private:
    // The records that can take part, in groups of the same points and direct trip, with the
    // captures of each set of points. On the fast path a record whose segments all lie out of
    // walking reach of both points gives no leg and is left out; a capture out of reach is not
    // searched either, and the record's direct trip then walks too far to bound a change.
    void makeGroups(const SearchSettings& settings, MapPoint start, MapPoint destination,
                    PlanningPath path) {
        const bool fast = path == PlanningPath::fast;
        const int32_t routeCount = std::clamp(m_routes.routeCount, 0, kMaxRoutes);
        struct Candidate {
            uint64_t hash;
            int32_t record;
            bool nearStart;
            bool nearDestination;
        };
        std::vector<Candidate> candidates;
        for (int32_t i = 0; i < routeCount; ++i) {
            const RouteRecord& record = m_routes.records[i];
            const int32_t points = std::min(record.pointCount, kMaxRoutePoints);
            if (points < 2) {
                continue;
            }
            bool nearStart = !fast;
            bool nearDestination = !fast;
            for (int32_t k = 1; k < points && !(nearStart && nearDestination); ++k) {
                nearStart = nearStart || withinReach(record, k - 1, start, m_walkLimit);
                nearDestination =
                    nearDestination || withinReach(record, k - 1, destination, m_walkLimit);
            }
            if (nearStart || nearDestination) {
                candidates.push_back({pointsHash(record), i, nearStart, nearDestination});
            }
        }
        // In the order of the hash and then of the index, so that the records of a group come
        // in ascending order.
        std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            return a.hash != b.hash ? a.hash < b.hash : a.record < b.record;
        });
        // Reserved, so that no record's geometry or leg is copied as the vectors grow.
        m_geometry.reserve(candidates.size());
        m_shapes.reserve(candidates.size());
        m_groups.reserve(candidates.size());
        m_groupOf.reserve(candidates.size());
        m_firstLegs.reserve(candidates.size());
        m_secondLegs.reserve(candidates.size());
        // Each set of points prepared for both captures at once, as the trip search prepares a
        // route.
        RouteQuery query(settings, path, start, destination);
        size_t runStart = 0;
        std::vector<int32_t> shapeOf(candidates.size());
        for (size_t k = 0; k < candidates.size(); ++k) {
            const Candidate& c = candidates[k];
            if (c.hash != candidates[runStart].hash) {
                runStart = k;
            }
            const RouteRecord& record = m_routes.records[c.record];
            int32_t shape = -1;
            for (size_t j = runStart; j < k && shape < 0; ++j) {
                const RouteRecord& other = m_routes.records[candidates[j].record];
                if (samePoints(record, other)) {
                    shape = shapeOf[j];
                }
            }
            if (shape < 0) {
                shape = static_cast<int32_t>(m_geometry.size());
                RouteGeometry& geometry = m_geometry.emplace_back();
                m_shapes.push_back(capturesOf(settings, query, c.record, c.nearStart,
                                              c.nearDestination, start, destination, path,
                                              geometry));
            }
            shapeOf[k] = shape;
            const Captures& captures = m_shapes[static_cast<size_t>(shape)];
            double directWalk = kInfinity;
            TripCandidate trip;
            if (captures.boardingSearched && captures.alightingSearched &&
                directTrip(m_routes, settings, c.record, start, destination, captures.boarding,
                           captures.alighting, path, trip)) {
                directWalk = trip.boarding.walk + trip.alighting.walk;
            }
            int32_t group = -1;
            for (size_t j = runStart; j < k && group < 0; ++j) {
                const RouteGroup& g = m_groups[static_cast<size_t>(m_groupOf[j])];
                if (shapeOf[j] == shape && g.shape == shape &&
                    std::bit_cast<uint64_t>(g.directWalk) == std::bit_cast<uint64_t>(directWalk)) {
                    group = m_groupOf[j];
                }
            }
            if (group < 0) {
                group = static_cast<int32_t>(m_groups.size());
                m_groups.push_back({{}, directWalk, shape});
            }
            m_groups[static_cast<size_t>(group)].records.push_back(c.record);
            m_groupOf.push_back(group);
        }
    }

    // Both captures of a record and its geometry: measured once, for the change places and, on
    // the fast path, for the two captures as the trip search prepares it.
    Captures capturesOf(const SearchSettings& settings, RouteQuery& query, int32_t i, bool boarding,
                        bool alighting, MapPoint start, MapPoint destination, PlanningPath path,
                        RouteGeometry& geometry) {
        Captures c;
        c.boardingSearched = boarding;
        c.alightingSearched = alighting;
        const RouteRecord& record = m_routes.records[i];
        const bool measured = query.prepare(record, geometry) == Prepared::measured;
        if (!measured) {
            // The query has no walk limit, so the route was not measured only because the fast
            // searches do not take it.
            layOutRoute(record, geometry);
            measureRoute(geometry);
        }
        measureSamples(geometry);
        if (measured) {
            if (boarding) {
                c.boarding = fastFindCapture(geometry, query.firstFloors(), settings, start.x,
                                             start.y, kBoarding);
            }
            if (alighting) {
                c.alighting = fastFindCapture(geometry, query.secondFloors(), settings,
                                              destination.x, destination.y, kAlighting);
            }
            return c;
        }
        if (boarding) {
            c.boarding = findCapture(m_routes, settings, i, start.x, start.y, kBoarding, path);
        }
        if (alighting) {
            c.alighting =
                findCapture(m_routes, settings, i, destination.x, destination.y, kAlighting, path);
        }
        return c;
    }

    void addLegs(int32_t group) {
        const RouteGroup& routeGroup = m_groups[static_cast<size_t>(group)];
        const RouteGeometry& g = m_geometry[static_cast<size_t>(routeGroup.shape)];
        const Captures& captures = m_shapes[static_cast<size_t>(routeGroup.shape)];
        if (captures.boardingSearched && captures.boarding.walk < m_walkLimit) {
            FirstLeg& leg = m_firstLegs.emplace_back();
            leg.group = group;
            leg.boarding = captures.boarding;
            if (!firstPlaces(g, leg)) {
                m_firstLegs.pop_back();
            }
        }
        if (captures.alightingSearched && captures.alighting.walk < m_walkLimit) {
            SecondLeg& leg = m_secondLegs.emplace_back();
            leg.group = group;
            leg.alighting = captures.alighting;
            if (!secondPlaces(g, leg)) {
                m_secondLegs.pop_back();
            }
        }
    }

    const RouteGeometry& geometryOf(int32_t group) const {
        return m_geometry[static_cast<size_t>(m_groups[static_cast<size_t>(group)].shape)];
    }

    // Where along the route toward the destination a point lies, from the start.
    double progress(double x, double y) const {
        return (x - static_cast<double>(m_start.x)) * m_toward.x +
               (y - static_cast<double>(m_start.y)) * m_toward.y;
    }

    // The places after B that ride at least the minimum, their box and the leg's key.
    bool firstPlaces(const RouteGeometry& g, FirstLeg& leg) const {
        const int32_t s = leg.boarding.segment;
        if (s + 1 < g.segmentCount) {
            addUpRide(
                euclidDistance(leg.boarding.x, leg.boarding.y, g.pointX(s + 1), g.pointY(s + 1)),
                s + 1, g.segmentCount - 1, [&g](int32_t k) { return g.length[k]; },
                leg.prefix.data());
        }
        Place first{s, leg.boarding.sample + 1};
        if (first.sample > g.lastSample(s)) {
            first = {s + 1, 0};
        }
        if (first.segment >= g.segmentCount ||
            !firstPlaceReaching(
                g, first, m_ride, [&](Place p) { return leg.ride(g, p); }, first)) {
            return false;
        }
        leg.places = {first, {g.segmentCount - 1, g.lastSample(g.segmentCount - 1)}};
        leg.box = rangeBox(g, leg.places);
        const double x0 = static_cast<double>(sampleX(g, first));
        const double y0 = static_cast<double>(sampleY(g, first));
        const double ride = leg.ride(g, first);
        const double fromB = -progress(leg.boarding.x, leg.boarding.y);
        const double fromX0 = ride - progress(x0, y0) - kTruncationAllowance;
        leg.key = leg.boarding.walk + std::max(fromB, fromX0) / m_skor -
                  slack(leg.boarding.walk + std::fabs(fromB) + std::fabs(fromX0) + 2 * ride);
        return true;
    }

    bool secondPlaces(const RouteGeometry& g, SecondLeg& leg) const {
        const int32_t s = leg.alighting.segment;
        if (s >= 1) {
            leg.suffix[s - 1] =
                euclidDistance(g.pointX(s), g.pointY(s), leg.alighting.x, leg.alighting.y);
            for (int32_t k = s - 2; k >= 0; --k) {
                leg.suffix[k] = g.length[k + 1] + leg.suffix[k + 1];
            }
        }
        Place last{s, leg.alighting.sample - 1};
        if (last.sample < 0) {
            if (s == 0) {
                return false;
            }
            last = {s - 1, g.lastSample(s - 1)};
        }
        if (!lastPlaceReaching(
                g, last, m_ride, [&](Place p) { return leg.exactRide(g, p); }, last)) {
            return false;
        }
        leg.places = {{0, 0}, last};
        leg.box = rangeBox(g, leg.places);
        const double x1 = static_cast<double>(sampleX(g, last));
        const double y1 = static_cast<double>(sampleY(g, last));
        const double ride = leg.exactRide(g, last);
        const double toA = progress(leg.alighting.x, leg.alighting.y);
        const double fromY1 = ride + progress(x1, y1) - kTruncationAllowance;
        leg.key = leg.alighting.walk + std::max(toA, fromY1) / m_skor -
                  slack(leg.alighting.walk + std::fabs(toA) + std::fabs(fromY1) + 2 * ride);
        return true;
    }

    // The pairs of legs are made lazily in the order of a bound that adds up from the two
    // legs: no trip of first leg F and second leg S is quicker than F.key + S.key + penalty.
    // With u the unit vector from start to destination and p(Z) = (Z - start) . u, riding from
    // B to X is no shorter than |BX| and walking X-Y costs at least |XY| / skor, so
    //   firstRide / skor + changeWalk + secondRide / skor >= |BA| / skor >= (p(A) - p(B)) / skor;
    // and riding from the first allowed X0 on (or to the last allowed Y1) falls short of the
    // straight line by at most the truncation allowance, which gives the other term of each
    // key. Most pairs of a table of hundreds of routes along one street are never made.
    void startPairs() {
        // A leg that walks too far with the least walk of any other leg gives no pair.
        double leastBoarding = kInfinity;
        for (const FirstLeg& leg : m_firstLegs) {
            leastBoarding = std::min(leastBoarding, leg.boarding.walk);
        }
        double leastAlighting = kInfinity;
        for (const SecondLeg& leg : m_secondLegs) {
            leastAlighting = std::min(leastAlighting, leg.alighting.walk);
        }
        for (size_t k = 0; k < m_firstLegs.size(); ++k) {
            const FirstLeg& leg = m_firstLegs[k];
            const double limit =
                std::min(m_walkLimit, m_groups[static_cast<size_t>(leg.group)].directWalk);
            if (walksOf(leg.boarding.walk, 0.0, leastAlighting) < limit) {
                m_firstOrder.push_back(static_cast<int32_t>(k));
            }
        }
        for (size_t k = 0; k < m_secondLegs.size(); ++k) {
            const SecondLeg& leg = m_secondLegs[k];
            const double limit =
                std::min(m_walkLimit, m_groups[static_cast<size_t>(leg.group)].directWalk);
            if (walksOf(leastBoarding, 0.0, leg.alighting.walk) < limit) {
                m_secondOrder.push_back(static_cast<int32_t>(k));
            }
        }
        std::sort(m_firstOrder.begin(), m_firstOrder.end(), [this](int32_t a, int32_t b) {
            return m_firstLegs[static_cast<size_t>(a)].key <
                   m_firstLegs[static_cast<size_t>(b)].key;
        });
        std::sort(m_secondOrder.begin(), m_secondOrder.end(), [this](int32_t a, int32_t b) {
            return m_secondLegs[static_cast<size_t>(a)].key <
                   m_secondLegs[static_cast<size_t>(b)].key;
        });
        for (size_t f = 0; f < m_firstOrder.size(); ++f) {
            pushNextPair(static_cast<int32_t>(f), 0);
        }
        queueNextPairs();
    }

    // The walks of a trip of these legs are at least those of its boarding and alighting, and
    // must be below the walking limit and below those of each route's own direct trip.
    double pairWalkLimit(const FirstLeg& first, const SecondLeg& second) const {
        return std::min({m_walkLimit, m_groups[static_cast<size_t>(first.group)].directWalk,
                         m_groups[static_cast<size_t>(second.group)].directWalk});
    }
    bool walkable(const FirstLeg& first, const SecondLeg& second) const {
        // The change walk is never negative, and the walks round no lower for a longer one.
        return walksOf(first.boarding.walk, 0.0, second.alighting.walk) <
               pairWalkLimit(first, second);
    }

    // Queues first leg f's pair with the first second leg from position s on that it can walk
    // to, unless the keys already show that no such pair can hold a winner. Skipping costs a
    // comparison, not a turn through the queue: on a table of hundreds of routes along one
    // street most pairs are out of walking reach of the direct trips.
    void pushNextPair(int32_t f, int32_t s) {
        const FirstLeg& first =
            m_firstLegs[static_cast<size_t>(m_firstOrder[static_cast<size_t>(f)])];
        for (; static_cast<size_t>(s) < m_secondOrder.size(); ++s) {
            const SecondLeg& second =
                m_secondLegs[static_cast<size_t>(m_secondOrder[static_cast<size_t>(s)])];
            const double key = first.key + second.key;
            const double least = pairLeast(key);
            if (least > m_pruneLimit || !shown(least)) {
                return;
            }
            if (walkable(first, second)) {
                m_nextPairs.push({key, f, s});
                return;
            }
        }
    }

    double pairLeast(double key) const {
        return key + m_penalty - slack(std::fabs(key) + m_penalty);
    }

    void queueNextPairs() {
        if (m_nextPairs.empty()) {
            return;
        }
        const double least = pairLeast(m_nextPairs.top().key);
        if (least > m_pruneLimit || !shown(least)) {
            return;
        }
        m_queue.push({least, -1, {}, {}});
    }

    // Makes the next pair of legs and queues its whole range pair.
    void emit() {
        const NextPair next = m_nextPairs.top();
        m_nextPairs.pop();
        pushNextPair(next.f, next.s + 1);
        makePair(m_firstOrder[static_cast<size_t>(next.f)],
                 m_secondOrder[static_cast<size_t>(next.s)]);
        queueNextPairs();
    }

    void makePair(int32_t f, int32_t s) {
        const FirstLeg& first = m_firstLegs[static_cast<size_t>(f)];
        const SecondLeg& second = m_secondLegs[static_cast<size_t>(s)];
        const RouteGroup& a = m_groups[static_cast<size_t>(first.group)];
        const RouteGroup& b = m_groups[static_cast<size_t>(second.group)];
        const double walkLimit = pairWalkLimit(first, second);
        const int32_t numbersFrom = static_cast<int32_t>(m_numbers.size());
        for (const int32_t i : a.records) {
            for (const int32_t j : b.records) {
                if (static_cast<int32_t>(m_numbers.size()) - numbersFrom >= kNumberPairsKept) {
                    break;
                }
                const int32_t ni = m_routes.records[i].number;
                const int32_t nj = m_routes.records[j].number;
                if (i == j || ni == nj) {
                    continue;
                }
                const int64_t key = numberKey(ni, nj);
                const auto known =
                    std::find_if(m_numbers.begin() + numbersFrom, m_numbers.end(),
                                 [key](const NumberPair& n) { return n.key == key; });
                if (known == m_numbers.end()) {
                    m_numbers.push_back({key, i, j});
                }
            }
        }
        const int32_t numberCount = static_cast<int32_t>(m_numbers.size()) - numbersFrom;
        if (numberCount == 0) {
            return;
        }
        PairState pair;
        pair.first = f;
        pair.second = s;
        pair.walkLimit = walkLimit;
        pair.numbersFrom = numbersFrom;
        pair.numberCount = numberCount;
        m_pairs.push_back(std::move(pair));
        push(static_cast<int32_t>(m_pairs.size() - 1), first.places, second.places, m_frontier);
    }

    // Queues the item unless its bound already shows it cannot hold a winner.
    //
    // For X in the X range from X0 and Y in the Y range up to Y1, the time is
    //   boarding.walk + firstRide(X0) / skor + penalty + secondRide(Y1) / skor + alighting.walk
    //   + M,  M = (firstRide(X) - firstRide(X0)) / skor + |XY| + (secondRide(Y) - secondRide(Y1))
    //             / skor.
    // Both ride differences are at least 0 (the rides are monotone), so M >= gap, the boxes'
    // distance. And for unit vectors w and z, firstRide(X) - firstRide(X0) >= (X - X0) . w - e1
    // and secondRide(Y) - secondRide(Y1) >= (Y1 - Y) . z - e2: on one segment the ride from its
    // first point P (or B) grows by |PX| - |PX0| >= (X - X0) . w - e1 for w the segment's
    // direction and e1 = |PX0| - (X0 - P) . w, how far X0 lies off it as seen from P (and the
    // same toward the segment's end Q, or A, for Y1); over several, by |X0 X| less the
    // truncation allowance. (The direction from P to X0 would make e1 0, but a sample a pixel
    // from P points anywhere: the segment's direction costs a small e1 and keeps the bound.) With
    // |XY| >= -(X - Y) . z and skor >= 1 that gives
    //   M >= ((X - X0) . (w - z) + (Y1 - X0) . z - e1 - e2) / skor + (1 - 1 / skor) gap,
    // and the same with Y for X in the first term; both take their least at a corner of the
    // range's box. Along a street two routes share, w and z agree and the bound is the time
    // itself, so a pair of such routes is weighed only where it can still win.
    void push(int32_t pairIndex, const Range& x, const Range& y, double parentLeast) {
        const PairState& pair = m_pairs[static_cast<size_t>(pairIndex)];
        const FirstLeg& first = m_firstLegs[static_cast<size_t>(pair.first)];
        const SecondLeg& second = m_secondLegs[static_cast<size_t>(pair.second)];
        const RouteGeometry& ga = geometryOf(first.group);
        const RouteGeometry& gb = geometryOf(second.group);
        const bool wholeX = x.first.segment == first.places.first.segment &&
                            x.first.sample == first.places.first.sample &&
                            x.last.segment == first.places.last.segment &&
                            x.last.sample == first.places.last.sample;
        const bool wholeY = y.first.segment == second.places.first.segment &&
                            y.first.sample == second.places.first.sample &&
                            y.last.segment == second.places.last.segment &&
                            y.last.sample == second.places.last.sample;
        const Box boxX = wholeX ? first.box : rangeBox(ga, x);
        const Box boxY = wholeY ? second.box : rangeBox(gb, y);
        const double gap = boxDistance(boxX, boxY);
        // Exact: every candidate's walks are at least these, rounding included.
        if (!(walksOf(first.boarding.walk, gap, second.alighting.walk) < pair.walkLimit) ||
            settled(pair, x, y)) {
            return;
        }
        const double x0 = static_cast<double>(sampleX(ga, x.first));
        const double y0 = static_cast<double>(sampleY(ga, x.first));
        const double x1 = static_cast<double>(sampleX(gb, y.last));
        const double y1 = static_cast<double>(sampleY(gb, y.last));
        const bool oneX = singleSegment(x);
        const bool oneY = singleSegment(y);
        Direction w;
        unitOf(x1 - x0, y1 - y0, w);
        Direction z = w;
        double allowance = 2 * kTruncationAllowance;
        if (oneX) {
            const int32_t s = x.first.segment;
            const bool onB = s == first.boarding.segment;
            const double px = onB ? first.boarding.x : ga.pointX(s);
            const double py = onB ? first.boarding.y : ga.pointY(s);
            w = segmentDirection(ga, s);
            z = w;
            allowance = shortfall(px, py, x0, y0, w);
        }
        if (oneY) {
            const int32_t s = y.last.segment;
            const bool onA = s == second.alighting.segment;
            const double qx = onA ? second.alighting.x : gb.pointX(s + 1);
            const double qy = onA ? second.alighting.y : gb.pointY(s + 1);
            z = segmentDirection(gb, s);
            if (!oneX) {
                w = z;
                allowance = kTruncationAllowance;
            }
            allowance += shortfall(x1, y1, qx, qy, z);
        } else if (oneX) {
            allowance += kTruncationAllowance;
        }
        // Corners relative to X0, so that the products stay as small as the ranges.
        const double vx = w.x - z.x;
        const double vy = w.y - z.y;
        const auto leastAtCorner = [&](const Box& b) {
            const double l = static_cast<double>(b.left) - x0;
            const double r = static_cast<double>(b.right) - x0;
            const double t = static_cast<double>(b.top) - y0;
            const double d = static_cast<double>(b.bottom) - y0;
            return std::min(l * vx, r * vx) + std::min(t * vy, d * vy);
        };
        const double along = (x1 - x0) * z.x + (y1 - y0) * z.y;
        const double turn = std::max(leastAtCorner(boxX), leastAtCorner(boxY));
        const double linear = turn + along - allowance;
        double projected = std::max(gap, linear / m_skor + (1.0 - 1.0 / m_skor) * gap);
        // A tighter form while walking costs more than the turn can save (|w - z| <= skor - 1):
        // for X at distance d from the Y range's box and P the point of that box nearest to X,
        // (X - X0) . (w - z) >= (P - X0) . (w - z) - d |w - z|, which the walk's share
        // (1 - 1 / skor) d more than pays for. P lies in the X range's box clamped into the Y
        // range's, so only the part of one range near the other counts; and the same for Y.
        const double bend = std::fabs(vx) + std::fabs(vy);
        if (bend <= m_skor - 1.0) {
            const auto clamped = [](const Box& from, const Box& into) {
                return Box{std::clamp(from.left, into.left, into.right),
                           std::clamp(from.top, into.top, into.bottom),
                           std::clamp(from.right, into.left, into.right),
                           std::clamp(from.bottom, into.top, into.bottom)};
            };
            const double near =
                std::max(leastAtCorner(clamped(boxX, boxY)), leastAtCorner(clamped(boxY, boxX)));
            const double tighter =
                (near + along - allowance) / m_skor + (1.0 - (1.0 + bend) / m_skor) * gap;
            projected = std::max(projected, tighter);
        }
        const double firstRide = first.ride(ga, x.first);
        const double secondRide = second.approximateRide(gb, y.last);
        const double span = std::fabs(x1 - x0) + std::fabs(y1 - y0) +
                            static_cast<double>(boxX.right - boxX.left + boxX.bottom - boxX.top +
                                                boxY.right - boxY.left + boxY.bottom - boxY.top);
        const double magnitude = first.boarding.walk + firstRide + projected + gap + span +
                                 std::fabs(linear) + m_penalty + secondRide + second.alighting.walk;
        const auto leastWith = [&](double middle, double more) {
            return tripTime(first.boarding.walk, firstRide, m_skor, middle, m_penalty, secondRide,
                            second.alighting.walk) -
                   slack(magnitude + more);
        };
        const auto beaten = [&](double least) {
            return least > tieLimit(pair.best) || least > m_pruneLimit || !shown(least);
        };
        // What bounds the whole range bounds each part of it too: the least never falls from an
        // item to the ones it is split into, so the queue hands them out in rising order.
        double least = std::max(leastWith(projected, 0.0), parentLeast);
        if (beaten(least)) {
            return;
        }
        if (!oneX || !oneY) {
            // Over several segments the straight lines cut the corners the routes turn; the
            // rides to the routes' own points do not.
            double viaFirst = 0;
            double viaSecond = 0;
            if (!cornerBounds(pair, x, y, boxX, boxY, firstRide, secondRide, viaFirst, viaSecond)) {
                return;  // no X and Y of the item are within walking reach of each other
            }
            const double cornered = std::max({projected, viaFirst, viaSecond});
            least = std::max(
                least,
                leastWith(cornered, m_skor * (std::fabs(viaFirst) + std::fabs(viaSecond)) +
                                        first.prefix[static_cast<size_t>(x.last.segment)] +
                                        second.suffix[static_cast<size_t>(y.first.segment)]));
            if (beaten(least)) {
                return;
            }
        }
        m_queue.push({least, pairIndex, x, y});
    }

    // Two more bounds below the middle term M of push, from the routes' points. For X on a
    // segment s after X0's, firstRide(X) - firstRide(X0) is the ride R from X0 to P[s] and then
    // |P[s] X|, and riding on the second route from Y to Y1 is no shorter than |Y Y1| less the
    // truncation allowance, so skor M >= R + |P[s] X| + |X Y1| - e >= R + |P[s] Y1| - e; for X on
    // X0's own segment, skor M >= |X0 Y1| - 2 e. Only segments with a sample within walking
    // reach of the Y range count. The same from the second route's points gives the other.
    // False when no segment of either range counts.
    bool cornerBounds(const PairState& pair, const Range& x, const Range& y, const Box& boxX,
                      const Box& boxY, double firstRide, double secondRide, double& viaFirst,
                      double& viaSecond) const {
        const FirstLeg& first = m_firstLegs[static_cast<size_t>(pair.first)];
        const SecondLeg& second = m_secondLegs[static_cast<size_t>(pair.second)];
        const RouteGeometry& ga = geometryOf(first.group);
        const RouteGeometry& gb = geometryOf(second.group);
        const auto reachable = [&](const Box& a, const Box& b) {
            return walksOf(first.boarding.walk, boxDistance(a, b), second.alighting.walk) <
                   pair.walkLimit;
        };
        const double x0 = static_cast<double>(sampleX(ga, x.first));
        const double y0 = static_cast<double>(sampleY(ga, x.first));
        const double x1 = static_cast<double>(sampleX(gb, y.last));
        const double y1 = static_cast<double>(sampleY(gb, y.last));
        const double across = euclidDistance(x0, y0, x1, y1) - 2 * kTruncationAllowance;
        double best = kInfinity;
        for (int32_t s = x.first.segment; s <= x.last.segment; ++s) {
            const int64_t fromX = s == x.first.segment ? sampleX(ga, x.first) : ga.wholeX[s];
            const int64_t fromY = s == x.first.segment ? sampleY(ga, x.first) : ga.wholeY[s];
            const int64_t toX = s == x.last.segment ? sampleX(ga, x.last) : ga.wholeX[s + 1];
            const int64_t toY = s == x.last.segment ? sampleY(ga, x.last) : ga.wholeY[s + 1];
            if (!reachable(planning::boxOf(fromX, fromY, toX, toY), boxY)) {
                continue;
            }
            const double value = s == x.first.segment
                                     ? across
                                     : (first.prefix[static_cast<size_t>(s)] - firstRide) +
                                           euclidDistance(ga.pointX(s), ga.pointY(s), x1, y1) -
                                           kTruncationAllowance;
            best = std::min(best, value);
        }
        if (best == kInfinity) {
            return false;
        }
        viaFirst = best / m_skor;
        best = kInfinity;
        for (int32_t t = y.first.segment; t <= y.last.segment; ++t) {
            const int64_t fromX = t == y.first.segment ? sampleX(gb, y.first) : gb.wholeX[t];
            const int64_t fromY = t == y.first.segment ? sampleY(gb, y.first) : gb.wholeY[t];
            const int64_t toX = t == y.last.segment ? sampleX(gb, y.last) : gb.wholeX[t + 1];
            const int64_t toY = t == y.last.segment ? sampleY(gb, y.last) : gb.wholeY[t + 1];
            if (!reachable(boxX, planning::boxOf(fromX, fromY, toX, toY))) {
                continue;
            }
            const double value = t == y.last.segment
                                     ? across
                                     : euclidDistance(x0, y0, gb.pointX(t + 1), gb.pointY(t + 1)) +
                                           (second.suffix[static_cast<size_t>(t)] - secondRide) -
                                           kTruncationAllowance;
            best = std::min(best, value);
        }
        if (best == kInfinity) {
            return false;
        }
        viaSecond = best / m_skor;
        return true;
    }

    bool shown(double time) const { return time / m_directLength * 1000.0 < m_k1; }

    // Whether a change already weighed is sure to be within the tie tolerance of the pair's
    // least time and comes before every X, Y of the range pair, which then cannot hold the
    // pair's change. Every X, Y not weighed yet lies in an item bounded no lower than the
    // frontier, the least of the item being worked on (the queue hands items out in rising
    // order), so the least time is at least the lower of best and the frontier. Along a street
    // two routes share, where changes tie at every sample, this is what stops the search at the
    // first of them instead of weighing them all.
    bool settled(const PairState& pair, const Range& x, const Range& y) const {
        const double sure = tieLimit(std::min(pair.best, m_frontier));
        for (const Change& c : pair.contenders) {
            if (c.time <= sure) {
                return before(c.x, x.first) ||
                       (c.x.segment == x.first.segment && c.x.sample == x.first.sample &&
                        before(c.y, y.first));
            }
        }
        return false;
    }

    void expand(const Item& item) {
        const PairState& pair = m_pairs[static_cast<size_t>(item.pair)];
        const RouteGeometry& ga = geometryOf(m_firstLegs[static_cast<size_t>(pair.first)].group);
        const RouteGeometry& gb = geometryOf(m_secondLegs[static_cast<size_t>(pair.second)].group);
        const int32_t xSegments = item.x.last.segment - item.x.first.segment;
        const int32_t ySegments = item.y.last.segment - item.y.first.segment;
        const int64_t xCount = sampleCount(ga, item.x);
        const int64_t yCount = sampleCount(gb, item.y);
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
            push(item.pair, low, item.y, item.least);
            push(item.pair, high, item.y, item.least);
        } else {
            push(item.pair, item.x, low, item.least);
            push(item.pair, item.x, high, item.least);
        }
    }

    // Every X and Y of a small item, exactly as the definition weighs them.
    void evaluate(const Item& item) {
        PairState& pair = m_pairs[static_cast<size_t>(item.pair)];
        const FirstLeg& first = m_firstLegs[static_cast<size_t>(pair.first)];
        const SecondLeg& second = m_secondLegs[static_cast<size_t>(pair.second)];
        const RouteGeometry& ga = geometryOf(first.group);
        const RouteGeometry& gb = geometryOf(second.group);
        assert(item.x.first.segment == item.x.last.segment);
        assert(item.y.first.segment == item.y.last.segment);
        // The leaf holds at most kLeafPairs pairs, so at most that many Y: their places and
        // exact rides are worked out once, not once for every X.
        std::array<double, kLeafPairs> yx{}, yy{}, secondRides{};
        const int32_t yCount = item.y.last.sample - item.y.first.sample + 1;
        assert(yCount >= 1 && yCount <= kLeafPairs);
        for (int32_t j = 0; j < yCount; ++j) {
            const Place y{item.y.first.segment, item.y.first.sample + j};
            yx[static_cast<size_t>(j)] = static_cast<double>(sampleX(gb, y));
            yy[static_cast<size_t>(j)] = static_cast<double>(sampleY(gb, y));
            secondRides[static_cast<size_t>(j)] = second.exactRide(gb, y);
        }
        const double previous = pair.best;
        for (Place x = item.x.first; x.sample <= item.x.last.sample; ++x.sample) {
            const double xx = static_cast<double>(sampleX(ga, x));
            const double xy = static_cast<double>(sampleY(ga, x));
            const double firstRide = first.ride(ga, x);
            for (int32_t j = 0; j < yCount; ++j) {
                const double changeWalk =
                    euclidDistance(xx, xy, yx[static_cast<size_t>(j)], yy[static_cast<size_t>(j)]);
                if (!(walksOf(first.boarding.walk, changeWalk, second.alighting.walk) <
                      pair.walkLimit)) {
                    continue;
                }
                const double time =
                    tripTime(first.boarding.walk, firstRide, m_skor, changeWalk, m_penalty,
                             secondRides[static_cast<size_t>(j)], second.alighting.walk);
                if (time > tieLimit(pair.best)) {
                    continue;
                }
                consider(pair,
                         {x, {item.y.first.segment, item.y.first.sample + j}, time, changeWalk});
            }
        }
        if (pair.best < previous) {
            offer(pair);
        }
    }

    // Keeps the change if it can still be the pair's: no earlier change is as quick.
    static void consider(PairState& pair, const Change& change) {
        std::vector<Change>& list = pair.contenders;
        if (change.time < pair.best) {
            pair.best = change.time;
            pair.found = true;
            // The list runs from the slowest to the quickest: the ones no longer tied go first.
            const double limit = tieLimit(pair.best);
            const auto kept = std::find_if(list.begin(), list.end(),
                                           [limit](const Change& c) { return c.time <= limit; });
            list.erase(list.begin(), kept);
        }
        const auto later = [](const Change& c, const Change& d) {
            return before(c.x, d.x) ||
                   (c.x.segment == d.x.segment && c.x.sample == d.x.sample && before(c.y, d.y));
        };
        auto at = std::lower_bound(list.begin(), list.end(), change, later);
        if (at != list.begin() && std::prev(at)->time <= change.time) {
            return;  // an earlier change is as quick
        }
        auto end = at;
        while (end != list.end() && end->time >= change.time) {
            ++end;
        }
        at = list.erase(at, end);
        list.insert(at, change);
    }

    // The pair's trip will take no longer than tieLimit(best): its number pairs are offered
    // at that, and the tenth best of all number pairs bounds what the search still weighs.
    void offer(const PairState& pair) {
        const double upper = tieLimit(pair.best);
        if (!shown(upper)) {
            return;
        }
        const int32_t count = std::min(pair.numberCount, kMaxChangeTrips);
        for (int32_t k = 0; k < count; ++k) {
            const int64_t key = m_numbers[static_cast<size_t>(pair.numbersFrom + k)].key;
            const auto known = std::find_if(m_offers.begin(), m_offers.end(),
                                            [key](const Offer& o) { return o.key == key; });
            if (known != m_offers.end()) {
                known->upper = std::min(known->upper, upper);
            } else if (m_offers.size() < static_cast<size_t>(kMaxChangeTrips)) {
                m_offers.push_back({upper, key});
            } else if (upper < m_offers.back().upper) {
                m_offers.back() = {upper, key};
            } else {
                continue;
            }
            std::sort(m_offers.begin(), m_offers.end(),
                      [](const Offer& a, const Offer& b) { return a.upper < b.upper; });
        }
        if (m_offers.size() == static_cast<size_t>(kMaxChangeTrips)) {
            // A pair whose least time ties with the tenth can still pass it by the indices, and
            // then its own choice among ties must be right: what lies within two tie margins
            // is still weighed.
            m_pruneLimit = tieLimit(tieLimit(m_offers.back().upper));
        }
    }

    void collect(ChangeTable& table) const {
        struct Candidate {
            double score;
            int32_t first;
            int32_t second;
            int64_t key;
            int32_t pair;
        };
        std::vector<Candidate> candidates;
        for (size_t p = 0; p < m_pairs.size(); ++p) {
            const PairState& pair = m_pairs[p];
            if (!pair.found) {
                continue;
            }
            const double time = chosen(pair).time;
            if (!shown(time)) {
                continue;
            }
            for (int32_t k = 0; k < pair.numberCount; ++k) {
                const NumberPair& n = m_numbers[static_cast<size_t>(pair.numbersFrom + k)];
                candidates.push_back(
                    {time / m_directLength, n.first, n.second, n.key, static_cast<int32_t>(p)});
            }
        }
        std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            if (a.score != b.score) {
                return a.score < b.score;
            }
            return a.first != b.first ? a.first < b.first : a.second < b.second;
        });
        std::vector<int64_t> taken;
        table.count = 0;
        for (const Candidate& c : candidates) {
            if (table.count == kMaxChangeTrips) {
                break;
            }
            if (std::find(taken.begin(), taken.end(), c.key) != taken.end()) {
                continue;
            }
            taken.push_back(c.key);
            table.trips[static_cast<size_t>(table.count)] = tripOf(c.pair, c.first, c.second);
            table.count = table.count + 1;
        }
    }

    // The pair's change: the earliest within tieLimit of its least time.
    static const Change& chosen(const PairState& pair) {
        const double limit = tieLimit(pair.best);
        const auto it = std::find_if(pair.contenders.begin(), pair.contenders.end(),
                                     [limit](const Change& c) { return c.time <= limit; });
        assert(it != pair.contenders.end());
        return *it;
    }

    ChangeTrip tripOf(int32_t pairIndex, int32_t firstRecord, int32_t secondRecord) const {
        const PairState& pair = m_pairs[static_cast<size_t>(pairIndex)];
        const Change& change = chosen(pair);
        const FirstLeg& first = m_firstLegs[static_cast<size_t>(pair.first)];
        const SecondLeg& second = m_secondLegs[static_cast<size_t>(pair.second)];
        const RouteGeometry& ga = geometryOf(first.group);
        const RouteGeometry& gb = geometryOf(second.group);
        ChangeTrip trip;
        trip.firstRoute = firstRecord;
        trip.firstNumber = m_routes.records[firstRecord].number;
        trip.secondRoute = secondRecord;
        trip.secondNumber = m_routes.records[secondRecord].number;
        trip.boarding = first.boarding;
        trip.alighting = second.alighting;
        trip.changeOff = {static_cast<double>(sampleX(ga, change.x)),
                          static_cast<double>(sampleY(ga, change.x)), change.changeWalk,
                          change.x.sample, change.x.segment};
        trip.changeOn = {static_cast<double>(sampleX(gb, change.y)),
                         static_cast<double>(sampleY(gb, change.y)), change.changeWalk,
                         change.y.sample, change.y.segment};
        trip.firstRide = first.ride(ga, change.x);
        trip.secondRide = second.exactRide(gb, change.y);
        trip.changeWalk = change.changeWalk;
        trip.penalty = m_penalty;
        trip.time = change.time;
        trip.score = change.time / m_directLength;
        return trip;
    }

    const RouteTable& m_routes;
    const double m_skor;
    const double m_penalty;
    const double m_ride;
    const double m_walkLimit;
    const double m_k1;
    const double m_directLength;
    const MapPoint m_start;
    const std::chrono::steady_clock::time_point m_deadline;
    Direction m_toward;
    std::vector<RouteGroup> m_groups;
    std::vector<int32_t> m_groupOf;         // of each record taking part, in hash order
    std::vector<RouteGeometry> m_geometry;  // of each set of points
    std::vector<Captures> m_shapes;         // of each set of points
    std::vector<FirstLeg> m_firstLegs;
    std::vector<SecondLeg> m_secondLegs;
    std::vector<int32_t> m_firstOrder;   // first legs by key
    std::vector<int32_t> m_secondOrder;  // second legs by key
    std::priority_queue<NextPair, std::vector<NextPair>, LaterKey> m_nextPairs;
    std::vector<PairState> m_pairs;
    std::vector<NumberPair> m_numbers;
    std::vector<Offer> m_offers;  // the ten best number pairs so far, quickest first
    double m_pruneLimit = kInfinity;
    double m_frontier = -kInfinity;  // the least of the item worked on
    std::priority_queue<Item, std::vector<Item>, LaterBound> m_queue;
};

}  // namespace

void searchChangeTrips(const RouteTable& routes, const SearchSettings& settings,
                       const TransferSettings& transfer, ChangeTable& table, MapPoint start,
                       MapPoint destination, PlanningPath path, std::chrono::nanoseconds budget) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    table.count = 0;
    table.complete = true;
    if (settings.skor <= 0) {
        return;
    }
    auto search = std::make_unique<ChangeSearch>(routes, settings, transfer, start, destination,
                                                 path, deadline);
    if (!search->run(table)) {
        table.count = 0;
        table.complete = false;
    }
}

std::string changeLine(const ChangeTrip& trip) {
    return std::to_string(trip.firstNumber) + " \u2192 " + std::to_string(trip.secondNumber);
}

void showChangeTrips(const ChangeTable& table, Presenter& presenter, ChangeTripPresenter& drawer) {
    const int32_t count = std::clamp(table.count, 0, kMaxChangeTrips);
    for (int32_t k = 0; k < count; ++k) {
        const ChangeTrip& trip = table.trips[static_cast<size_t>(k)];
        if (k == 0) {
            drawer.drawChangeTrip(trip, false);
        }
        presenter.addRouteLine(changeLine(trip));
    }
}

}  // namespace korvane::planning
