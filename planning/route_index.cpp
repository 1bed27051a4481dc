#include "planning/route_index.h"

#include <algorithm>
#include <cstring>

namespace korvane::planning {

using routes::kMaxRoutes;
using routes::RouteRecord;
using routes::RouteTable;

namespace {

// The routes a search weighs: those below the route count, which no search takes past the table.
size_t indexedCount(int32_t routeCount) {
    return static_cast<size_t>(std::clamp(routeCount, 0, kMaxRoutes));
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
        measureScans(route);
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
