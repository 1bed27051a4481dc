#include "planning/capture.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "planning/fast_capture.h"
#include "planning/segment_scan.h"

namespace {

// A record holds 30 points; a larger pointCount (which the reader never stores) must not lead
// the search past them.
int32_t usablePointCount(const RouteRecord& record) {
    return std::min(record.pointCount, kMaxRoutePoints);
}

double pointX(const RouteRecord& record, int32_t k) {
    return static_cast<double>(record.x[k]);
}
double pointY(const RouteRecord& record, int32_t k) {
    return static_cast<double>(record.y[k]);
}

// Whether a later segment's capture replaces the capture so far. The riding between the two
// counts 1/skor of walking (g); with skor 0 g is infinite or not-a-number, and the comparisons
// are written so that a not-a-number never lets a boarding candidate win and always lets an
// alighting candidate win.
bool candidateWins(const CapturePoint& current, const CapturePoint& candidate, double g,
                   CaptureMode mode) {
    if (mode == kBoarding) {
        return current.walk + g > candidate.walk;
    }
    return !(candidate.walk + g >= current.walk);
}

// The capture search from segment s as the sampling defines it: segment s's nearest sample first,
// then each segment i from s + 1 while i < end weighed against the capture so far, every sample
// of every segment visited. Positions are measured from P[s].
CapturePoint literalSearch(const RouteRecord& record, const SearchSettings& settings, int32_t qx,
                           int32_t qy, CaptureMode mode, int32_t s, int32_t end) {
    CapturePoint result =
        nearestOnSegment(record.x[s], record.y[s], record.x[s + 1], record.y[s + 1], qx, qy);
    result.segment = s;
    double bestPosition = euclidDistance(pointX(record, s), pointY(record, s), result.x, result.y);
    double ridden = 0;
    const double skor = static_cast<double>(settings.skor);
    for (int32_t i = s + 1; i < end; ++i) {
        ridden = ridden + euclidDistance(pointX(record, i - 1), pointY(record, i - 1),
                                         pointX(record, i), pointY(record, i));
        const CapturePoint candidate =
            nearestOnSegment(record.x[i], record.y[i], record.x[i + 1], record.y[i + 1], qx, qy);
        const double position =
            ridden + euclidDistance(pointX(record, i), pointY(record, i), candidate.x, candidate.y);
        const double g = (position - bestPosition) / skor;
        if (candidateWins(result, candidate, g, mode)) {
            result = candidate;
            result.segment = i;
            bestPosition = position;
        }
    }
    return result;
}

// The same search on a prepared route, visiting only the segments that can change its outcome.
//
// Each segment k's nearest sample has a walk of at least floor[k] and lies at a position between
// ridden[k] and ridden[k] + length[k] (its coordinates lie between those of P[k] and P[k + 1],
// and rounded roots keep that order). Every operation of a comparison is monotonic in each
// operand, skor being positive, so putting these bounds in place of a candidate's values bounds
// what the comparison computes for it, rounding included. Two rules follow:
//
// - A segment that loses against the capture held at its turn, whatever its candidate, is
//   skipped: the loop would leave everything as it was.
// - When segment m's candidate wins against the capture held at segment j's turn and against
//   every candidate that the segments j to m - 1 can hold (by their bounds, or by their own
//   candidate once it is known), the loop holds m's candidate after m's turn whatever those
//   segments did: they are skipped, and the loop goes on from m + 1.
//
// m is chosen as the segment with the least bound of the quantity the comparisons weigh, walk -
// position / skor when boarding and walk + position / skor when alighting; the segments before
// the j that m reaches are dealt with the same way, before m's turn. Only the outcome depends
// on the rules; the choice of m only decides how many segments are sampled.
class ScannedSearch {
    // Far above the relative rounding of the few operations that compute a weighed quantity.
    static constexpr double kKeyMargin = 1e-9;

public:
    ScannedSearch(const RouteSegments& route, const WalkFloors& floors,
                  const SearchSettings& settings, int32_t qx, int32_t qy, CaptureMode mode)
        : m_route(route),
          m_record(*route.record),
          m_floors(floors),
          m_skor(static_cast<double>(settings.skor)),
          m_perSkor(1.0 / m_skor),
          m_qx(qx),
          m_qy(qy),
          m_mode(mode),
          m_boarding(mode == kBoarding) {}

