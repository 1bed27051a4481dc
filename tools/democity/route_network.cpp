#include "tools/democity/route_network.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <queue>
#include <set>
#include <string>
#include <utility>

#include "tools/democity/pcg32.h"

namespace korvane::democity {

using routes::kMaxRoutePoints;
using routes::RouteRecord;

namespace {

constexpr uint64_t kRouteSeed = 0x4D415253ULL;  // any fixed value; changing it redraws the network
constexpr int kPairs = 50;
constexpr int kRings = 4;
constexpr int kOneWay = 6;

// How much a metre of each kind of street costs a minibus: main roads are quicker.
double costFactor(StreetKind kind) {
    switch (kind) {
        case StreetKind::Lane:
            return 3.0;
        case StreetKind::Street:
            return 1.0;
        case StreetKind::Boulevard:
            return 0.72;
        case StreetKind::Avenue:
            return 0.6;
    }
    return 1.0;
}

// Shortest paths in which turning costs extra, so that routes keep to a street instead of
// zigzagging through the blocks. A state is an edge driven in one direction (2e from `from` to
// `to`, 2e + 1 back); turning round on the spot is not allowed.
class PathFinder {
public:
    explicit PathFinder(const City& city)
        : m_city(city), m_graph(city.graph), m_preference(city.streets.size(), 1.0) {}

    // Each route's own liking for each street (1 is none): routes that would all take the same
    // way spread over parallel streets, as they do where every operator has its own habits.
    void setPreference(std::vector<double> perStreet) { m_preference = std::move(perStreet); }

    // Drives from `start` to `goal`. `arrival` is the state the minibus arrives at `start` in
    // (-1 when it starts there), so that a route through a via corner does not turn round there.
    // Returns the corners after `start` up to `goal`, and the final state; empty when unreachable.
    std::vector<int> drive(int start, int arrival, int goal, int* finalState) const {
        const size_t states = 2 * m_graph.edges.size();
        std::vector<double> cost(states, std::numeric_limits<double>::infinity());
        std::vector<int> parent(states, -1);
        using Entry = std::pair<double, int>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
        for (int e : m_graph.adjacency[start]) {
            const int state = 2 * e + (m_graph.edges[e].from == start ? 0 : 1);
            if (arrival >= 0 && (state ^ 1) == arrival) {
                continue;
            }
            const double c = edgeCost(e) + (arrival >= 0 ? turnCost(arrival, state) : 0.0);
            if (c < cost[state]) {
                cost[state] = c;
                queue.push({c, state});
            }
        }
        int reached = -1;
        while (!queue.empty()) {
            const auto [c, state] = queue.top();
            queue.pop();
            if (c > cost[state]) {
                continue;
            }
            const int node = head(state);
            if (node == goal) {
                reached = state;
                break;
            }
            for (int e : m_graph.adjacency[node]) {
                const int next = 2 * e + (m_graph.edges[e].from == node ? 0 : 1);
                if (next == (state ^ 1)) {
                    continue;
                }
                const double t = turnCost(state, next);
                if (t < 0) {
                    continue;
                }
                const double nc = c + edgeCost(e) + t;
                if (nc < cost[next]) {
                    cost[next] = nc;
                    parent[next] = state;
                    queue.push({nc, next});
                }
            }
        }
        if (reached < 0) {
            return {};
        }
        std::vector<int> nodes;
        for (int s = reached; s >= 0; s = parent[s]) {
            nodes.push_back(head(s));
        }
        std::reverse(nodes.begin(), nodes.end());
        *finalState = reached;
        return nodes;
    }

private:
    int head(int state) const {
        const StreetEdge& e = m_graph.edges[state / 2];
        return state % 2 == 0 ? e.to : e.from;
    }
    int tail(int state) const {
        const StreetEdge& e = m_graph.edges[state / 2];
        return state % 2 == 0 ? e.from : e.to;
    }

    double edgeCost(int e) const {
        const int street = m_graph.edges[e].street;
        return m_graph.edgeLength(e) * costFactor(m_city.streets[street].kind) *
               m_preference[street];
    }

