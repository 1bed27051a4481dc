#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "planning/route_geometry.h"
#include "planning/walk_bounds.h"
#include "routes/route_table.h"

namespace korvane::planning {

// A route table's routes laid out and measured once, for every query the fast path makes on that
// table: the boxes, the lengths, the running rides and what the scan of each segment needs.
// Without it each query measures again every route it cannot reject by its box, and the scans
// measure their segments again each time.
//
// The index keeps a copy of the records it was built from: its geometries point at those, so
// that it never reads a table that has since changed or gone, and a search asks describes()
// before it uses the index for a table. An index that does not describe the table it is given
// is left aside (the search measures the routes itself), so that a stale index can cost time
// but never change an answer. Copies share the one immutable index; the default index describes
// no table.
class RouteIndex {
public:
    RouteIndex() = default;
    explicit RouteIndex(const routes::RouteTable& routes);

    // Whether this index was built from a table with the same routes as `routes`: the same route
    // count and the same records up to it, byte for byte.
    bool describes(const routes::RouteTable& routes) const;

    // Route i (below the table's route count, at most kMaxRoutes), laid out, measured, its
    // samples and scans measured too.
    const RouteGeometry& route(int32_t i) const { return m_index->routes[static_cast<size_t>(i)]; }
    // The routes' boxes, side by side, for the box step of a whole query at once.
    const RouteBoxes& boxes() const { return m_index->boxes; }

private:
    struct Index {
        int32_t routeCount = 0;
        std::vector<routes::RouteRecord> records;  // the records the geometries point at
        std::vector<RouteGeometry> routes;
        RouteBoxes boxes;
    };
    std::shared_ptr<const Index> m_index;
};

}  // namespace korvane::planning