    CapturePoint run(int32_t s, int32_t end) {
        if (end <= s + 1) {
            // The search holds segment s's capture and weighs nothing after it. A segment past
            // the weighed ones joins points the route's preparation did not look at.
            if (s >= m_route.segmentCount) {
                CapturePoint capture = nearestOnSegment(
                    m_record.x[s], m_record.y[s], m_record.x[s + 1], m_record.y[s + 1], m_qx, m_qy);
                capture.segment = s;
                return capture;
            }
            return nearest(s).capture;
        }
        // From segment 0 the lengths add up as the route's own running sum does; from a later
        // segment they start again from 0.
        if (s == 0) {
            m_ridden = m_route.ridden;
        } else {
            m_ridden[s] = 0;
            for (int32_t k = s + 1; k < end; ++k) {
                m_ridden[k] = m_ridden[k - 1] + m_route.length[k - 1];
            }
        }
        for (int32_t k = s; k < end; ++k) {
            m_keyFloor[k] =
                m_boarding ? m_floors.segment[k] - (m_ridden[k] + m_route.length[k]) * m_perSkor
                           : m_floors.segment[k] + m_ridden[k] * m_perSkor;
        }
        // Segment s's capture is taken whatever it is: the loop starts holding nothing.
        return advance(s, end, Held{}).capture;
    }

private:
    // A segment's nearest sample with its position along the route.
    struct Held {
        CapturePoint capture;
        double position = 0;
        bool any = false;  // false before segment s's turn
    };

    Held nearest(int32_t k) {
        if (!m_known[k]) {
            Held& held = m_candidates[k];
            held.capture = scanNearestSample(m_record.x[k], m_record.y[k], m_record.x[k + 1],
                                             m_record.y[k + 1], m_qx, m_qy);
            held.capture.segment = k;
            held.position = m_ridden[k] + euclidDistance(pointX(m_record, k), pointY(m_record, k),
                                                         held.capture.x, held.capture.y);
            held.any = true;
            m_known[k] = true;
        }
        return m_candidates[k];
    }

    // The comparison of the loop: whether candidate replaces held.
    bool replaces(const Held& held, const Held& candidate) const {
        return !held.any || candidateWins(held.capture, candidate.capture,
                                          (candidate.position - held.position) / m_skor, m_mode);
    }

    // The loop from segment i's turn to segment stop's, holding held at i's turn.
    Held advance(int32_t i, int32_t stop, Held held) {
        while (i < stop) {
            if (held.any && cannotWin(i, held)) {
                ++i;
                continue;
            }
            const int32_t m = mostPromising(i, stop, held);
            const Held best = nearest(m);
            int32_t j = m;
            while (j > i && alwaysBeats(best, j - 1)) {
                --j;
            }
            held = advance(i, j, held);
            if (replaces(held, best)) {
                held = best;
            } else {
                // The segments j to m - 1 cannot beat m's candidate but may beat the capture
                // held; they take their turns one by one, and so does m.
                for (int32_t k = j; k <= m; ++k) {
                    if (!(held.any && cannotWin(k, held))) {
                        const Held candidate = nearest(k);
                        if (replaces(held, candidate)) {
                            held = candidate;
                        }
                    }
                }
            }
            i = m + 1;
        }
        return held;
    }

    // The segment with the least bound of the weighed quantity among those that may still beat
    // the capture held. Only a choice of order: products with 1 / skor serve as well as
    // quotients here.
    int32_t mostPromising(int32_t i, int32_t stop, const Held& held) const {
        const double heldKey =
            held.any ? held.capture.walk + (m_boarding ? -held.position : held.position) * m_perSkor
                     : INFINITY;
        int32_t m = i;
        double least = INFINITY;
        for (int32_t k = i; k < stop; ++k) {
            if (m_keyFloor[k] < least && m_keyFloor[k] < heldKey) {
                least = m_keyFloor[k];
                m = k;
            }
        }
        return m;
    }

    // Whether best wins against every candidate segment k can hold, its own once it is known:
    //   boarding:  k's walk + (best's position - k's position) / skor > best's walk
    //   alighting: best's walk + (best's position - k's position) / skor < k's walk
    bool alwaysBeats(const Held& best, int32_t k) {
        const double floor = m_floors.segment[k];
        const bool byBounds =
            m_boarding ? floor + (best.position - (m_ridden[k] + m_route.length[k])) / m_skor >
                             best.capture.walk
                       : best.capture.walk + (best.position - m_ridden[k]) / m_skor < floor;
        return byBounds || replaces(nearest(k), best);
    }