    // Extra cost of going on from state `in` into state `out`: nothing for going straight on,
    // more for a turn, and -1 (not allowed) for turning back sharply.
    double turnCost(int in, int out) const {
        const Point a = m_graph.position(tail(in));
        const Point b = m_graph.position(head(in));
        const Point c = m_graph.position(head(out));
        const Point u = b - a;
        const Point v = c - b;
        const double cosine = dot(u, v) / (length(u) * length(v));
        if (cosine > 0.94) {
            return 0;  // under 20 degrees: the street goes on
        }
        if (cosine > -0.5) {
            return 70;  // a proper turn
        }
        return -1;  // a hairpin, which a minibus does not make
    }

    const City& m_city;
    const StreetGraph& m_graph;
    std::vector<double> m_preference;
};

double deviation(const StreetGraph& g, const std::vector<int>& path, size_t from, size_t to,
                 size_t* worst) {
    double most = 0;
    for (size_t k = from + 1; k < to; ++k) {
        const double d =
            distanceToSegment(g.position(path[k]), g.position(path[from]), g.position(path[to]));
        if (d > most) {
            most = d;
            *worst = k;
        }
    }
    return most;
}

class NetworkBuilder {
public:
    explicit NetworkBuilder(const City& city) : m_city(city), m_finder(city), m_rng(kRouteSeed) {
        for (const char* name : {"Вокзал", "Центральный рынок", "пл. Свободы", "Городской парк"}) {
            m_hubs.push_back(findLandmark(city, name).node);
        }
        for (const char* name :
             {"Северный", "Садовый", "Лесной", "Восточный", "Западный", "Речной порт", "Больница",
              "Университет", "Микрорайон", "Заречье", "Стадион", "Южный", "Кирпичный",
              "Юго-Западный", "Лесозавод", "Парк Победы", "Завод"}) {
            m_termini.push_back(findLandmark(city, name).node);
        }
    }

    std::vector<DemoRoute> build() {
        std::vector<int> numbers = drawNumbers(kPairs + kRings + kOneWay);
        // Which numbers are rings and which one-way is drawn too, so that they do not all sit at
        // one end of the list.
        std::vector<int> kinds(numbers.size(), 0);  // 0 pair, 1 ring, 2 one way
        for (int k = 0; k < kRings + kOneWay;) {
            const int at = m_rng.uniform(0, static_cast<int>(numbers.size()) - 1);
            if (kinds[at] == 0) {
                kinds[at] = k < kRings ? 1 : 2;
                ++k;
            }
        }
        std::vector<DemoRoute> routes;
        int ring = 0;
        for (size_t k = 0; k < numbers.size(); ++k) {
            if (kinds[k] == 1) {
                routes.push_back(makeRing(numbers[k], ring++));
            } else {
                DemoRoute there = makeThrough(numbers[k]);
                routes.push_back(there);
                if (kinds[k] == 0) {
                    routes.push_back(makeReturn(there));
                }
            }
        }
        return routes;
    }

private:
    // Distinct numbers from 1 to 400, most of them below 100 as in most towns, ascending.
    std::vector<int> drawNumbers(int count) {
        std::set<int> numbers;
        while (static_cast<int>(numbers.size()) < count) {
            numbers.insert(m_rng.chance(3, 4) ? m_rng.uniform(1, 99) : m_rng.uniform(100, 400));
        }
        return {numbers.begin(), numbers.end()};
    }

    // The corners of a drive through the given stops in order, or empty when some leg fails.
    std::vector<int> driveThrough(const std::vector<int>& stops) const {
        std::vector<int> path{stops.front()};
        int state = -1;
        for (size_t k = 1; k < stops.size(); ++k) {
            if (stops[k] == path.back()) {
                continue;
            }
            int finalState = -1;
            const std::vector<int> leg = m_finder.drive(path.back(), state, stops[k], &finalState);
            if (leg.empty()) {
                return {};
            }
            path.insert(path.end(), leg.begin(), leg.end());
            state = finalState;
        }
        return path;
    }

