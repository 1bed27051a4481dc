// The demo city's landmarks, which routes start at, end at or pass through, and the labels of its
// districts and places.
#include "tools/democity/city_builder.h"

namespace korvane::democity {

namespace city_building {

// Checks every node and keeps the first of several equally near ones. If no node has two
// neighbours the result is 0, so the street graph has to be built before this is called.
int CityBuilder::nodeNear(Point p) const {
    const StreetGraph& g = m_city.graph;
    int best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (size_t n = 0; n < g.nodes.size(); ++n) {
        if (g.adjacency[n].size() < 2) {
            continue;  // a dead end is no place for a terminus
        }
        const double d = distance(g.position(static_cast<int>(n)), p);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(n);
        }
    }
    return best;
}

// Each landmark is stored as a node of the street graph, not as a point: the coordinates only say
// where to look. A change to the streets can therefore move a landmark to another corner. The
// names also serve as keys for findLandmark in addLabels.
void CityBuilder::addLandmarks() {
    auto add = [&](const char* name, Point p) { m_city.landmarks.push_back({name, nodeNear(p)}); };
    add("Вокзал", polygonCentroid(m_stationSquare) + m_stationNormal * 30);
    // The middle of one side of the market, between two grid corners. With cells {3, 4, 5, 6}
    // these are (3, 7) and (6, 7); the + 1 steps from a cell's near corner to its far one.
    add("Центральный рынок", lerp(m_old.at(m_marketCells[0], m_marketCells[3] + 1),
                                  m_old.at(m_marketCells[2] + 1, m_marketCells[3] + 1), 0.5));
    add("пл. Свободы", m_old.at(m_squareCell.first, m_squareCell.second + 1));
    add("Городской парк", m_old.at(m_parkCells[0], m_parkCells[1]));
    add("Завод", m_old.at(m_worksCells[0], m_worksCells[3] + 1));
    add("Парк Победы", m_new.at(m_victoryParkCells[0], m_victoryParkCells[1]));
    add("Северный", at(900, 140));
    add("Садовый", at(1560, 110));
    add("Лесной", at(2300, 260));
    add("Восточный", at(2330, 720));
    add("Западный", at(90, 800));
    add("Речной порт", at(200, 1060));
    add("Больница", at(330, 300));
    add("Университет", at(1330, 470));
    add("Микрорайон", at(2300, 1350));
    add("Заречье", at(2150, 1700));
    add("Стадион", at(1560, 1560));
    add("Южный", at(1200, 1720));
    add("Кирпичный", at(800, 1720));
    add("Юго-Западный", at(420, 1700));
    add("Лесозавод", at(100, 1450));
}

// Runs after addLandmarks, because some labels are placed by looking up landmarks. The painter
// draws and reports the labels in the order they are added here.
void CityBuilder::addLabels() {
    auto label = [&](const char* text, Point at, LabelStyle style, double angle = 0) {
        m_city.labels.push_back({text, at, angle, style});
    };
    // The first row is given as the last one too, so the outline covers only the top row of the
    // park's cells and the name sits near its upper edge instead of in the middle.
    const Polygon parkTop =
        m_old.outline(m_parkCells[0], m_parkCells[1], m_parkCells[2], m_parkCells[1]);
    label("Городской парк", polygonCentroid(parkTop) + Point{0, -30}, LabelStyle::Park);
    label("Парк Победы", polygonCentroid(plazaOutline(m_new, m_victoryParkCells)),
          LabelStyle::Park);
    label("Сквер", polygonCentroid(m_old.cell(m_gardenCells[0], m_gardenCells[1])),
          LabelStyle::Park);
    label("Центральный рынок", polygonCentroid(plazaOutline(m_old, m_marketCells)) + Point{0, -28},
          LabelStyle::Place);
    label("з-д «Рассвет»", polygonCentroid(plazaOutline(m_old, m_worksCells)) + Point{0, 0},
          LabelStyle::Place);
    label("пл. Свободы", polygonCentroid(m_old.cell(m_squareCell.first, m_squareCell.second)),
          LabelStyle::Place);
    label("ВОКЗАЛ", m_city.stationSymbol + m_stationDirection * 110, LabelStyle::Place);
    // Landmarks that minibuses go to, beside the corner that serves them.
    const struct {
        // The key must match the name given in addLandmarks letter for letter; the printed text is
        // separate and may differ. Offsets are in map pixels with y downwards, so {62, -22} is to
        // the right and up.
        const char* landmark;
        const char* text;
        Point offset;
    } landmarkLabels[] = {
        {"Университет", "Университет", {62, -22}},
        {"Больница", "Больница", {0, -26}},
        {"Стадион", "Стадион", {0, 30}},
        {"Речной порт", "Речной порт", {60, -26}},
    };
    for (const auto& l : landmarkLabels) {
        const Landmark landmark = findLandmark(m_city, l.landmark);
        // A landmark that is not found gets no label, and nothing reports it.
        if (landmark.node >= 0) {
            label(l.text, m_city.graph.position(landmark.node) + l.offset, LabelStyle::Place);
        }
    }
    label("ЗАРЕЧЬЕ", at(1650, 1250), LabelStyle::District, -26);
    label("ЦЕНТР", m_centre + Point{-150, -150}, LabelStyle::District);
    label("СЕВЕРНЫЙ", at(1500, 150), LabelStyle::District);
    label("ЗАПАДНЫЙ", at(260, 900), LabelStyle::District);
    // The river's name, twice, along its course, where no bridge crosses.
    const double riverLength = polylineLength(m_city.river);
    // Searches two stretches of the river, from 15% to about 45% of its length and from 60% to
    // about 90%, in steps of 1%. The first suitable point in each gets the name, and a stretch
    // without one stays unnamed.
    for (double from : {0.15, 0.6}) {
        for (double at = from; at < from + 0.3; at += 0.01) {
            Point d;
            const Point p = pointAlong(m_city.river, riverLength * at, &d);
            // The point must be more than 70 pixels from any bridge and at least 60 inside the
            // left and right frame lines, so that the name is not cut off by the margin.
            if (nearestEdgeDistance(p) > 70 && p.x > m_city.frameMargin + 60 &&
                p.x < m_city.width - m_city.frameMargin - 60) {
                label("р. Светлая", p, LabelStyle::Water, std::atan2(d.y, d.x) * 180 / kPi);
                break;
            }
        }
    }
}

// Measures to the nearest bridge, despite the general name. Without any bridge the result is
// infinity, which passes the caller's test for enough distance.
double CityBuilder::nearestEdgeDistance(Point p) const {
    const StreetGraph& g = m_city.graph;
    double best = std::numeric_limits<double>::infinity();
    for (const StreetEdge& e : g.edges) {
        // Streets along the banks do not count: only those that cross the water.
        const Point a = g.position(e.from);
        const Point b = g.position(e.to);
        // An edge crosses the water if its middle is within the river's half width of the centre
        // line, the same rule as Painter::isBridge.
        if (distanceToPolyline(lerp(a, b, 0.5), m_city.river) < m_city.riverHalfWidth) {
            best = std::min(best, distanceToSegment(p, a, b));
        }
    }
    return best;
}

}  // namespace city_building

}  // namespace korvane::democity