    // Whether every candidate segment i can hold loses against the capture held:
    //   boarding wins only if  held walk + g > candidate walk,  g <= (ridden + length - held) /
    //   skor alighting wins only if candidate walk + g < held walk,  g >= (ridden - held) / skor
    // Most segments are far from a tie: the weighed quantities, with products by 1 / skor, tell
    // them apart with a margin that covers every rounding of either computation many times over,
    // and only the rest take the quotients the loop itself takes.
    bool cannotWin(int32_t i, const Held& held) const {
        const double floor = m_floors.segment[i];
        const double reach = (m_boarding ? m_ridden[i] + m_route.length[i] : m_ridden[i]);
        const double heldKey =
            held.capture.walk + (m_boarding ? -held.position : held.position) * m_perSkor;
        const double margin = kKeyMargin * (floor + reach * m_perSkor + held.capture.walk +
                                            held.position * m_perSkor + 1.0);
        if (m_keyFloor[i] >= heldKey + margin) {
            return true;
        }
        if (m_keyFloor[i] < heldKey - margin) {
            return false;
        }
        if (m_boarding) {
            return held.capture.walk + (reach - held.position) / m_skor <= floor;
        }
        return floor + (reach - held.position) / m_skor >= held.capture.walk;
    }

    const RouteSegments& m_route;
    const RouteRecord& m_record;
    const WalkFloors& m_floors;
    double m_skor;
    double m_perSkor;
    int32_t m_qx, m_qy;
    CaptureMode m_mode;
    bool m_boarding;
    std::array<double, kMaxRoutePoints> m_ridden;    // route length from P[s] to P[k]
    std::array<double, kMaxRoutePoints> m_keyFloor;  // least weighed quantity, nearly
    std::array<Held, kMaxRoutePoints> m_candidates;  // segment k's, once m_known[k]
    std::array<bool, kMaxRoutePoints> m_known{};
};

// A little more than sqrt 2: how far a sample lies from its ideal point at most. The excess
// covers the rounding of the distances it is taken from.
constexpr double kSampleReach = 1.4142135623730951 + 1e-6;
// From a segment's walk floor to a walk its nearest sample is sure not to exceed: some sample
// lies within sqrt 2 + 1/2 of every point of the segment (they are at most half a pixel apart).
constexpr double kCeilingAboveFloor = 2 * kSampleReach + 0.5;

// A from that names no segment of the record is taken as the nearest one it has, so that the
// search never reads past the 30 points.
int32_t alightingStart(const CapturePoint& from) {
    return std::clamp(from.segment, 0, kMaxRoutePoints - 2);
}

// One capture search from segment s on either path: the fast one when it applies to the route
// and the point, else the literal one.
CapturePoint searchOnPath(const RouteRecord& record, const SearchSettings& settings, int32_t qx,
                          int32_t qy, CaptureMode mode, int32_t s, int32_t end, PlanningPath path) {
    if (path == PlanningPath::fast && fastPathApplies(settings, qx, qy)) {
        RouteSegments route;
        prepareRoute(record, route);
        if (route.scannable) {
            measureRoute(route);
            WalkFloors floors;
            computeWalkFloors(route, qx, qy, floors);
            return ScannedSearch(route, floors, settings, qx, qy, mode).run(s, end);
        }
    }
    return literalSearch(record, settings, qx, qy, mode, s, end);
}

}  // namespace

CapturePoint nearestOnSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t qx,
                              int32_t qy) {
    const double fqx = static_cast<double>(qx);
    const double fqy = static_cast<double>(qy);
    double best =
        manhattanDistance(static_cast<double>(x1), static_cast<double>(y1), fqx, fqy) + 2.0;
    const double length = euclidDistance(static_cast<double>(x1), static_cast<double>(y1),
                                         static_cast<double>(x2), static_cast<double>(y2));
    // 64-bit throughout: a segment across a large map has i * (x2 - x1) far beyond 32 bits.
    // C++ integer division truncates toward zero, which moves every sample toward (x1, y1).
    const int64_t count = 2 * static_cast<int64_t>(length) + 2;
    const int64_t dx = static_cast<int64_t>(x2) - x1;
    const int64_t dy = static_cast<int64_t>(y2) - y1;
    CapturePoint result;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t sx = x1 + (i * dx) / count;
        const int64_t sy = y1 + (i * dy) / count;
        const double fsx = static_cast<double>(sx);
        const double fsy = static_cast<double>(sy);
        const double w = euclidDistance(fsx, fsy, fqx, fqy);
        if (w < best) {
            best = w;
            result.x = fsx;
            result.y = fsy;
            result.walk = w;
            result.sample = static_cast<int32_t>(i);
        }
    }
    return result;
}

