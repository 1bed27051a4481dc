#include "planning/fast_capture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "planning/literal_capture.h"
#include "planning/segment_scan.h"

namespace korvane::planning {

using routes::kMaxRoutePoints;
using routes::RouteRecord;
using settings::SearchSettings;

namespace {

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
    // No capture held: the loop before segment s's turn.
    static constexpr int32_t kNothing = -1;

public:
    ScannedSearch(const RouteGeometry& route, const WalkFloors& floors,
                  const SearchSettings& settings, int32_t qx, int32_t qy, CaptureMode mode,
                  ScanCache* cache)
        : m_route(route),
          m_record(*route.record),
          m_floors(floors),
          m_skor(static_cast<double>(settings.skor)),
          m_perSkor(1.0 / m_skor),
          m_qx(qx),
          m_qy(qy),
          m_mode(mode),
          m_boarding(mode == kBoarding),
          m_kernel(fastestKernel()),
          m_cache(route.scansMeasured ? cache : nullptr) {}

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
            m_ridden = m_route.ridden.data();
            return m_candidates[nearest(s)].capture;
        }
        // From segment 0 the route's own running ride serves; from a later segment the ride
        // starts again from 0.
        if (s == 0) {
            m_ridden = m_route.ridden.data();
        } else {
            addUpRide(
                0.0, s, end - 1, [this](int32_t k) { return m_route.length[k]; },
                m_ownRidden.data());
            m_ridden = m_ownRidden.data();
        }
        if (m_boarding) {
            for (int32_t k = s; k < end; ++k) {
                m_ownKeys[k] = m_floors.segment[k] - (m_ridden[k] + m_route.length[k]) * m_perSkor;
            }
        } else {
            for (int32_t k = s; k < end; ++k) {
                m_ownKeys[k] = m_floors.segment[k] + m_ridden[k] * m_perSkor;
            }
        }
        m_keyFloor = m_ownKeys.data();
        // Segment s's capture is taken whatever it is: the loop starts holding nothing.
        return m_candidates[advance(s, end, kNothing)].capture;
    }

    // run over the whole route (from segment 0 to the last weighed one, at least two), with the
    // keys its capture ranges took: the same key floors (ridden[k] + length[k] is ridden[k + 1]
    // bit for bit, the ride's own sum) and its first choice.
    CapturePoint runWithKeys(const SearchKeys& keys) {
        const int32_t end = m_route.pointCount - 1;
        m_ridden = m_route.ridden.data();
        m_keyFloor = keys.low.data();
        m_firstEnd = end;
        m_firstChoice = keys.least;
        return m_candidates[advance(0, end, kNothing)].capture;
    }

    // The capture of a search over the whole route whose capture range holds segment k alone:
    // k's nearest sample.
    CapturePoint only(int32_t k) {
        m_ridden = m_route.ridden.data();
        return m_candidates[nearest(k)].capture;
    }

