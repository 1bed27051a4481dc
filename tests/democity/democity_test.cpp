// The demo city's parts: its random numbers, the bitmap writer, the street graph, the shape of
// its route network and the places file's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "mapdraw/paletted_bmp.h"
#include "tools/democity/city_model.h"
#include "tools/democity/demo_generator.h"
#include "tools/democity/pcg32.h"
#include "tools/democity/route_network.h"
#include "tools/democity/street_graph.h"

using namespace korvane::democity;
using namespace korvane::files;
using namespace korvane::mapdraw;

namespace {

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The generator must give the same numbers everywhere: these are the published first outputs of
// PCG32 for seed 42, stream 54.
TEST(Pcg32, MatchesTheReferenceSequence) {
    Pcg32 rng(42, 54);
    const uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330,
                                 0x83d2f293, 0xbfa4784b, 0xcbed606e};
    for (uint32_t value : expected) {
        EXPECT_EQ(rng.next(), value);
    }
}

TEST(Pcg32, UniformStaysInRange) {
    Pcg32 rng(7);
    std::set<int> seen;
    for (int k = 0; k < 2000; ++k) {
        const int v = rng.uniform(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 6u);
}

// A 3 x 2 image, so that rows need padding: header, colour table, rows bottom-up.
TEST(EncodePalettedBmp, ExactBytes) {
    struct Case {
        const char* name;
        int bits;
        std::string pixelsHex;  // everything from bfOffBits on
    };
    const Case cases[] = {
        // Rows are 3 bytes padded to 4; the bottom row (5 6 7) comes first.
        {"8 bits", 8,
         "05060700"
         "01020300"},
        // Two pixels a byte, the left one in the high nibble; 2 bytes padded to 4.
        {"4 bits", 4,
         "5670"
         "0000"
         "1230"
         "0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Rgb> palette(size_t{1} << c.bits, Rgb{0x10, 0x20, 0x30});
        palette[1] = {0xAA, 0xBB, 0xCC};
        const std::vector<uint8_t> indices = {1, 2, 3, 5, 6, 7};
        const Result<std::string> encoded = encodePalettedBmp(3, 2, c.bits, palette, indices);
        ASSERT_TRUE(encoded.ok()) << encoded.reason();
        const std::string& bmp = encoded.value();
        const size_t offBits = 54 + 4 * palette.size();
        ASSERT_EQ(bmp.size(), offBits + c.pixelsHex.size() / 2);
        EXPECT_EQ(hex(bmp.substr(0, 2)), "424d");
        EXPECT_EQ(hex(bmp.substr(10, 4)), c.bits == 8 ? "36040000" : "76000000");
        // biWidth 3, biHeight 2, planes 1, bit count, BI_RGB, image size.
        EXPECT_EQ(hex(bmp.substr(14, 24)), std::string("28000000"
                                                       "03000000"
                                                       "02000000"
                                                       "0100") +
                                               (c.bits == 8 ? "0800" : "0400") + "00000000" +
                                               "08000000");
        EXPECT_EQ(hex(bmp.substr(46, 4)), c.bits == 8 ? "00010000" : "10000000");  // biClrUsed
        EXPECT_EQ(hex(bmp.substr(58, 4)), "ccbbaa00");  // entry 1 as blue, green, red, 0
        EXPECT_EQ(hex(bmp.substr(offBits)), c.pixelsHex);
    }
}

TEST(EncodePalettedBmp, RefusesWhatItCannotWriteAndSaysWhy) {
    const std::vector<Rgb> palette(256);
    const std::vector<uint8_t> six(6, 0);
    struct Case {
        int width, height, bits;
        std::span<const uint8_t> indices;
        std::string reason;
    };
    const Case cases[] = {
        {3, 2, 24, six, "a paletted bitmap has 4 or 8 bits a pixel, not 24"},
        {3, 3, 8, six, "a bitmap of 3 x 3 pixels cannot be made of 6 of them"},
        {0, 2, 8, {}, "a bitmap of 0 x 2 pixels has none"},
    };
    for (const Case& c : cases) {
        const Result<std::string> encoded =
            encodePalettedBmp(c.width, c.height, c.bits, palette, c.indices);
        EXPECT_FALSE(encoded.ok());
        EXPECT_EQ(encoded.reason(), c.reason);
    }
}

// Lines meeting in a cross and at an end, a street that stops 2 px past another (its corner snaps
// onto the other's end and the 3-px stub beyond is dropped), a sliver within the snap radius of a
// corner (it collapses into the corner) and a line far away (an island, dropped):
//
//        |
//   -----+-----+
//        |     |
//        +     |
//   -----------+-   (stub)               ------  (island)
TEST(BuildStreetGraph, CornersStubsAndIslands) {
    const std::vector<StreetLine> lines = {
        {0, {{0, 50}, {100, 50}}},   {1, {{50, 0}, {50, 100}}},  {2, {{100, 50}, {100, 150}}},
        {3, {{0, 152}, {103, 152}}}, {4, {{52, 102}, {48, 98}}}, {5, {{400, 400}, {500, 400}}},
    };
    const StreetGraph g = buildStreetGraph(lines, 4, 10);
    using Corner = std::pair<int, int>;
    std::set<Corner> corners;
    for (const StreetNode& n : g.nodes) {
        corners.insert({n.x, n.y});
    }
    EXPECT_EQ(
        corners,
        (std::set<Corner>{{0, 50}, {50, 50}, {100, 50}, {50, 0}, {50, 100}, {100, 150}, {0, 152}}));
    std::set<std::pair<Corner, Corner>> edges;
    for (const StreetEdge& e : g.edges) {
        const Corner a{g.nodes[e.from].x, g.nodes[e.from].y};
        const Corner b{g.nodes[e.to].x, g.nodes[e.to].y};
        edges.insert(std::minmax(a, b));
    }
    const std::set<std::pair<Corner, Corner>> expected = {
        {{0, 50}, {50, 50}},   {{50, 50}, {100, 50}},   {{50, 0}, {50, 50}},
        {{50, 50}, {50, 100}}, {{100, 50}, {100, 150}}, {{0, 152}, {100, 150}}};
    EXPECT_EQ(edges, expected);
    EXPECT_EQ(g.edges.size(), expected.size());
    for (size_t n = 0; n < g.nodes.size(); ++n) {
        for (int e : g.adjacency[n]) {
            EXPECT_TRUE(g.edges[e].from == static_cast<int>(n) ||
                        g.edges[e].to == static_cast<int>(n));
        }
    }
}

// One row per name drawn, in the order given: the middle of the text rounded to the nearest
// pixel (halves away from zero), and quotes only round a name that holds a comma, a quote or a
// line break, with its own quotes doubled.
TEST(DemoPlacesCsv, RowsAndQuoting) {
    struct Case {
        DrawnName name;
        const char* row;
    };
    const Case cases[] = {
        {{"ул. Мира", {643.4, 92.5}}, "ул. Мира,643,93,label\n"},
        {{"з-д «Рассвет»", {0, 1799.6}}, "з-д «Рассвет»,0,1800,label\n"},
        {{"Мира, 5", {10, 20}}, "\"Мира, 5\",10,20,label\n"},
        {{"кафе \"Ёлка\"", {10.49, 20.51}}, "\"кафе \"\"Ёлка\"\"\",10,21,label\n"},
        {{"две\nстроки", {1, 2}}, "\"две\nстроки\",1,2,label\n"},
        {{"ул. Мира", {2320, 340}}, "ул. Мира,2320,340,label\n"},  // a name printed twice
    };
    std::vector<DrawnName> names;
    std::string expected = "name,x,y,kind\n";
    for (const Case& c : cases) {
        names.push_back(c.name);
        expected += c.row;
    }
    EXPECT_EQ(demoPlacesCsv(names), expected);
    EXPECT_EQ(demoPlacesCsv({}), "name,x,y,kind\n");
}

class DemoNetwork : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_city = new City(buildDemoCity(kDemoMapWidth, kDemoMapHeight));
        s_routes = new std::vector<DemoRoute>(buildDemoRoutes(*s_city));
    }
    static void TearDownTestSuite() {
        delete s_routes;
        delete s_city;
    }
    static City* s_city;
    static std::vector<DemoRoute>* s_routes;
};
City* DemoNetwork::s_city = nullptr;
std::vector<DemoRoute>* DemoNetwork::s_routes = nullptr;

