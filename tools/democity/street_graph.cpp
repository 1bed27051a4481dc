/*
 * Cuts drawn street lines into a graph of corners and edges and keeps its largest connected part.
 * buildStreetGraph splits the lines into straight segments, notes on each the parameters where
 * others cross it, then walks the sorted cuts and asks NodeIndex for the corner at each point.
 * Consecutive different corners become an edge. keepOnly then runs twice, first to drop short dead
 * ends and then to drop the smaller components; it renumbers nodes and edges, so indices taken
 * before a call do not fit the graph after it.
 */
#include "tools/democity/street_graph.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace korvane::democity {

namespace {

struct Segment {
    Point a;
    Point b;
    int street = 0;
    int line = 0;
    std::vector<double> cuts;  // parameters along a-b where a corner lies
};

// Finds the corner at a point: an existing one within the radius, or a new one. A grid of cells
// of the radius' size keeps this quick; ties go to the earlier corner.
class NodeIndex {
public:
    // The radius must be positive for points to merge: find() takes a corner strictly nearer than
    // the radius, so at zero even the same point would give a new corner.
    NodeIndex(std::vector<StreetNode>& nodes, double radius) : m_nodes(nodes), m_radius(radius) {}

    // The point is rounded to whole pixels first and distances are measured from there. A merged
    // point takes the position of the corner already there; nothing is averaged.
    int find(Point p) {
        const int x = static_cast<int>(std::lround(p.x));
        const int y = static_cast<int>(std::lround(p.y));
        const int cx = cellOf(x);
        const int cy = cellOf(y);
        int best = -1;
        double bestDistance = m_radius;
        // A cell is at least as wide as the radius, so a corner near enough to merge lies in the
        // point's own cell or one of its eight neighbours.
        for (int gx = cx - 1; gx <= cx + 1; ++gx) {
            for (int gy = cy - 1; gy <= cy + 1; ++gy) {
                auto it = m_cells.find({gx, gy});
                if (it == m_cells.end()) {
                    continue;
                }
                for (int node : it->second) {
                    const double d =
                        distance(Point{double(m_nodes[node].x), double(m_nodes[node].y)},
                                 Point{double(x), double(y)});
                    if (d < bestDistance || (d == bestDistance && best >= 0 && node < best)) {
                        bestDistance = d;
                        best = node;
                    }
                }
            }
        }
        if (best >= 0) {
            return best;
        }
        m_nodes.push_back({x, y});
        const int index = static_cast<int>(m_nodes.size()) - 1;
        m_cells[{cx, cy}].push_back(index);
        return index;
    }

private:
    int cellOf(int v) const {
        // floor, not integer division, keeps the cells even across zero: with a radius of 8, -3
        // falls in cell -1, where truncation would put it in cell 0 beside +3.
        return static_cast<int>(std::floor(static_cast<double>(v) / std::max(1.0, m_radius)));
    }

    std::vector<StreetNode>& m_nodes;
    double m_radius;
    std::map<std::pair<int, int>, std::vector<int>> m_cells;
};

// Lists each edge under both of its ends, so the size of a node's list is its degree, which the
// dead-end test relies on. The ends must be valid indices into `nodes`.
StreetGraph withAdjacency(std::vector<StreetNode> nodes, std::vector<StreetEdge> edges) {
    StreetGraph graph;
    graph.nodes = std::move(nodes);
    graph.edges = std::move(edges);
    graph.adjacency.assign(graph.nodes.size(), {});
    for (size_t e = 0; e < graph.edges.size(); ++e) {
        graph.adjacency[graph.edges[e].from].push_back(static_cast<int>(e));
        graph.adjacency[graph.edges[e].to].push_back(static_cast<int>(e));
    }
    return graph;
}

// Keeps the edges marked in `keep` and the nodes they touch, renumbering both in their order.
StreetGraph keepOnly(const StreetGraph& graph, const std::vector<bool>& keepEdge) {
    // -1 marks a node that no kept edge has reached yet. Numbers are given at first use: kept
    // edges 5-2 and 2-7 turn nodes 5, 2, 7 into 0, 1, 2. Nodes without a kept edge drop out.
    std::vector<int> newIndex(graph.nodes.size(), -1);
    std::vector<StreetNode> nodes;
    std::vector<StreetEdge> edges;
    for (size_t e = 0; e < graph.edges.size(); ++e) {
        if (!keepEdge[e]) {
            continue;
        }
        StreetEdge edge = graph.edges[e];
        for (int* end : {&edge.from, &edge.to}) {
            if (newIndex[*end] < 0) {
                newIndex[*end] = static_cast<int>(nodes.size());
                nodes.push_back(graph.nodes[*end]);
            }
            *end = newIndex[*end];
        }
        edges.push_back(edge);
    }
    return withAdjacency(std::move(nodes), std::move(edges));
}

}  // namespace

