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
                   int32_t mode) {
    if (mode == kBoarding) {
        return current.walk + g > candidate.walk;
    }
    return !(candidate.walk + g >= current.walk);
}

// The capture search from segment s as the sampling defines it: segment s's nearest sample first,
// then each segment i from s + 1 while i < end weighed against the capture so far, every sample
// of every segment visited. Positions are measured from P[s].
CapturePoint literalSearch(const RouteRecord& record, const SearchSettings& settings, int32_t qx,
                           int32_t qy, int32_t mode, int32_t s, int32_t end) {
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
// - Once segment m's candidate is known and wins against the capture held at segment j's turn
//   and against every possible candidate of the segments j to m - 1, the loop holds m's candidate
//   after m's turn whatever those segments did: they are skipped and the loop goes on from m + 1.
//   m is the segment with the least bound of walk - position / skor (boarding) or of walk +
//   position / skor (alighting), the quantity the comparisons weigh. Segment s itself needs no
//   sampling when m wins against every candidate it can hold.
class ScannedSearch {
public:
    ScannedSearch(const RouteSegments& route, const WalkFloors& floors,
                  const SearchSettings& settings, int32_t qx, int32_t qy, int32_t mode)
        : m_route(route),
          m_record(*route.record),
          m_floors(floors),
          m_skor(static_cast<double>(settings.skor)),
          m_qx(qx),
          m_qy(qy),
          m_mode(mode),
          m_boarding(mode == kBoarding) {}

    CapturePoint run(int32_t s, int32_t end) {
        if (end <= s + 1) {
            return nearest(s);
        }
        m_ridden[s] = 0;
        for (int32_t k = s + 1; k < end; ++k) {
            m_ridden[k] = m_ridden[k - 1] + m_route.length[k - 1];
        }
        const int32_t m = mostPromising(s, end);
        const CapturePoint best = nearest(m);
        const double bestAt = position(m, best);
        int32_t j = m;  // from j to m - 1, no candidate can win against m's
        while (j > s && alwaysBeats(best, bestAt, j - 1)) {
            --j;
        }
        CapturePoint result;
        double bestPosition;
        int32_t i;
        if (j == s) {
            result = best;
            bestPosition = bestAt;
            i = m + 1;
        } else {
            result = nearest(s);
            bestPosition = position(s, result);
            i = s + 1;
        }
        for (; i < end; ++i) {
            if (i == j && i < m &&
                candidateWins(result, best, (bestAt - bestPosition) / m_skor, m_mode)) {
                result = best;
                bestPosition = bestAt;
                i = m;
                continue;
            }
            if (cannotWin(i, result, bestPosition)) {
                continue;
            }
            const CapturePoint candidate = i == m ? best : nearest(i);
            const double at = i == m ? bestAt : position(i, candidate);
            if (candidateWins(result, candidate, (at - bestPosition) / m_skor, m_mode)) {
                result = candidate;
                bestPosition = at;
            }
        }
        return result;
    }

private:
    CapturePoint nearest(int32_t k) const {
        CapturePoint result = scanNearestSample(m_record.x[k], m_record.y[k], m_record.x[k + 1],
                                                m_record.y[k + 1], m_qx, m_qy);
        result.segment = k;
        return result;
    }

    // Where along the route a capture of segment k lies, added exactly as the loop adds it.
    double position(int32_t k, const CapturePoint& capture) const {
        return m_ridden[k] +
               euclidDistance(pointX(m_record, k), pointY(m_record, k), capture.x, capture.y);
    }

    int32_t mostPromising(int32_t s, int32_t end) const {
        int32_t m = s;
        double least = INFINITY;
        for (int32_t k = s; k < end; ++k) {
            const double floor = m_floors.segment[k];
            const double bound = m_boarding ? floor - (m_ridden[k] + m_route.length[k]) / m_skor
                                            : floor + m_ridden[k] / m_skor;
            if (bound < least) {
                least = bound;
                m = k;
            }
        }
        return m;
    }

    // Whether the candidate at position at wins against every candidate segment k can hold:
    //   boarding:  k's walk + (at - k's position) / skor > candidate's walk
    //   alighting: candidate's walk + (at - k's position) / skor < k's walk
    bool alwaysBeats(const CapturePoint& candidate, double at, int32_t k) const {
        const double floor = m_floors.segment[k];
        if (m_boarding) {
            const double farthest = m_ridden[k] + m_route.length[k];
            return floor + (at - farthest) / m_skor > candidate.walk;
        }
        return candidate.walk + (at - m_ridden[k]) / m_skor < floor;
    }

    // Whether every candidate segment i can hold loses against the capture held:
    //   boarding wins only if current walk + g > candidate walk, g <= (ridden + length - best) /
    //   skor alighting wins only if candidate walk + g < current walk, g >= (ridden - best) / skor
    bool cannotWin(int32_t i, const CapturePoint& current, double bestPosition) const {
        const double floor = m_floors.segment[i];
        if (m_boarding) {
            const double most = (m_ridden[i] + m_route.length[i] - bestPosition) / m_skor;
            return current.walk + most <= floor;
        }
        const double least = (m_ridden[i] - bestPosition) / m_skor;
        return floor + least >= current.walk;
    }

    const RouteSegments& m_route;
    const RouteRecord& m_record;
    const WalkFloors& m_floors;
    double m_skor;
    int32_t m_qx, m_qy;
    int32_t m_mode;
    bool m_boarding;
    std::array<double, kMaxRoutePoints> m_ridden{};  // route length from P[s] to P[k]
};

// A from that names no segment of the record is taken as the nearest one it has, so that the
// search never reads past the 30 points.
int32_t alightingStart(const CapturePoint& from) {
    return std::clamp(from.segment, 0, kMaxRoutePoints - 2);
}

// One capture search from segment s on either path: the fast one when it applies to the route
// and the point, else the literal one.
CapturePoint searchOnPath(const RouteRecord& record, const SearchSettings& settings, int32_t qx,
                          int32_t qy, int32_t mode, int32_t s, int32_t end, PlanningPath path) {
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

double manhattanDistance(double x1, double y1, double x2, double y2) {
    return std::fabs(x2 - x1) + std::fabs(y2 - y1);
}

double euclidDistance(double x1, double y1, double x2, double y2) {
    const double dy = y2 - y1;
    const double dx = x2 - x1;
    return std::sqrt(dy * dy + dx * dx);
}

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
                         int32_t routeIndex, int32_t qx, int32_t qy, int32_t mode,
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
    route.scannable = true;
    for (int32_t k = 0; k < kMaxRoutePoints; ++k) {
        route.scannable =
            route.scannable && withinScanRange(record.x[k]) && withinScanRange(record.y[k]);
    }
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
}

void measureRoute(RouteSegments& route) {
    const RouteRecord& record = *route.record;
    for (int32_t s = 0; s < route.segmentCount; ++s) {
        route.length[s] = euclidDistance(pointX(record, s), pointY(record, s),
                                         pointX(record, s + 1), pointY(record, s + 1));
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

void computeWalkFloors(const RouteSegments& route, int32_t qx, int32_t qy, WalkFloors& floors) {
    const RouteRecord& r = *route.record;
    floors.least = INFINITY;
    for (int32_t s = 0; s < route.segmentCount; ++s) {
        floors.segment[s] = sampleWalkFloor(r.x[s], r.y[s], r.x[s + 1], r.y[s + 1], qx, qy);
        floors.least = std::min(floors.least, floors.segment[s]);
    }
}

bool fastPathApplies(const SearchSettings& settings, int32_t qx, int32_t qy) {
    return settings.skor > 0 && withinScanRange(qx) && withinScanRange(qy);
}

CapturePoint fastFindCapture(const RouteSegments& route, const WalkFloors& floors,
                             const SearchSettings& settings, int32_t qx, int32_t qy, int32_t mode) {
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