// About 60 numbers: most there and back as two consecutive records, four rings of kind 1, six one
// way; no number used by two different services.
TEST_F(DemoNetwork, NumbersAndKinds) {
    const std::vector<DemoRoute>& routes = *s_routes;
    int pairs = 0, rings = 0, oneWay = 0;
    std::set<int> numbers;
    for (size_t k = 0; k < routes.size();) {
        ASSERT_GE(routes[k].number, 1);
        ASSERT_LE(routes[k].number, 400);
        EXPECT_TRUE(numbers.insert(routes[k].number).second) << routes[k].number;
        if (k + 1 < routes.size() && routes[k + 1].number == routes[k].number) {
            EXPECT_EQ(routes[k].kind, 0);
            EXPECT_EQ(routes[k + 1].kind, 0);
            ++pairs;
            k += 2;
        } else {
            (routes[k].kind == 1 ? rings : oneWay)++;
            ++k;
        }
    }
    EXPECT_EQ(pairs, 50);
    EXPECT_EQ(rings, 4);
    EXPECT_EQ(oneWay, 6);
    // In order of their numbers, as a printed timetable lists them.
    for (size_t k = 1; k < routes.size(); ++k) {
        EXPECT_LE(routes[k - 1].number, routes[k].number);
    }
}

// Every point is a street corner; the drive between two points follows streets from corner to
// corner, and the straight segment strays no more than 4 px from them.
TEST_F(DemoNetwork, RoutesRunAlongStreets) {
    const StreetGraph& g = s_city->graph;
    std::map<std::pair<int, int>, bool> adjacent;
    for (const StreetEdge& e : g.edges) {
        adjacent[{e.from, e.to}] = adjacent[{e.to, e.from}] = true;
    }
    for (const DemoRoute& route : *s_routes) {
        SCOPED_TRACE("route " + std::to_string(route.number));
        ASSERT_GE(route.nodes.size(), 2u);
        ASSERT_LE(route.nodes.size(), 30u);
        for (size_t k = 0; k + 1 < route.path.size(); ++k) {
            ASSERT_TRUE(adjacent.count({route.path[k], route.path[k + 1]}));
        }
        // The points appear in the drive in order, and each segment keeps within 4 px of the
        // streets driven between its two points.
        std::vector<size_t> at;
        for (int node : route.nodes) {
            size_t k = at.empty() ? 0 : at.back() + 1;
            while (k < route.path.size() && route.path[k] != node) {
                ++k;
            }
            ASSERT_LT(k, route.path.size());
            at.push_back(k);
        }
        ASSERT_EQ(at.front(), 0u);
        ASSERT_EQ(at.back(), route.path.size() - 1);
        for (size_t k = 0; k + 1 < route.nodes.size(); ++k) {
            Polyline driven;
            for (size_t i = at[k]; i <= at[k + 1]; ++i) {
                driven.push_back(g.position(route.path[i]));
            }
            const Point a = g.position(route.nodes[k]);
            const Point b = g.position(route.nodes[k + 1]);
            for (double t = 0; t <= 1; t += 0.05) {
                EXPECT_LE(distanceToPolyline(lerp(a, b, t), driven), 4.0);
            }
        }
    }
}

// The network meets: at the busiest corners many routes stop, so that queries find several.
TEST_F(DemoNetwork, RoutesShareCorners) {
    std::map<int, std::set<int>> numbersAt;
    for (const DemoRoute& route : *s_routes) {
        for (int node : route.path) {
            numbersAt[node].insert(route.number);
        }
    }
    int busy = 0;
    for (const auto& [node, numbers] : numbersAt) {
        busy += numbers.size() >= 8 ? 1 : 0;
    }
    EXPECT_GE(busy, 20);
}

}  // namespace