    // The drive as a record: as few corners as keep the line on its streets.
    bool fit(DemoRoute& route, const std::vector<int>& path) const {
        if (path.size() < 2) {
            return false;
        }
        for (double tolerance : {2.0, 3.0, 4.0}) {
            const std::vector<int> kept = simplifyPath(m_city.graph, path, tolerance);
            if (kept.size() <= static_cast<size_t>(kMaxRoutePoints)) {
                route.nodes.clear();
                for (int index : kept) {
                    route.nodes.push_back(path[index]);
                }
                route.path = path;
                return true;
            }
        }
        return false;
    }

    double span(int a, int b) const {
        return distance(m_city.graph.position(a), m_city.graph.position(b));
    }

    int pick(const std::vector<int>& from) {
        return from[m_rng.uniform(0, static_cast<int>(from.size()) - 1)];
    }

    void drawPreference() {
        std::vector<double> preference(m_city.streets.size());
        for (double& p : preference) {
            p = m_rng.uniformReal(0.8, 1.25);
        }
        m_finder.setPreference(std::move(preference));
    }

    // Whether the network already has a route along exactly these corners, either way.
    bool known(const std::vector<int>& nodes) const {
        const std::vector<int> reversed(nodes.rbegin(), nodes.rend());
        return m_seen.count(nodes) > 0 || m_seen.count(reversed) > 0;
    }

    DemoRoute makeThrough(int number) {
        DemoRoute route{number, 0, {}, {}};
        for (int attempt = 0; attempt < 200; ++attempt) {
            drawPreference();
            const int a = m_rng.chance(1, 4) ? pick(m_hubs) : pick(m_termini);
            const int b = pick(m_termini);
            if (a == b || span(a, b) < 800) {
                continue;
            }
            std::vector<int> stops{a};
            const int via = pick(m_hubs);
            if (via != a && via != b) {
                stops.push_back(via);
            }
            if (m_rng.chance(1, 3)) {
                const int second = pick(m_hubs);
                if (second != stops.back() && second != b && second != a) {
                    stops.push_back(second);
                }
            }
            stops.push_back(b);
            if (!hasNoBackAndForth(stops) || !fit(route, driveThrough(stops)) ||
                known(route.nodes)) {
                continue;
            }
            m_stops[number] = stops;
            m_seen.insert(route.nodes);
            return route;
        }
        return route;
    }

    // A stop list should not send the minibus out and straight back: every via lies between its
    // neighbours rather than far beyond them.
    bool hasNoBackAndForth(const std::vector<int>& stops) const {
        for (size_t k = 1; k + 1 < stops.size(); ++k) {
            const double direct = span(stops[k - 1], stops[k + 1]);
            const double through = span(stops[k - 1], stops[k]) + span(stops[k], stops[k + 1]);
            if (through > 1.6 * direct + 300) {
                return false;
            }
        }
        return true;
    }

    // The way back: the same streets in reverse for most routes; for some, where one-way streets
    // would have it, back through another hub.
    DemoRoute makeReturn(const DemoRoute& there) {
        DemoRoute back{there.number, 0, {}, {}};
        const std::vector<int>& stops = m_stops[there.number];
        if (stops.size() >= 3 && m_rng.chance(1, 4)) {
            std::vector<int> other(stops.rbegin(), stops.rend());
            other[1] = pick(m_hubs);
            if (other[1] != other.front() && other[1] != other.back() && hasNoBackAndForth(other) &&
                fit(back, driveThrough(other))) {
                return back;
            }
        }
        back.nodes.assign(there.nodes.rbegin(), there.nodes.rend());
        back.path.assign(there.path.rbegin(), there.path.rend());
        return back;
    }

