#pragma once
#include <vector>

#include "tools/democity/geometry.h"

namespace korvane::democity {

// A street corner: where streets meet, bend or end. Integer pixels, because route points are.
struct StreetNode {
    int x = 0;
    int y = 0;
};

// A straight piece of one street between two neighbouring corners.
struct StreetEdge {
    int from = 0;
    int to = 0;
    int street = 0;  // index into the city's streets
};

// One street as drawn before it is cut into edges: a polyline and the street it belongs to.
struct StreetLine {
    int street = 0;
    Polyline points;
};

struct StreetGraph {
    std::vector<StreetNode> nodes;
    std::vector<StreetEdge> edges;
    std::vector<std::vector<int>> adjacency;  // per node, the indices of its edges

    Point position(int node) const { return {double(nodes[node].x), double(nodes[node].y)}; }
    int otherEnd(int edge, int node) const {
        return edges[edge].from == node ? edges[edge].to : edges[edge].from;
    }
    double edgeLength(int edge) const {
        return distance(position(edges[edge].from), position(edges[edge].to));
    }
};

// Builds the planar street graph of a set of lines: every crossing and every vertex becomes a
// corner, corners closer than `snapRadius` pixels merge, and each line is cut into edges between
// consecutive corners. Dead-end stubs shorter than `stubLength` (left where a street was cut at a
// river or a railway just beyond the street along it) are dropped, and so is everything not
// connected to the largest connected part. The order of nodes and edges follows the order of
// the lines, so the same lines always give the same graph.
StreetGraph buildStreetGraph(const std::vector<StreetLine>& lines, double snapRadius,
                             double stubLength);

}  // namespace korvane::democity
