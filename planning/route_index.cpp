#include "planning/route_index.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace korvane::planning {

using routes::kMaxRoutes;
using routes::RouteRecord;
using routes::RouteTable;

namespace {

// The routes a search weighs: those below the route count, which no search takes past the table.
size_t indexedCount(int32_t routeCount) {
    return static_cast<size_t>(std::clamp(routeCount, 0, kMaxRoutes));
}

uint64_t pack(int32_t x, int32_t y) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
}

uint64_t mix(uint64_t v) {
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    v ^= v >> 33;
    v *= 0xc4ceb9fe1a85ec53ULL;
    return v ^ (v >> 33);
}

// One segment of the table by its end points, each x and y in one word.
struct SegmentKey {
    uint64_t start, end;
    uint64_t hash() const { return mix(start ^ mix(end)); }
    bool operator==(const SegmentKey&) const = default;
};

// The segments met more than once, by their keys: open addressing over twice as many slots as
// there are keys to hold.
class SharedSegments {
public:
    explicit SharedSegments(size_t keys) {
        size_t capacity = 16;
        while (capacity < 2 * keys) {
            capacity *= 2;
        }
        m_slots.resize(capacity);
    }

    // The number of the segment (from 0, in the order they are first asked for), and whether it
    // was met before.
    int32_t numberOf(const SegmentKey& key, bool& metBefore) {
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = key.hash() & mask;; slot = (slot + 1) & mask) {
            Slot& probe = m_slots[slot];
            if (probe.number < 0) {
                probe = {key, m_count++};
                metBefore = false;
                return probe.number;
            }
            if (probe.key == key) {
                metBefore = true;
                return probe.number;
            }
        }
    }

private:
    struct Slot {
        SegmentKey key{};
        int32_t number = -1;  // -1: empty
    };
    std::vector<Slot> m_slots;
    int32_t m_count = 0;
};

// RouteGeometry::sharedSegment of every route whose scans are measured (the others are never
// scanned). Most tables share few segments, or very many: a first pass marks the keys' hashes
// in two small bit sets (met once, met again), which the processor keeps close, and only the
// segments whose hash was met again (shared ones, and a few others whose hashes meet) go
// through the exact table. A segment met once keeps -1; one met more than once gets its number
// everywhere.
void numberSharedSegments(std::vector<RouteGeometry>& routes) {
    constexpr size_t kBits = size_t{1} << 18;
    std::vector<uint64_t> once(kBits / 64);
    std::vector<uint64_t> again(kBits / 64);
    const auto bit = [](uint64_t hash) { return static_cast<size_t>(hash & (kBits - 1)); };
    size_t segments = 0;
    for (const RouteGeometry& route : routes) {
        segments += route.scansMeasured ? static_cast<size_t>(route.segmentCount) : 0;
    }
    std::vector<uint64_t> hashes;
    std::vector<SegmentKey> keys;
    hashes.reserve(segments);
    keys.reserve(segments);
    for (const RouteGeometry& route : routes) {
        const RouteRecord& r = *route.record;
        for (int32_t k = 0; route.scansMeasured && k < route.segmentCount; ++k) {
            const SegmentKey key{pack(r.x[k], r.y[k]), pack(r.x[k + 1], r.y[k + 1])};
            const uint64_t hash = key.hash();
            const size_t b = bit(hash);
            const uint64_t mask = uint64_t{1} << (b % 64);
            again[b / 64] |= once[b / 64] & mask;
            once[b / 64] |= mask;
            hashes.push_back(hash);
            keys.push_back(key);
        }
    }
    const auto candidate = [&](uint64_t hash) {
        const size_t b = bit(hash);
        return (again[b / 64] >> (b % 64) & 1) != 0;
    };
    size_t candidates = 0;
    for (const uint64_t hash : hashes) {
        candidates += candidate(hash) ? 1 : 0;
    }
    // Each candidate's number and whether it was met more than once; the numbers of those met
    // once are left unused.
    SharedSegments table(candidates);
    std::vector<int32_t> numbers(keys.size(), -1);
    std::vector<uint8_t> repeated(candidates);
    for (size_t s = 0; s < keys.size(); ++s) {
        if (candidate(hashes[s])) {
            bool metBefore = false;
            numbers[s] = table.numberOf(keys[s], metBefore);
            repeated[static_cast<size_t>(numbers[s])] |= metBefore ? 1 : 0;
        }
    }
    size_t next = 0;
    for (RouteGeometry& route : routes) {
        for (int32_t k = 0; route.scansMeasured && k < route.segmentCount; ++k, ++next) {
            const int32_t number = numbers[next];
            route.sharedSegment[k] =
                number >= 0 && repeated[static_cast<size_t>(number)] != 0 ? number : -1;
        }
    }
}

}  // namespace

RouteIndex::RouteIndex(const RouteTable& routes) {
    auto index = std::make_shared<Index>();
    index->routeCount = routes.routeCount;
    const size_t count = indexedCount(routes.routeCount);
    index->records.assign(routes.records.begin(), routes.records.begin() + count);
    index->routes.resize(count);
    for (size_t i = 0; i < count; ++i) {
        RouteGeometry& route = index->routes[i];
        layOutRoute(index->records[i], route);
        measureRoute(route);
        measureSamples(route);
        if (scannable(route)) {
            measureScans(route);
        }
    }
    numberSharedSegments(index->routes);
    RouteBoxes& boxes = index->boxes;
    for (const RouteGeometry& route : index->routes) {
        boxes.left.push_back(route.left);
        boxes.top.push_back(route.top);
        boxes.right.push_back(route.right);
        boxes.bottom.push_back(route.bottom);
        boxes.scannable.push_back(route.scansMeasured ? 1 : 0);
    }
    m_index = std::move(index);
}

bool RouteIndex::describes(const RouteTable& routes) const {
    if (m_index == nullptr || m_index->routeCount != routes.routeCount) {
        return false;
    }
    if (m_index->records.empty()) {
        return true;
    }
    // Records are plain words without padding, so equal bytes are equal records.
    static_assert(sizeof(RouteRecord) == (3 + 2 * routes::kMaxRoutePoints) * sizeof(int32_t));
    return std::memcmp(m_index->records.data(), routes.records.data(),
                       m_index->records.size() * sizeof(RouteRecord)) == 0;
}

}  // namespace korvane::planning