CapturePoint findCapture(const RouteTable& routes, const SearchSettings& settings,
                         int32_t routeIndex, int32_t qx, int32_t qy, CaptureMode mode,
                         PlanningPath path) {
    const RouteRecord& record = routes.records[routeIndex];
    const int32_t end = usablePointCount(record) - 1;
    return searchOnPath(record, settings, qx, qy, mode, 0, end, path);
}

CapturePoint findBoardingBefore(const RouteTable& routes, const SearchSettings& settings,
                                int32_t routeIndex, int32_t qx, int32_t qy,
                                const CapturePoint& limit, PlanningPath path) {
    const RouteRecord& record = routes.records[routeIndex];
    const int32_t end = std::min(usablePointCount(record) - 1, limit.segment);
    return searchOnPath(record, settings, qx, qy, kBoarding, 0, end, path);
}

CapturePoint findAlightingAfter(const RouteTable& routes, const SearchSettings& settings,
                                int32_t routeIndex, int32_t qx, int32_t qy,
                                const CapturePoint& from, PlanningPath path) {
    const RouteRecord& record = routes.records[routeIndex];
    const int32_t end = usablePointCount(record) - 1;
    return searchOnPath(record, settings, qx, qy, kAlighting, alightingStart(from), end, path);
}

void prepareRoute(const RouteRecord& record, RouteSegments& route) {
    route.record = &record;
    route.pointCount = usablePointCount(record);
    route.segmentCount = std::max(route.pointCount - 1, 1);
    // Every sample lies between the end points of its segment, so within the box of the points
    // that the weighed segments join (points 0 and 1 even when the record has fewer).
    route.left = route.right = record.x[0];
    route.top = route.bottom = record.y[0];
    for (int32_t k = 1; k <= route.segmentCount; ++k) {
        route.left = std::min(route.left, record.x[k]);
        route.right = std::max(route.right, record.x[k]);
        route.top = std::min(route.top, record.y[k]);
        route.bottom = std::max(route.bottom, record.y[k]);
    }
    route.scannable = withinScanRange(route.left) && withinScanRange(route.right) &&
                      withinScanRange(route.top) && withinScanRange(route.bottom);
}

// Whether every sample of the weighed segments lies at least distance from q along one axis at
// least: then every capture walks at least that far. No root, no sampling.
bool allSegmentsAtLeast(const RouteSegments& route, int32_t qx, int32_t qy, int64_t distance) {
    const RouteRecord& r = *route.record;
    for (int32_t s = 0; s < route.segmentCount; ++s) {
        const int64_t x = qx;
        const int64_t y = qy;
        const bool far = x + distance <= std::min(r.x[s], r.x[s + 1]) ||
                         x - distance >= std::max(r.x[s], r.x[s + 1]) ||
                         y + distance <= std::min(r.y[s], r.y[s + 1]) ||
                         y - distance >= std::max(r.y[s], r.y[s + 1]);
        if (!far) {
            return false;
        }
    }
    return true;
}

void measureRoute(RouteSegments& route) {
    const RouteRecord& r = *route.record;
    route.ridden[0] = 0;
    for (int32_t k = 0; k < route.segmentCount; ++k) {
        route.x[k] = pointX(r, k);
        route.y[k] = pointY(r, k);
        route.dx[k] = pointX(r, k + 1) - route.x[k];
        route.dy[k] = pointY(r, k + 1) - route.y[k];
        // The length exactly as euclidDistance takes it: squares and sums of whole numbers are
        // exact, and the root is correctly rounded.
        const double squared = route.dy[k] * route.dy[k] + route.dx[k] * route.dx[k];
        route.length[k] = std::sqrt(squared);
        route.inverseSquaredLength[k] = squared > 0 ? 1.0 / squared : 0.0;
        route.ridden[k + 1] = route.ridden[k] + route.length[k];
    }
}

double routeBoxFloor(const RouteSegments& route, int32_t qx, int32_t qy) {
    const auto outside = [](int64_t q, int64_t low, int64_t high) {
        return q < low ? low - q : (q > high ? q - high : int64_t{0});
    };
    const int64_t bx = outside(qx, route.left, route.right);
    const int64_t by = outside(qy, route.top, route.bottom);
    return std::sqrt(static_cast<double>(bx * bx + by * by));
}

namespace {

// The distance from (x, y) to segment k, as a walk floor: less the most a sample lies from its
// ideal point. Within the scan range every product here but two is exact, and the distance is
// off by less than 1e-8: far below the margin in kSampleReach.
inline double walkFloor(const RouteSegments& route, int32_t k, double x, double y) {
    const double ux = x - route.x[k];
    const double uy = y - route.y[k];
    const double along = (ux * route.dx[k] + uy * route.dy[k]) * route.inverseSquaredLength[k];
    const double t = std::min(std::max(along, 0.0), 1.0);
    const double ex = ux - t * route.dx[k];
    const double ey = uy - t * route.dy[k];
    return std::sqrt(ex * ex + ey * ey) - kSampleReach;
}

}  // namespace