    // Ring routes: round the old town on the boulevard, and three loops between the hubs and the
    // districts.
    DemoRoute makeRing(int number, int which) {
        DemoRoute route{number, 1, {}, {}};
        std::vector<int> stops;
        std::vector<double> preference(m_city.streets.size(), 1.0);
        if (which % 4 == 0) {
            // Six corners round the boulevard, clockwise from the east, and back to the first.
            const StreetGraph& g = m_city.graph;
            std::vector<int> ring;
            Point middle{};
            for (size_t e = 0; e < g.edges.size(); ++e) {
                if (m_city.streets[g.edges[e].street].kind == StreetKind::Boulevard) {
                    preference[g.edges[e].street] = 0.5;
                    for (int node : {g.edges[e].from, g.edges[e].to}) {
                        if (std::find(ring.begin(), ring.end(), node) == ring.end()) {
                            ring.push_back(node);
                            middle = middle + g.position(node);
                        }
                    }
                }
            }
            middle = middle * (1.0 / static_cast<double>(ring.size()));
            for (int k = 0; k < 6; ++k) {
                const double angle = k * 3.14159265358979323846 / 3;
                const Point towards = middle + Point{std::cos(angle), std::sin(angle)} * 1000.0;
                int best = ring.front();
                for (int node : ring) {
                    if (distance(g.position(node), towards) < distance(g.position(best), towards)) {
                        best = node;
                    }
                }
                stops.push_back(best);
            }
            stops.push_back(stops.front());
        } else {
            static const std::vector<std::vector<const char*>> loops = {
                {"Вокзал", "Больница", "Западный", "Центральный рынок", "Вокзал"},
                {"пл. Свободы", "Городской парк", "Стадион", "Парк Победы", "пл. Свободы"},
                {"Вокзал", "Северный", "Садовый", "Университет", "Вокзал"},
            };
            for (const char* name : loops[(which % 4) - 1]) {
                stops.push_back(findLandmark(m_city, name).node);
            }
        }
        m_finder.setPreference(preference);
        fit(route, driveThrough(stops));
        m_seen.insert(route.nodes);
        return route;
    }

    const City& m_city;
    PathFinder m_finder;
    Pcg32 m_rng;
    std::vector<int> m_hubs;
    std::vector<int> m_termini;
    std::map<int, std::vector<int>> m_stops;
    std::set<std::vector<int>> m_seen;
};

}  // namespace

std::vector<int> simplifyPath(const StreetGraph& graph, const std::vector<int>& path,
                              double tolerance) {
    if (path.size() <= 2) {
        std::vector<int> all;
        for (size_t k = 0; k < path.size(); ++k) {
            all.push_back(static_cast<int>(k));
        }
        return all;
    }
    std::vector<bool> keep(path.size(), false);
    keep.front() = true;
    keep.back() = true;
    std::vector<std::pair<size_t, size_t>> stack{{0, path.size() - 1}};
    while (!stack.empty()) {
        const auto [from, to] = stack.back();
        stack.pop_back();
        size_t worst = from;
        if (to > from + 1 && deviation(graph, path, from, to, &worst) > tolerance) {
            keep[worst] = true;
            stack.push_back({from, worst});
            stack.push_back({worst, to});
        }
    }
    std::vector<int> kept;
    for (size_t k = 0; k < path.size(); ++k) {
        if (keep[k]) {
            kept.push_back(static_cast<int>(k));
        }
    }
    return kept;
}

std::vector<DemoRoute> buildDemoRoutes(const City& city) {
    return NetworkBuilder(city).build();
}

std::vector<RouteRecord> demoRouteRecords(const City& city, const std::vector<DemoRoute>& routes) {
    std::vector<RouteRecord> records;
    for (const DemoRoute& route : routes) {
        RouteRecord record;
        record.number = route.number;
        record.kind = route.kind;
        record.pointCount =
            static_cast<int32_t>(std::min<size_t>(route.nodes.size(), kMaxRoutePoints));
        for (int k = 0; k < record.pointCount; ++k) {
            record.x[k] = city.graph.nodes[route.nodes[k]].x;
            record.y[k] = city.graph.nodes[route.nodes[k]].y;
        }
        records.push_back(record);
    }
    return records;
}

}  // namespace korvane::democity
