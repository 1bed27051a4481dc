// The demo city's streets: the frame boxes, the river and the railway, the old town's grid with
// its ring boulevard, the district across the river, the station, the through roads, and the
// cutting of every street where it may not run.
#include "tools/democity/city_builder.h"

namespace korvane::democity {

namespace city_building {

// The two boxes sit 14 units inside the frame margin, in opposite corners. The legend is anchored
// at the bottom right, so its own scaled size is subtracted as well: with m_sx at 1 its left edge
// is 484 units left of the margin line. forbidden() tests both boxes, so they must be set before
// cutLines() runs.
void CityBuilder::placeFrameBoxes() {
    const double m = m_city.frameMargin;
    m_city.cartouche = {m + 14, m + 14, 500 * m_sx, 150 * m_sy};
    m_city.legend = {m_city.width - m - 14 - 470 * m_sx, m_city.height - m - 14 - 200 * m_sy,
                     470 * m_sx, 200 * m_sy};
}

// River and railway are listed from west to east. That direction matters later: offsetPolyline()
// puts positive offsets on the north side of an eastward line, and both embankments and the street
// along the tracks rely on it.
void CityBuilder::traceRiverAndRailway() {
    m_city.river =
        smoothCurve({at(-120, 1130), at(220, 1150), at(520, 1262), at(820, 1322), at(1120, 1262),
                     at(1380, 1112), at(1640, 968), at(1920, 912), at(2170, 968), at(2520, 900)},
                    10);
    m_city.railway =
        smoothCurve({at(-120, 452), at(260, 420), at(640, 352), at(1000, 316), at(1380, 330),
                     at(1760, 420), at(2060, 600), at(2260, 820), at(2400, 1030), at(2520, 1250)},
                    10);
    m_centre = at(1030, 700);
    // The smaller scale decides, so the ring does not outgrow the tighter direction of the map:
    // scales of 1 and 0.5 give a radius of 165.
    m_ringRadius = 330 * std::min(m_sx, m_sy);
}

// The order is fixed by data and by chance. Naming needs the main lines that layOldGrid() picks,
// the lanes need its merged cells, and both the grid and the lanes draw from m_rng, so swapping
// steps would change the whole city.
void CityBuilder::layOldSide() {
    const OldTownMains mains = layOldGrid();
    nameOldGrid(mains);
    layOldLanes();
    layRingAndEmbankment();
}

CityBuilder::OldTownMains CityBuilder::layOldGrid() {
    // Both ranges overshoot the map, because turning the grid by 0.13 radians, about 7.4 degrees,
    // would otherwise leave bare corners.
    const std::vector<double> us = spacedValues(m_rng, -260, m_city.width + 260, 100, 138);
    const std::vector<double> vs = spacedValues(m_rng, -260, m_city.height + 200, 92, 124);
    const Point centre = m_centre;
    m_old = makeLattice(us, vs, [centre](double u, double v) {
        Point p = rotateAbout({u, v}, centre, 0.13);
        // The waves bend the straight grid by at most 24 units across and 20 down. The second wave
        // reads the x that the first has already shifted, so the order of the two lines is part of
        // the shape.
        p.x += 24 * std::sin(p.y / 430 + 0.7);
        p.y += 20 * std::sin(p.x / 390 + 1.9);
        return p;
    });
    // The main streets: the row and the column through the centre, two more columns that
    // cross the river by bridges.
    m_squareCell = m_old.cellNear(m_centre);
    const int mainRow = m_squareCell.second;
    const int mainColumn = m_squareCell.first;
    const int westColumn = m_old.cellNear(at(330, 900)).first;
    const int eastColumn = m_old.cellNear(at(1900, 820)).first;
    // A cell (i, j) lies between rows j and j + 1, so these two rows are the avenues on both sides
    // of the central square.
    auto isMainRow = [=](int j) { return j == mainRow || j == mainRow + 1; };
    auto isMainColumn = [=](int i) {
        return i == mainColumn || i == westColumn || i == eastColumn;
    };
    // Blocks merged into larger grounds: the market, the park, the works, and a few schools
    // and hospitals, chosen by chance but away from the centre. None swallows a main street.
    auto ground = [&](Point p, int wide, int tall) {
        std::array<int, 4> c = cellsAround(m_old, p, wide, tall);
        auto swallowsColumn = [&] {
            for (int i = c[0] + 1; i <= c[2]; ++i) {
                if (isMainColumn(i)) {
                    return true;
                }
            }
            // Nor does it reach into the ring boulevard.
            for (const Point& corner : m_old.outline(c[0], c[1], c[2], c[3])) {
                const Point d = corner - m_centre;
                // The ellipse equation of the ring, widened by 25 units on each axis: a value
                // below 1 means that the corner is inside.
                if (std::hypot(d.x / (m_ringRadius * kRingStretch + 25),
                               d.y / (m_ringRadius + 25)) < 1) {
                    return true;
                }
            }
            return false;
        };
        auto swallowsRow = [&] {
            for (int j = c[1] + 1; j <= c[3]; ++j) {
                if (isMainRow(j)) {
                    return true;
                }
            }
            return false;
        };
        while (swallowsRow() && c[1] > 0) {
            --c[1];
            --c[3];
        }
        while (swallowsColumn() && c[0] > 0) {
            --c[0];
            --c[2];
        }
        return c;
    };
    m_marketCells = ground(at(330, 570), 1, 0);
    m_parkCells = ground(at(610, 1110), 1, 1);
    m_worksCells = ground(at(1600, 500), 1, 1);
    // The garden's cells are only remembered. They are not in the merge below, so the streets
    // round and through them stay in the lattice.
    m_gardenCells = cellsAround(m_old, at(1120, 560), 0, 0);
    for (const auto& c : {m_marketCells, m_parkCells, m_worksCells}) {
        m_old.merge(c[0], c[1], c[2], c[3]);
    }
    // Fourteen attempts, not fourteen merges: one that falls near the ring or would remove a piece
    // of a main street is dropped without a replacement.
    for (int k = 0; k < 14; ++k) {
        // A lattice with n columns of crossings has n - 1 cells across, the last being n - 2.
        // Stopping at n - 3 keeps the neighbour i + 1 a real cell; rows work the same way.
        const int i = m_rng.uniform(1, m_old.columns() - 3);
        const int j = m_rng.uniform(1, m_old.rows() - 3);
        if (distance(m_old.cellCentre(i, j), m_centre) < m_ringRadius + 120) {
            continue;
        }
        // A merge takes out one piece of street; never one of a main street.
        if (m_rng.chance(1, 2)) {
            // Joining cells i and i + 1 side by side removes the piece of column i + 1 between
            // them, so that is the line to check. The other branch joins cells one above the other
            // and checks row j + 1.
            if (!isMainColumn(i + 1)) {
                m_old.merge(i, j, i + 1, j);
            }
        } else if (!isMainRow(j + 1)) {
            m_old.merge(i, j, i, j + 1);
        }
    }
    return {mainRow, mainColumn, westColumn, eastColumn};
}

// Gives each row and column one street, however many separate runs its gaps leave, so all pieces
// of a line share a name. The counters wrap round the name lists, so a large grid repeats names.
void CityBuilder::nameOldGrid(const OldTownMains& mains) {
    const int mainRow = mains.row;
    const int mainColumn = mains.column;
    const int westColumn = mains.westColumn;
    const int eastColumn = mains.eastColumn;
    size_t nameNS = 0;
    size_t nameWE = 0;
    for (int j = 0; j < m_old.rows(); ++j) {
        StreetKind kind = StreetKind::Street;
        std::string name;
        if (j == mainRow) {
            kind = StreetKind::Avenue;
            name = "Советская ул.";
        } else if (j == mainRow + 1) {
            kind = StreetKind::Avenue;
            name = "ул. Кольцовская";
        } else {
            // Skips names that must not be given to an ordinary row, such as those of the two
            // avenues. The list has to hold at least one other name, or this loop would not end.
            do {
                name = kWestEastNames[nameWE++ % kWestEastNames.size()];
            } while (name == "Советская ул." || name == "ул. Кольцовская" || name == "ул. Чапаева");
        }
        const int street = addStreet(name, kind);
        emitLatticeRow(m_old, j, street, {false, kind == StreetKind::Avenue, 1, true});
    }
    for (int i = 0; i < m_old.columns(); ++i) {
        StreetKind kind = StreetKind::Street;
        std::string name;
        LineRules rules{false, false, 1, true};
        if (i == mainColumn) {
            kind = StreetKind::Avenue;
            name = "пр. Революции";
            // A main column may bridge the river and cross the railway. Side 0 means that it
            // belongs to neither bank, so forbidden() does not hold it to one.
            rules = {true, true, 0, true};
        } else if (i == westColumn) {
            kind = StreetKind::Avenue;
            name = "Заводская ул.";
            rules = {true, true, 0, true};
        } else if (i == eastColumn) {
            kind = StreetKind::Avenue;
            name = "Ленинский пр.";
            rules = {true, true, 0, true};
        } else {
            name = kNorthSouthNames[nameNS++ % kNorthSouthNames.size()];
            // Of the ordinary columns, numbers 2, 7, 12 and so on cross the tracks; the others are
            // cut off at the railway.
            rules.crossesRailway = (i % 5 == 2);
        }
        const int street = addStreet(name, kind);
        emitLatticeColumn(m_old, i, street, rules);
    }
}

// A lane splits a cell in two: it joins the middles of the cell's upper and lower row sides. The
// outermost cells are left out by the loop bounds.
void CityBuilder::layOldLanes() {
    size_t lane = 0;
    for (int i = 1; i + 2 < m_old.columns(); ++i) {
        for (int j = 1; j + 2 < m_old.rows(); ++j) {
            const Point middle = m_old.cellCentre(i, j);
            // The chance is drawn only for cells outside the ring. Reordering these conditions
            // would use up random numbers differently and change everything laid afterwards.
            if (distance(middle, m_centre) < m_ringRadius + 60 || !m_rng.chance(1, 7) ||
                isSpecialCell(m_old, i, j)) {
                continue;
            }
            // A gap on any of the four sides means that the cell has been merged with a neighbour.
            // The lane would then end where there is no street, or run across a larger ground.
            if (m_old.rowGap[j + 1][i] || m_old.columnGap[i + 1][j] || m_old.rowGap[j][i] ||
                m_old.columnGap[i][j]) {
                continue;
            }
            const Point from = lerp(m_old.at(i, j), m_old.at(i + 1, j), 0.5);
            const Point to = lerp(m_old.at(i, j + 1), m_old.at(i + 1, j + 1), 0.5);
            const int street = addStreet(kLaneNames[lane++ % kLaneNames.size()], StreetKind::Lane);
            addLine(street, {from, to}, {false, false, 1, true});
        }
    }
}

void CityBuilder::layRingAndEmbankment() {
    // The ring boulevard, laid out as the old town's earthworks were: sixteen straight pieces.
    Polyline ring;
    // The loop takes one step more than there are sides, and the remainder brings it back to
    // corner 0, which closes the ring exactly. The half step puts the first of sixteen corners at
    // 11.25 degrees, so that a flat side, not a corner, faces each axis.
    for (int k = 0; k <= kRingSides; ++k) {
        const double t = 2 * kPi * (k % kRingSides + 0.5) / kRingSides;
        ring.push_back(m_centre + Point{m_ringRadius * kRingStretch * std::cos(t),
                                        m_ringRadius * std::sin(t)});
    }
    addLine(addStreet("Кольцевой б-р", StreetKind::Boulevard), ring, {false, false, 1, true});

    // Embankment of the old side.
    const Polyline north = offsetPolyline(m_city.river, kEmbankmentOffset);
    // The positive offset is the north bank; layRiverSide() uses the negative one for the south.
    addLine(addStreet("Набережная ул.", StreetKind::Street), north, {true, false, 0, true});
}

// Lays a second lattice, described relative to its pivot and turned by -0.46 radians, about 26
// degrees the other way from the old town. It is built larger than the bank it serves; side -1
// makes cutLines() remove what falls on the old side.
void CityBuilder::layRiverSide() {
    const Point pivot = at(1700, 1400);
    const std::vector<double> us = spacedValues(m_rng, -1500, 1600, 150, 196);
    const std::vector<double> vs = spacedValues(m_rng, -1300, 1100, 128, 170);
    m_new = makeLattice(us, vs, [pivot](double u, double v) {
        Point p = rotateAbout(pivot + Point{u, v}, pivot, -0.46);
        p.y += 10 * std::sin(p.x / 300);
        return p;
    });
    m_victoryParkCells = cellsAround(m_new, at(1950, 1420), 1, 0);
    m_new.merge(m_victoryParkCells[0], m_victoryParkCells[1], m_victoryParkCells[2],
                m_victoryParkCells[3]);
    // One counter serves rows and columns, so the columns take up the name list where the rows
    // left off.
    size_t name = 0;
    for (int j = 0; j < m_new.rows(); ++j) {
        const int street = addStreet(kRiverSideNames[name++ % kRiverSideNames.size()],
                                     j % 3 == 1 ? StreetKind::Avenue : StreetKind::Street);
        emitLatticeRow(m_new, j, street, {false, true, -1, true});
    }
    for (int i = 0; i < m_new.columns(); ++i) {
        const int street =
            addStreet(kRiverSideNames[name++ % kRiverSideNames.size()], StreetKind::Street);
        emitLatticeColumn(m_new, i, street, {false, true, -1, true});
    }
    const Polyline south = offsetPolyline(m_city.river, -kEmbankmentOffset);
    addLine(addStreet("Заречная наб.", StreetKind::Street), south, {true, false, 0, false});
}

void CityBuilder::layStation() {
    const double length = polylineLength(m_city.railway);
    // The point of the railway nearest to where the station stands.
    double best = std::numeric_limits<double>::infinity();
    // Samples the railway every 2 units. The strict comparison keeps the first of equally near
    // points.
    for (double s = 0; s < length; s += 2) {
        const double d = distance(pointAlong(m_city.railway, s), at(610, 350));
        if (d < best) {
            best = d;
            m_stationAlong = s;
        }
    }
    Point direction;
    const Point station = pointAlong(m_city.railway, m_stationAlong, &direction);
    // Towards the centre: the normal that points south, away from the railway's north side.
    Point normal{-direction.y, direction.x};
    // With y growing downwards, a positive y points south. After this flip, positive offsets below
    // lie on the side of the hall and the square.
    if (normal.y < 0) {
        normal = normal * -1.0;
    }
    m_stationDirection = direction;
    m_stationNormal = normal;
    // Three extra tracks beside the main line, each reaching 230 units either way from the
    // station. pointAlong() clamps distances that run off the railway's ends.
    for (double offset : {-17.0, 17.0, 31.0}) {
        Polyline track;
        for (double s = m_stationAlong - 230; s <= m_stationAlong + 230; s += 10) {
            Point d;
            const Point p = pointAlong(m_city.railway, s, &d);
            // The offset shrinks to nothing over the last 70 units, so the tracks run into the
            // main line. At 35 units from the end the factor is 0.5, and a track 31 units out is
            // at 15.5.
            const double fade = std::min(1.0, (230 - std::abs(s - m_stationAlong)) / 70);
            const Point n{-d.y, d.x};
            // The dot product with the station's normal turns the local normal to the same side,
            // whichever way it points, so that a track never changes sides on a bend.
            track.push_back(p + n * (offset * (normal.y * n.y + normal.x * n.x) * fade));
        }
        m_city.stationTracks.push_back(track);
    }
    // The platforms fill the spaces between tracks: -9 lies between -17 and the main line at 0, 9
    // between 0 and 17, and 24 between 17 and 31.
    for (double offset : {-9.0, 9.0, 24.0}) {
        m_city.areas.push_back(
            {AreaKind::Platform,
             orientedRect(station + normal * offset, direction, 150, offset == 24.0 ? 3 : 2.5)});
    }
    m_city.areas.push_back(
        {AreaKind::StationHall, orientedRect(station + normal * 54, direction, 62, 13)});
    m_city.stationSymbol = station + normal * 54;
    m_stationSquare = orientedRect(station + normal * 104, direction, 92, 30);
    // The station's grounds, where no other street runs: from the tracks to the square.
    m_stationGrounds = orientedRect(station + normal * 70, direction, 96, 64);
    Polyline around(m_stationSquare.begin(), m_stationSquare.end());
    around.push_back(m_stationSquare.front());
    const int street = addStreet("Вокзальная пл.", StreetKind::Street);
    LineRules rules{false, false, 1, false};
    addLine(street, around, rules);
    // Remembers the line just added by its index in m_pending, so this must directly follow
    // addLine(), and the list must not be reordered before cutLines(). The street round the square
    // lies in the station's grounds and would otherwise be cut away.
    m_plazaExempt.push_back(m_pending.size() - 1);
}

// Needs the square and the works from layOldGrid() and the station square from layStation(). The
// diagonals are drawn from middle to middle; cutLines() later trims them back to the edges of
// those places.
void CityBuilder::layThroughRoads() {
    const Polygon square = m_old.cell(m_squareCell.first, m_squareCell.second);
    const Point squareMiddle = polygonCentroid(square);
    const Point stationFront = polygonCentroid(m_stationSquare);
    addLine(addStreet("Вокзальный пр.", StreetKind::Avenue), {squareMiddle, stationFront},
            {false, false, 1, true});
    const Point works = polygonCentroid(
        m_old.outline(m_worksCells[0], m_worksCells[1], m_worksCells[2], m_worksCells[3]));
    addLine(addStreet("Заводской пр.", StreetKind::Avenue), {squareMiddle, works},
            {false, false, 1, true});
    // North of the railway, a street along the tracks joins the crossings.
    Polyline along;
    const double length = polylineLength(m_city.railway);
    for (double s = 0; s <= length; s += 10) {
        along.push_back(pointAlong(m_city.railway, s));
    }
    // forbidden() clears a band of the half width plus 10 along the railway. At plus 13 this
    // street runs 3 units outside it.
    addLine(addStreet("Железнодорожная ул.", StreetKind::Street),
            offsetPolyline(along, kRailwayHalfWidth + 13), {false, false, 1, true});
}

// Splits a row at its gaps into runs of connected crossings. Gap i is the piece between crossings
// i and i + 1, so crossing i still belongs to the run that ends there: with six crossings and a
// gap at 2, the runs are 0 to 2 and 3 to 5.
void CityBuilder::emitLatticeRow(const Lattice& lattice, int j, int street, LineRules rules) {
    Polyline run;
    for (int i = 0; i < lattice.columns(); ++i) {
        run.push_back(lattice.at(i, j));
        if (i + 1 == lattice.columns() || lattice.rowGap[j][i]) {
            // Two gaps in a row leave a single crossing between them, which makes no line.
            if (run.size() >= 2) {
                addLine(street, run, rules);
            }
            run.clear();
        }
    }
}

// The same splitting down a column; here the gaps are indexed by column first and then by row.
void CityBuilder::emitLatticeColumn(const Lattice& lattice, int i, int street, LineRules rules) {
    Polyline run;
    for (int j = 0; j < lattice.rows(); ++j) {
        run.push_back(lattice.at(i, j));
        if (j + 1 == lattice.rows() || lattice.columnGap[i][j]) {
            if (run.size() >= 2) {
                addLine(street, run, rules);
            }
            run.clear();
        }
    }
}

Polygon CityBuilder::plazaOutline(const Lattice& lattice, const std::array<int, 4>& c) const {
    return lattice.outline(c[0], c[1], c[2], c[3]);
}

// Tells whether a line with these rules may not pass through p. The river and railway indexes must
// exist, so it can be called only after cutLines() has built them.
bool CityBuilder::forbidden(Point p, const LineRules& rules, bool plazaExempt) const {
    const double m = m_city.frameMargin + 3;
    if (p.x < m || p.y < m || p.x > m_city.width - m || p.y > m_city.height - m) {
        return true;
    }
    if (m_city.cartouche.contains(p, 3) || m_city.legend.contains(p, 3)) {
        return true;
    }
    // The 3 units of slack keep streets laid exactly at the embankment's offset out of the
    // forbidden band.
    if (!rules.bridge && m_riverIndex->within(p, kEmbankmentOffset - 3)) {
        return true;
    }
    // Side 1 rejects negative values of riverSide() and side -1 positive ones; a point exactly on
    // the line passes for both.
    if (rules.side != 0 && !rules.bridge && riverSide(p) * rules.side < 0) {
        return true;
    }
    if (!rules.crossesRailway && m_railwayIndex->within(p, kRailwayHalfWidth + 10)) {
        return true;
    }
    if (!plazaExempt && pointInPolygon(p, m_stationGrounds)) {
        return true;
    }
    if (rules.keepsOutOfPlazas) {
        for (const Polygon& plaza : m_plazas) {
            if (pointInPolygon(p, plaza)) {
                return true;
            }
        }
    }
    return false;
}

// Turns the pending lines into the city's final ones, keeping only the stretches where forbidden()
// is false. It comes after all laying, since it reads the lines, the merged grounds and the
// station's grounds.
void CityBuilder::cutLines() {
    m_riverIndex = std::make_unique<PolylineIndex>(m_city.river);
    m_railwayIndex = std::make_unique<PolylineIndex>(m_city.railway);
    // Inside these the grid's own streets are already gone; the diagonals and the ring stop at
    // their edge. The outlines are shrunk a little so that the streets round them stay.
    for (const auto& c : {m_marketCells, m_parkCells, m_worksCells}) {
        m_plazas.push_back(shrinkTowardsMiddle(plazaOutline(m_old, c), 4));
    }
    m_plazas.push_back(shrinkTowardsMiddle(plazaOutline(m_new, m_victoryParkCells), 4));
    m_plazas.push_back(shrinkTowardsMiddle(m_old.cell(m_squareCell.first, m_squareCell.second), 4));
    for (size_t k = 0; k < m_pending.size(); ++k) {
        const PendingLine& pending = m_pending[k];
        const bool exempt =
            std::find(m_plazaExempt.begin(), m_plazaExempt.end(), k) != m_plazaExempt.end();
        auto blocked = [&](Point p) { return forbidden(p, pending.rules, exempt); };
        Polyline piece;
        const Polyline& points = pending.line.points;
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const Point a = points[i];
            const Point b = points[i + 1];
            // Steps are at most 1.5 units long: a segment of 10 units gets 7. The minimum of one
            // step avoids dividing by zero when both ends coincide.
            const int steps = std::max(1, static_cast<int>(std::ceil(distance(a, b) / 1.5)));
            bool previousBlocked = blocked(a);
            // Starts a piece at the first open point. On later segments the piece already ends at
            // this point, added as the previous segment's b.
            if (!previousBlocked && piece.empty()) {
                piece.push_back(a);
            }
            for (int s = 1; s <= steps; ++s) {
                const double t = static_cast<double>(s) / steps;
                const bool nowBlocked = blocked(lerp(a, b, t));
                if (nowBlocked != previousBlocked) {
                    // Bisect for the edge of the forbidden place.
                    double lo = static_cast<double>(s - 1) / steps;
                    double hi = t;
                    // Sixteen halvings narrow a step of 1.5 units to about 0.00002. lo keeps the
                    // state before the change and hi the state after it.
                    for (int r = 0; r < 16; ++r) {
                        const double mid = (lo + hi) / 2;
                        (blocked(lerp(a, b, mid)) == previousBlocked ? lo : hi) = mid;
                    }
                    // Takes the end of the interval on the allowed side, so the cut point itself
                    // is not forbidden.
                    const Point edge = lerp(a, b, previousBlocked ? hi : lo);
                    if (nowBlocked) {
                        piece.push_back(edge);
                        flush(pending.line.street, piece);
                    } else {
                        piece.push_back(edge);
                    }
                }
                previousBlocked = nowBlocked;
            }
            // When the segment ends blocked, the piece has already been flushed and stays empty
            // until the line comes out again.
            if (!previousBlocked) {
                piece.push_back(b);
            }
        }
        flush(pending.line.street, piece);
    }
}

// Stores a finished piece and empties it for the caller to reuse. An empty piece is accepted and
// stores nothing, so cutLines() can call this at the end of each line without checking.
void CityBuilder::flush(int street, Polyline& piece) {
    // Drop repeated points, keep pieces with some length.
    Polyline clean;
    for (const Point& p : piece) {
        // A cut close to a corner gives two almost equal points; of points within 0.5 of the last
        // one kept, only that one remains.
        if (clean.empty() || distance(clean.back(), p) > 0.5) {
            clean.push_back(p);
        }
    }
    // Drops stubs of 8 units or less, such as the tip of a street between two forbidden places.
    if (clean.size() >= 2 && polylineLength(clean) > 8) {
        m_city.lines.push_back({street, clean});
    }
    piece.clear();
}

}  // namespace city_building

}  // namespace korvane::democity