private:
    // A segment's nearest sample with its position along the route. The loop holds one of them,
    // named by its segment.
    struct Candidate {
        CapturePoint capture;
        double position;
    };

    // Segment k's candidate, scanned the first time it is asked for.
    int32_t nearest(int32_t k) {
        if (!m_known[k]) {
            const int32_t shared = m_cache != nullptr ? m_route.sharedSegment[k] : -1;
            const ScanCache::Scan* kept = shared >= 0 ? m_cache->find(shared, m_qx, m_qy) : nullptr;
            const ScanCache::Scan scan = kept != nullptr ? *kept : this->scan(k);
            if (shared >= 0 && kept == nullptr) {
                m_cache->add(shared, m_qx, m_qy, scan);
            }
            Candidate& candidate = m_candidates[k];
            candidate.capture = scan.capture;
            candidate.capture.segment = k;
            candidate.position = m_ridden[k] + scan.along;
            m_known[k] = true;
        }
        return k;
    }

    ScanCache::Scan scan(int32_t k) const {
        ScanCache::Scan scan;
        scan.capture = m_route.scansMeasured
                           ? scanNearestSample(m_route.scans[k], m_qx, m_qy, m_kernel)
                           : scanNearestSample(segmentSamples(m_record.x[k], m_record.y[k],
                                                              m_record.x[k + 1], m_record.y[k + 1]),
                                               m_qx, m_qy, m_kernel);
        scan.along = euclidDistance(pointX(m_record, k), pointY(m_record, k), scan.capture.x,
                                    scan.capture.y);
        return scan;
    }

    // The comparison of the loop: whether candidate k's replaces the capture held.
    bool replaces(int32_t held, int32_t k) const {
        if (held == kNothing) {
            return true;
        }
        const Candidate& h = m_candidates[held];
        const Candidate& c = m_candidates[k];
        return candidateWins(h.capture, c.capture, (c.position - h.position) / m_skor, m_mode);
    }

    // The loop from segment i's turn to segment stop's, holding held at i's turn.
    int32_t advance(int32_t i, int32_t stop, int32_t held) {
        while (i < stop) {
            if (held != kNothing && cannotWin(i, held)) {
                ++i;
                continue;
            }
            const int32_t m = mostPromising(i, stop, held);
            const int32_t best = nearest(m);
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
                    if (!(held != kNothing && cannotWin(k, held))) {
                        const int32_t candidate = nearest(k);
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

    // The weighed quantity of the capture held, nearly: products with 1 / skor.
    double heldKey(int32_t held) const {
        const Candidate& h = m_candidates[held];
        return h.capture.walk + (m_boarding ? -h.position : h.position) * m_perSkor;
    }

    // The segment with the least bound of the weighed quantity among those that may still beat
    // the capture held. Only a choice of order: products with 1 / skor serve as well as
    // quotients here.
    int32_t mostPromising(int32_t i, int32_t stop, int32_t held) const {
        if (held == kNothing && i == 0 && stop == m_firstEnd) {
            return m_firstChoice;
        }
        const double bound = held != kNothing ? heldKey(held) : INFINITY;
        int32_t m = i;
        double least = INFINITY;
        for (int32_t k = i; k < stop; ++k) {
            const double key = m_keyFloor[k];
            const bool better = key < least && key < bound;
            least = better ? key : least;
            m = better ? k : m;
        }
        return m;
    }

    // Whether candidate best wins against every candidate segment k can hold, its own once it
    // is known:
    //   boarding:  k's walk + (best's position - k's position) / skor > best's walk
    //   alighting: best's walk + (best's position - k's position) / skor < k's walk
    bool alwaysBeats(int32_t best, int32_t k) {
        const Candidate& b = m_candidates[best];
        const double floor = m_floors.segment[k];
        const bool byBounds =
            m_boarding
                ? floor + (b.position - (m_ridden[k] + m_route.length[k])) / m_skor > b.capture.walk
                : b.capture.walk + (b.position - m_ridden[k]) / m_skor < floor;
        return byBounds || replaces(nearest(k), best);
    }

    // Whether every candidate segment i can hold loses against the capture held:
    //   boarding wins only if  held walk + g > candidate walk,  g <= (ridden + length - held) /
    //   skor alighting wins only if candidate walk + g < held walk,  g >= (ridden - held) / skor
    // Most segments are far from a tie: the weighed quantities, with products by 1 / skor, tell
    // them apart with a margin that covers every rounding of either computation many times over,
    // and only the rest take the quotients the loop itself takes.
    bool cannotWin(int32_t i, int32_t held) const {
        const Candidate& h = m_candidates[held];
        const double floor = m_floors.segment[i];
        const double reach = (m_boarding ? m_ridden[i] + m_route.length[i] : m_ridden[i]);
        const double key = heldKey(held);
        const double margin = kKeyMargin * (floor + reach * m_perSkor + h.capture.walk +
                                            h.position * m_perSkor + 1.0);
        if (m_keyFloor[i] >= key + margin) {
            return true;
        }
        if (m_keyFloor[i] < key - margin) {
            return false;
        }
        if (m_boarding) {
            return h.capture.walk + (reach - h.position) / m_skor <= floor;
        }
        return floor + (reach - h.position) / m_skor >= h.capture.walk;
    }

    const RouteGeometry& m_route;
    const RouteRecord& m_record;
    const WalkFloors& m_floors;
    double m_skor;
    double m_perSkor;
    int32_t m_qx, m_qy;
    CaptureMode m_mode;
    bool m_boarding;
    Kernel m_kernel;
    ScanCache* m_cache;                // for the shared segments of a route from the index, if any
    const double* m_ridden = nullptr;  // route length from P[s] to P[k]
    std::array<double, kMaxRoutePoints> m_ownRidden;  // that length, when s is not 0
    const double* m_keyFloor = nullptr;               // least weighed quantity, nearly
    std::array<double, kMaxRoutePoints> m_ownKeys;    // those, when the search takes them
    int32_t m_firstEnd = -1;    // with the keys of the ranges, the search's end ...
    int32_t m_firstChoice = 0;  // ... and mostPromising(0, end) holding nothing
    std::array<Candidate, kMaxRoutePoints> m_candidates;  // segment k's, once m_known[k]
    std::array<bool, kMaxRoutePoints> m_known{};
};

}  // namespace

bool fastPathApplies(const SearchSettings& settings, int32_t qx, int32_t qy) {
    return settings.skor > 0 && withinScanRange(qx) && withinScanRange(qy);
}

RouteQuery::RouteQuery(const SearchSettings& settings, PlanningPath path, MapPoint point,
                       double walkLimit)
    : m_first(point),
      m_second(point),
      m_twoPoints(false),
      m_walkLimit(walkLimit),
      m_fast(path == PlanningPath::fast && fastPathApplies(settings, point.x, point.y)) {
    // A sample at least the limit's next whole number away along x or y walks no less than the
    // limit. No limit (or one that no box passes) leaves the test out.
    if (walkLimit > 0 && walkLimit < 0x1p62) {
        m_axisDistance = static_cast<int64_t>(std::ceil(walkLimit));
    }
}

RouteQuery::RouteQuery(const SearchSettings& settings, PlanningPath path, MapPoint start,
                       MapPoint destination, double walkLimit)
    : m_first(start),
      m_second(destination),
      m_twoPoints(true),
      m_walkLimit(walkLimit),
      m_fast(path == PlanningPath::fast && fastPathApplies(settings, start.x, start.y) &&
             fastPathApplies(settings, destination.x, destination.y)) {}

CapturePoint fastSearch(const RouteGeometry& route, const WalkFloors& floors,
                        const SearchSettings& settings, int32_t qx, int32_t qy, CaptureMode mode,
                        int32_t s, int32_t end, ScanCache* cache) {
    return ScannedSearch(route, floors, settings, qx, qy, mode, cache).run(s, end);
}

CapturePoint fastFindCapture(const RouteGeometry& route, const WalkFloors& floors,
                             const SearchSettings& settings, int32_t qx, int32_t qy,
                             CaptureMode mode, ScanCache* cache) {
    return ScannedSearch(route, floors, settings, qx, qy, mode, cache).run(0, route.pointCount - 1);
}

CapturePoint fastFindCaptureWithin(const RouteGeometry& route, const WalkFloors& floors,
                                   const CaptureRange& range, const SearchKeys& keys,
                                   const SearchSettings& settings, int32_t qx, int32_t qy,
                                   CaptureMode mode, ScanCache* cache) {
    ScannedSearch search(route, floors, settings, qx, qy, mode, cache);
    if (range.first == range.last) {
        return search.only(range.first);
    }
    return search.runWithKeys(keys);
}

CapturePoint fastFindBoardingBefore(const RouteGeometry& route, const WalkFloors& floors,
                                    const SearchSettings& settings, int32_t qx, int32_t qy,
                                    const CapturePoint& limit, ScanCache* cache) {
    return ScannedSearch(route, floors, settings, qx, qy, kBoarding, cache)
        .run(0, std::min(route.pointCount - 1, limit.segment));
}

CapturePoint fastFindAlightingAfter(const RouteGeometry& route, const WalkFloors& floors,
                                    const SearchSettings& settings, int32_t qx, int32_t qy,
                                    const CapturePoint& from, ScanCache* cache) {
    return ScannedSearch(route, floors, settings, qx, qy, kAlighting, cache)
        .run(alightingStart(from), route.pointCount - 1);
}

}  // namespace korvane::planning