void computeWalkFloors(const RouteSegments& route, int32_t qx, int32_t qy, WalkFloors& floors) {
    const double x = static_cast<double>(qx);
    const double y = static_cast<double>(qy);
    double least = INFINITY;
    for (int32_t k = 0; k < route.segmentCount; ++k) {
        floors.segment[k] = walkFloor(route, k, x, y);
        least = std::min(least, floors.segment[k]);
    }
    floors.least = least;
}

void computeWalkFloors(const RouteSegments& route, MapPoint first, MapPoint second,
                       WalkFloors& firstFloors, WalkFloors& secondFloors) {
    const double x1 = static_cast<double>(first.x);
    const double y1 = static_cast<double>(first.y);
    const double x2 = static_cast<double>(second.x);
    const double y2 = static_cast<double>(second.y);
    double least1 = INFINITY;
    double least2 = INFINITY;
    for (int32_t k = 0; k < route.segmentCount; ++k) {
        firstFloors.segment[k] = walkFloor(route, k, x1, y1);
        secondFloors.segment[k] = walkFloor(route, k, x2, y2);
        least1 = std::min(least1, firstFloors.segment[k]);
        least2 = std::min(least2, secondFloors.segment[k]);
    }
    firstFloors.least = least1;
    secondFloors.least = least2;
}

CaptureRange captureRange(const RouteSegments& route, const WalkFloors& floors,
                          const SearchSettings& settings, CaptureMode mode) {
    const bool boarding = mode == kBoarding;
    const double perSkor = 1.0 / static_cast<double>(settings.skor);
    const int32_t segments = route.segmentCount;
    // The weighed quantity of segment k's candidate lies in [low[k], high[k]]: its walk between
    // the floor and floor + kCeilingAboveFloor, its position between ridden[k] and ridden[k + 1]
    // (= ridden[k] + length[k]).
    std::array<double, kMaxSegments> low;
    double bestHigh = INFINITY;
    double highestFloor = 0;
    double near = 0;  // ridden[k] / skor, nearly
    for (int32_t k = 0; k < segments; ++k) {
        const double far = route.ridden[k + 1] * perSkor;
        const double floor = floors.segment[k];
        low[k] = boarding ? floor - far : floor + near;
        bestHigh = std::min(bestHigh, boarding ? floor - near : floor + far);
        highestFloor = std::max(highestFloor, floor);
        near = far;
    }
    // Far above the rounding of the comparisons over the route's turns, and of the products
    // here.
    const double limit =
        bestHigh + kCeilingAboveFloor + 1e-9 * (highestFloor + kCeilingAboveFloor + near + 1.0);
    CaptureRange range;
    range.first = segments;
    range.last = -1;
    range.leastWalk = INFINITY;
    // Selections rather than branches: which segments are in is as good as random.
    for (int32_t k = 0; k < segments; ++k) {
        const bool in = low[k] <= limit;
        range.first = in && k < range.first ? k : range.first;
        range.last = in ? k : range.last;
        range.leastWalk = in ? std::min(range.leastWalk, floors.segment[k]) : range.leastWalk;
    }
    return range;
}

bool fastPathApplies(const SearchSettings& settings, int32_t qx, int32_t qy) {
    return settings.skor > 0 && withinScanRange(qx) && withinScanRange(qy);
}

CapturePoint fastFindCapture(const RouteSegments& route, const WalkFloors& floors,
                             const SearchSettings& settings, int32_t qx, int32_t qy,
                             CaptureMode mode) {
    return ScannedSearch(route, floors, settings, qx, qy, mode).run(0, route.pointCount - 1);
}

CapturePoint fastFindBoardingBefore(const RouteSegments& route, const WalkFloors& floors,
                                    const SearchSettings& settings, int32_t qx, int32_t qy,
                                    const CapturePoint& limit) {
    return ScannedSearch(route, floors, settings, qx, qy, kBoarding)
        .run(0, std::min(route.pointCount - 1, limit.segment));
}

CapturePoint fastFindAlightingAfter(const RouteSegments& route, const WalkFloors& floors,
                                    const SearchSettings& settings, int32_t qx, int32_t qy,
                                    const CapturePoint& from) {
    return ScannedSearch(route, floors, settings, qx, qy, kAlighting)
        .run(alightingStart(from), route.pointCount - 1);
}
