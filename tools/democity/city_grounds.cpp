// The demo city's grounds and buildings: parks, squares, the market and the works, and the houses
// and blocks of flats in every whole block.
#include "tools/democity/city_builder.h"

namespace korvane::democity {

namespace city_building {

void CityBuilder::addAreas() {
    std::vector<Area> areas;
    // The old side's grounds come first: the city park runs down to the river, and the
    // district across it, drawn next, covers whatever of the park's blocks lies beyond.
    areas.push_back({AreaKind::Park, plazaOutline(m_old, m_parkCells)});
    // Giving the first row as both the top and the bottom one outlines only the park's top row of
    // cells, so the pond lies at the end away from the river.
    const Polygon parkTop =
        m_old.outline(m_parkCells[0], m_parkCells[1], m_parkCells[2], m_parkCells[1]);
    areas.push_back(
        {AreaKind::Water, ellipse(polygonCentroid(parkTop) + Point{-18, 6}, 46, 22, 0.2, 40)});
    // The district across the river: everything south of the river's centre line.
    Polygon south(m_city.river.begin(), m_city.river.end());
    // The river's points run west to east, so the bottom right corner has to come before the
    // bottom left one or the outline would cross itself. The extra 200 px carry it past the map's
    // edges.
    south.push_back({m_city.width + 200.0, m_city.height + 200.0});
    south.push_back({-200.0, m_city.height + 200.0});
    areas.push_back({AreaKind::RiverSide, south});
    Polygon ring;
    for (int k = 0; k < kRingSides; ++k) {
        // The half step puts the first corner at 11.25 degrees and the last at 348.75, so a flat
        // side of the ring, not a corner, faces due east.
        const double t = 2 * kPi * (k + 0.5) / kRingSides;
        ring.push_back(m_centre + Point{m_ringRadius * kRingStretch * std::cos(t),
                                        m_ringRadius * std::sin(t)});
    }
    areas.push_back({AreaKind::OldTown, ring});
    areas.push_back({AreaKind::Industrial, plazaOutline(m_old, m_worksCells)});
    areas.push_back({AreaKind::Park, plazaOutline(m_new, m_victoryParkCells)});
    areas.push_back({AreaKind::Park, m_old.cell(m_gardenCells[0], m_gardenCells[1])});
    areas.push_back({AreaKind::Market, plazaOutline(m_old, m_marketCells)});
    areas.push_back({AreaKind::Square, m_old.cell(m_squareCell.first, m_squareCell.second)});
    areas.push_back({AreaKind::Square, m_stationSquare});
    // The station items were added first; they go on top of the areas.
    for (const Area& a : m_city.areas) {
        areas.push_back(a);
    }
    m_city.areas = std::move(areas);
}

bool CityBuilder::graphTouches(const Polygon& polygon) const {
    const StreetGraph& g = m_city.graph;
    for (const StreetEdge& e : g.edges) {
        const Point a = g.position(e.from);
        const Point b = g.position(e.to);
        // An edge lying wholly inside crosses no side of the polygon, so the intersection test
        // below would miss it; its end points give it away.
        if (pointInPolygon(a, polygon) || pointInPolygon(b, polygon)) {
            return true;
        }
        for (size_t k = 0; k < polygon.size(); ++k) {
            double t = 0;
            double u = 0;
            if (segmentIntersection(a, b, polygon[k], polygon[(k + 1) % polygon.size()], 0, &t,
                                    &u)) {
                return true;
            }
        }
    }
    return false;
}

// Probes the middle of each side and wants a street edge within 3 px of it. One side without a
// street is enough to turn the block down, which keeps houses out of blocks that are only part of
// a larger ground.
bool CityBuilder::nearStreetOnEverySide(const Polygon& cell) const {
    const StreetGraph& g = m_city.graph;
    for (size_t k = 0; k < cell.size(); ++k) {
        const Point middle = lerp(cell[k], cell[(k + 1) % cell.size()], 0.5);
        bool found = false;
        for (const StreetEdge& e : g.edges) {
            if (distanceToSegment(middle, g.position(e.from), g.position(e.to)) < 3) {
                found = true;
                break;
            }
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

// Tests the corners only, not the sides between them. A corner must be at least 34 + 12 + 10 = 56
// px from the river's centre line and 7 + 24 = 31 px from the railway's line.
bool CityBuilder::clearGround(const Polygon& polygon) const {
    for (const Point& p : polygon) {
        // These rules ask for no exception: no bridge, no railway crossing, either side of the
        // river, and plazas stay closed.
        if (forbidden(p, {false, false, 0, true}, false) ||
            distanceToPolyline(p, m_city.river) < kEmbankmentOffset + 10 ||
            distanceToPolyline(p, m_city.railway) < kRailwayHalfWidth + 24) {
            return false;
        }
    }
    return true;
}

bool CityBuilder::isSpecialCell(const Lattice& lattice, int i, int j) const {
    auto inside = [&](const std::array<int, 4>& c) {
        // The four numbers are first column, first row, last column and last row, with both ends
        // included.
        return i >= c[0] && i <= c[2] && j >= c[1] && j <= c[3];
    };
    // The grid is recognised by its address, so callers must pass m_old or m_new itself; a copy of
    // m_new would be checked against the old side's cells.
    if (&lattice == &m_new) {
        return inside(m_victoryParkCells);
    }
    return inside(m_marketCells) || inside(m_parkCells) || inside(m_worksCells) ||
           inside(m_gardenCells) || (i == m_squareCell.first && j == m_squareCell.second);
}

// The houses and slabs draw from the shared random sequence, and a skipped block draws nothing.
// Changing a test or the loop order therefore changes the sizes of the buildings that follow.
void CityBuilder::addBuildings() {
    for (int i = 0; i + 1 < m_old.columns(); ++i) {
        for (int j = 0; j + 1 < m_old.rows(); ++j) {
            const Polygon cell = m_old.cell(i, j);
            if (isSpecialCell(m_old, i, j)) {
                continue;
            }
            const Polygon inner = insetConvexPolygon(cell, 10);
            if (inner.empty() || !clearGround(inner) || graphTouches(inner) ||
                !nearStreetOnEverySide(cell)) {
                continue;
            }
            if (distance(polygonCentroid(cell), m_centre) < m_ringRadius - 20) {
                // The yard is drawn over the building, and the insets of 28 and 10 px leave a band
                // of building 18 px deep. When no yard is left, the block stays solid.
                const Polygon yard = insetConvexPolygon(cell, 28);
                m_city.areas.push_back({AreaKind::Building, inner});
                if (!yard.empty()) {
                    m_city.areas.push_back({AreaKind::Courtyard, yard});
                }
            } else {
                addHousesAlong(inner);
            }
        }
    }
    for (int i = 0; i + 1 < m_new.columns(); ++i) {
        for (int j = 0; j + 1 < m_new.rows(); ++j) {
            const Polygon cell = m_new.cell(i, j);
            if (isSpecialCell(m_new, i, j)) {
                continue;
            }
            const Polygon inner = insetConvexPolygon(cell, 16);
            if (inner.empty() || !clearGround(inner) || graphTouches(inner) ||
                !nearStreetOnEverySide(cell)) {
                continue;
            }
            addSlabs(inner);
        }
    }
    // Works: three sheds.
    const Polygon works = plazaOutline(m_old, m_worksCells);
    const Point worksMiddle = polygonCentroid(works);
    const Point worksAxis = unit(m_old.at(m_worksCells[2] + 1, m_worksCells[1]) -
                                 m_old.at(m_worksCells[0], m_worksCells[1]));
    const Point worksAcross{-worksAxis.y, worksAxis.x};
    for (int k = -1; k <= 1; ++k) {
        // The sizes given to orientedRect are half sizes: the middle shed is 184 by 30 px and the
        // outer two are 148 by 30. The 20 px shift along the axis staggers them.
        m_city.areas.push_back(
            {AreaKind::Building,
             orientedRect(worksMiddle + worksAcross * (k * 44.0) + worksAxis * (k * 20.0),
                          worksAxis, 92 - 18 * std::abs(k), 15)});
    }
    // Market: rows of stalls.
    const Polygon market = plazaOutline(m_old, m_marketCells);
    const Point marketMiddle = polygonCentroid(market);
    const Point marketAxis = unit(m_old.at(m_marketCells[2] + 1, m_marketCells[1]) -
                                  m_old.at(m_marketCells[0], m_marketCells[1]));
    const Point marketAcross{-marketAxis.y, marketAxis.x};
    for (int k = -2; k <= 2; ++k) {
        // Each row is 7 px deep and the rows are 14 px apart, which leaves aisles of 7 px.
        m_city.areas.push_back(
            {AreaKind::Building,
             orientedRect(marketMiddle + marketAcross * (k * 14.0), marketAxis, 70, 3.5)});
    }
}

Point CityBuilder::unit(Point d) {
    const double len = length(d);
    // Two coinciding points give a zero vector; it becomes (1, 0) instead of causing a division by
    // zero.
    return len > 0 ? d * (1.0 / len) : Point{1, 0};
}

void CityBuilder::addHousesAlong(const Polygon& inner) {
    for (size_t k = 0; k < inner.size(); ++k) {
        const Point a = inner[k];
        const Point b = inner[(k + 1) % inner.size()];
        const double len = distance(a, b);
        const Point along = unit(b - a);
        Point inward{-along.y, along.x};
        // The normal above points into the block when the area is positive. A block wound the
        // other way has a negative area and needs the normal flipped, or its houses would stand in
        // the street.
        if (polygonArea(inner) < 0) {
            inward = inward * -1.0;
        }
        // A house reaches at most 12 + 1 = 13 px inward, so leaving 16 px free at both ends keeps
        // the rows of adjoining sides apart where the corner is about square.
        double s = 16;
        // A side of 46 px or less gets no house. One of 60 px gets exactly one: it ends at 38 px
        // at the furthest, and after the gap too little room remains for another.
        while (s + 14 < len - 16) {
            const double houseLength = m_rng.uniform(12, 22);
            const double depth = m_rng.uniform(8, 12);
            // Length and depth are already drawn here, so a house that doesn't fit still uses up
            // two random values. Testing earlier would shift the sequence.
            if (s + houseLength > len - 16) {
                break;
            }
            const Point middle = a + along * (s + houseLength / 2) + inward * (depth / 2 + 1);
            m_city.areas.push_back(
                {AreaKind::Building, orientedRect(middle, along, houseLength / 2, depth / 2)});
            s += houseLength + m_rng.uniform(5, 10);
        }
    }
}

void CityBuilder::addSlabs(const Polygon& inner) {
    // Needs four corners in order, since corners 1 and 3 are taken as the two neighbours of corner
    // 0.
    const Point a = inner[0];
    const Point b = inner[1];
    const Point d = inner[3];
    const bool wideFirst = distance(a, b) >= distance(a, d);
    const Point along = unit(wideFirst ? b - a : d - a);
    const Point across = unit(wideFirst ? d - a : b - a);
    const double longSide = wideFirst ? distance(a, b) : distance(a, d);
    const double shortSide = wideFirst ? distance(a, d) : distance(a, b);
    // A short side of 120 px gives three slabs, at offsets of -40, 0 and 40 px from the middle. A
    // block narrower than 34 px still gets one.
    const int count = std::max(1, static_cast<int>(shortSide / 34));
    const Point middle = polygonCentroid(inner);
    for (int k = 0; k < count; ++k) {
        const double offset = (k - (count - 1) / 2.0) * (shortSide / count);
        // This is half a slab's length. A long side of 160 px gives 54 to 72, so slabs of 108 to
        // 144 px whose ends don't line up.
        const double slabLength = longSide / 2 - 8 - m_rng.uniform(0, 18);
        m_city.areas.push_back(
            {AreaKind::Building, orientedRect(middle + across * offset, along, slabLength, 6.5)});
    }
}

}  // namespace city_building

}  // namespace korvane::democity