StreetGraph buildStreetGraph(const std::vector<StreetLine>& lines, double snapRadius,
                             double stubLength) {
    std::vector<Segment> segments;
    for (size_t l = 0; l < lines.size(); ++l) {
        const Polyline& points = lines[l].points;
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            if (distance(points[i], points[i + 1]) > 1e-6) {
                // The cuts 0 and 1 make both ends corners even if nothing crosses the segment.
                // Neighbouring segments of a line share an end point and so join at the same
                // corner.
                segments.push_back(
                    {points[i], points[i + 1], lines[l].street, static_cast<int>(l), {0.0, 1.0}});
            }
        }
    }
    // Every crossing of two segments cuts both. A small slack lets a street that stops just short
    // of another one (within the snap radius) still meet it.
    for (size_t i = 0; i < segments.size(); ++i) {
        for (size_t j = i + 1; j < segments.size(); ++j) {
            Segment& s = segments[i];
            Segment& r = segments[j];
            // Bounding boxes further apart than the snap radius cannot meet, which spares most
            // pairs the exact test.
            if (std::max(s.a.x, s.b.x) + snapRadius < std::min(r.a.x, r.b.x) ||
                std::max(r.a.x, r.b.x) + snapRadius < std::min(s.a.x, s.b.x) ||
                std::max(s.a.y, s.b.y) + snapRadius < std::min(r.a.y, r.b.y) ||
                std::max(r.a.y, r.b.y) + snapRadius < std::min(s.a.y, s.b.y)) {
                continue;
            }
            // The slack in pixels becomes a share of each segment's length: with a radius of 6, a
            // segment of 100 pixels accepts t from -0.06 to 1.06. The intersection call gets the
            // larger of the two slacks, so each parameter is checked against its own afterwards.
            const double slackS = snapRadius / std::max(1.0, distance(s.a, s.b));
            const double slackR = snapRadius / std::max(1.0, distance(r.a, r.b));
            double t = 0;
            double u = 0;
            if (!segmentIntersection(s.a, s.b, r.a, r.b, std::max(slackS, slackR), &t, &u)) {
                continue;
            }
            if (t < -slackS || t > 1 + slackS || u < -slackR || u > 1 + slackR) {
                continue;
            }
            // An overshoot such as t = 1.04 moves back to the end of the segment. The two streets'
            // points may then differ slightly, and NodeIndex::find merges them if they are nearer
            // than the radius.
            s.cuts.push_back(std::clamp(t, 0.0, 1.0));
            r.cuts.push_back(std::clamp(u, 0.0, 1.0));
        }
    }
    std::vector<StreetNode> nodes;
    NodeIndex index(nodes, snapRadius);
    std::vector<StreetEdge> edges;
    std::map<std::pair<int, int>, int> seen;
    for (Segment& s : segments) {
        std::sort(s.cuts.begin(), s.cuts.end());
        int previous = -1;
        for (double t : s.cuts) {
            const int node = index.find(lerp(s.a, s.b, t));
            if (previous >= 0 && node != previous) {
                // The smaller index goes first, so an edge met again in the other direction counts
                // as the same one and keeps the street that came first. The pair refers to
                // `previous` and `node`, so it has to be used before `previous` changes.
                const auto key = std::minmax(previous, node);
                if (seen.emplace(key, static_cast<int>(edges.size())).second) {
                    edges.push_back({previous, node, s.street});
                }
            }
            previous = node;
        }
    }
    // `index` refers to `nodes`, which is moved away here, so no corner can be looked up after
    // this.
    StreetGraph graph = withAdjacency(std::move(nodes), std::move(edges));

    // Short dead ends are the stubs of streets cut beyond the street that now ends them.
    std::vector<bool> keep(graph.edges.size(), true);
    // Degrees are those from before the removal, so an edge that becomes a dead end only because
    // its neighbour goes is kept.
    for (size_t e = 0; e < graph.edges.size(); ++e) {
        const StreetEdge& edge = graph.edges[e];
        const bool deadEnd =
            graph.adjacency[edge.from].size() == 1 || graph.adjacency[edge.to].size() == 1;
        if (deadEnd && graph.edgeLength(static_cast<int>(e)) < stubLength) {
            keep[e] = false;
        }
    }
    graph = keepOnly(graph, keep);

    // The largest connected part, so that every corner can be reached from every other.
    std::vector<int> component(graph.nodes.size(), -1);
    std::vector<int> sizes;
    for (size_t start = 0; start < graph.nodes.size(); ++start) {
        if (component[start] >= 0) {
            continue;
        }
        const int id = static_cast<int>(sizes.size());
        sizes.push_back(0);
        std::vector<int> stack{static_cast<int>(start)};
        // Nodes are marked when pushed, not when popped, so a node reached over two edges is
        // counted once.
        component[start] = id;
        while (!stack.empty()) {
            const int node = stack.back();
            stack.pop_back();
            ++sizes[id];
            for (int e : graph.adjacency[node]) {
                const int other = graph.otherEnd(e, node);
                if (component[other] < 0) {
                    component[other] = id;
                    stack.push_back(other);
                }
            }
        }
    }
    // Size is the number of corners, not the street length; among equals the part found first
    // wins. With no nodes this gives 0, and the result is an empty graph.
    const int largest =
        static_cast<int>(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
    keep.assign(graph.edges.size(), false);
    for (size_t e = 0; e < graph.edges.size(); ++e) {
        keep[e] = component[graph.edges[e].from] == largest;
    }
    return keepOnly(graph, keep);
}

}  // namespace korvane::democity
