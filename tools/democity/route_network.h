#pragma once
#include <vector>

#include "routes/route_table.h"
#include "tools/democity/city_model.h"

namespace korvane::democity {

// One record of the demo route database, as corners of the street graph.
struct DemoRoute {
    int number = 0;          // 1 to 400
    int kind = 0;            // 1 for the ring routes, 0 otherwise
    std::vector<int> nodes;  // the corners the polyline runs through, at most 30
    std::vector<int> path;   // every corner the minibus passes, in order (nodes is a subset)
};

// The demo city's minibus network, as real networks have it: most numbers run there and back as
// two consecutive records, a few ring routes run once round as one record of kind 1, and a few
// run one way only. Routes follow the streets from corner to corner, prefer the main roads and
// meet at the station, the market and the centre, so that many share a street. The same city
// always gives the same routes, in order of their numbers.
std::vector<DemoRoute> buildDemoRoutes(const City& city);

// The records to write: each route's corners as its points.
std::vector<routes::RouteRecord> demoRouteRecords(const City& city,
                                                  const std::vector<DemoRoute>& routes);

// The corners of `path` that a polyline needs so that it strays no more than `tolerance` pixels
// from the streets (Douglas-Peucker, keeping only corners of the path): indices into `path`.
std::vector<int> simplifyPath(const StreetGraph& graph, const std::vector<int>& path,
                              double tolerance);

}  // namespace korvane::democity
