#include "tools/democity/city_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "tools/democity/pcg32.h"

namespace {

constexpr uint64_t kSeed = 0x50524943ULL;  // any fixed value; changing it redraws the town
constexpr double kPi = 3.14159265358979323846;

constexpr double kRiverHalfWidth = 34;
constexpr double kEmbankmentOffset = kRiverHalfWidth + 12;  // centre of the embankment streets
constexpr double kRailwayHalfWidth = 7;
constexpr double kSnapRadius = 3.5;
constexpr int kRingSides = 16;
constexpr double kRingStretch = 1.08;  // the ring is a little wider than it is tall
constexpr double kStubLength = 14;

// Street names: north-south and west-east streets of the old side, the streets beyond the river.
const std::array kNorthSouthNames = {
    "ул. Гоголя",     "ул. Чехова",      "ул. Пушкина",  "ул. Лермонтова", "ул. Некрасова",
    "ул. Тургенева",  "ул. Островского", "ул. Крылова",  "ул. Толстого",   "ул. Герцена",
    "ул. Белинского", "ул. Маяковского", "ул. Горького", "ул. Есенина",    "ул. Блока",
    "ул. Кольцова",   "ул. Никитина",    "ул. Радищева", "ул. Бунина",     "ул. Фурманова",
    "ул. Щорса",      "ул. Лизюкова",    "ул. Куцыгина", "ул. Кирова",     "ул. Орджоникидзе",
};
const std::array kWestEastNames = {
    "ул. Северная",
    "ул. Лесная",
    "ул. Полевая",
    "ул. Садовая",
    "ул. Мира",
    "ул. Школьная",
    "Советская ул.",
    "ул. Кольцовская",
    "ул. Плехановская",
    "ул. Фридриха Энгельса",
    "ул. Комиссаржевской",
    "ул. Чапаева",
    "ул. Пятницкого",
    "ул. Чайковского",
    "ул. Урицкого",
    "ул. Степана Разина",
    "ул. Донская",
    "ул. Речная",
    "ул. Луговая",
    "ул. Береговая",
};
const std::array kRiverSideNames = {
    "ул. Молодёжная", "ул. Космонавтов",  "ул. Энергетиков", "ул. Юбилейная", "ул. Победы",
    "ул. Строителей", "ул. Олимпийская",  "ул. Новосёлов",   "ул. Дружбы",    "ул. Солнечная",
    "ул. Весенняя",   "ул. Южная",        "ул. Ясная",       "ул. Тенистая",  "ул. Зелёная",
    "ул. Светлая",    "ул. Цветочная",    "ул. Радужная",    "ул. Звёздная",  "ул. Мичурина",
    "ул. Ватутина",   "ул. Циолковского", "ул. Королёва",    "ул. Курчатова", "ул. Гагарина",
    "ул. Титова",     "ул. Терешковой",   "ул. Челюскинцев", "ул. Папанина",  "ул. Шмидта",
};
const std::array kLaneNames = {
    "пер. Тихий",     "пер. Глухой",    "пер. Кривой",  "пер. Липовый", "пер. Банный",
    "пер. Почтовый",  "пер. Аптечный",  "пер. Хлебный", "пер. Рыбный",  "пер. Мостовой",
    "пер. Кузнечный", "пер. Гончарный", "пер. Ямской",  "пер. Конный",  "пер. Старый",
};

// A grid of streets bent out of square: node (i, j) is the corner of column i and row j.
// Rows run west to east, columns north to south; a "gap" is a missing piece between two corners.
struct Lattice {
    std::vector<std::vector<Point>> node;      // [i][j]
    std::vector<std::vector<bool>> rowGap;     // [j][i]: no street from (i, j) to (i + 1, j)
    std::vector<std::vector<bool>> columnGap;  // [i][j]: no street from (i, j) to (i, j + 1)

    int columns() const { return static_cast<int>(node.size()); }
    int rows() const { return node.empty() ? 0 : static_cast<int>(node[0].size()); }
    Point at(int i, int j) const { return node[i][j]; }

    // The outline of the cells i0..i1 x j0..j1, through every corner on its border.
    Polygon outline(int i0, int j0, int i1, int j1) const {
        Polygon out;
        for (int i = i0; i <= i1 + 1; ++i) {
            out.push_back(at(i, j0));
        }
        for (int j = j0 + 1; j <= j1 + 1; ++j) {
            out.push_back(at(i1 + 1, j));
        }
        for (int i = i1; i >= i0; --i) {
            out.push_back(at(i, j1 + 1));
        }
        for (int j = j1; j > j0; --j) {
            out.push_back(at(i0, j));
        }
        return out;
    }
    Polygon cell(int i, int j) const {
        return {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
    }
    Point cellCentre(int i, int j) const { return polygonCentroid(cell(i, j)); }

    // Takes out the streets inside a block of cells, making one large block of them.
    void merge(int i0, int j0, int i1, int j1) {
        for (int j = j0 + 1; j <= j1; ++j) {
            for (int i = i0; i <= i1; ++i) {
                rowGap[j][i] = true;
            }
        }
        for (int i = i0 + 1; i <= i1; ++i) {
            for (int j = j0; j <= j1; ++j) {
                columnGap[i][j] = true;
            }
        }
    }

    // The cell whose middle lies nearest to p.
    std::pair<int, int> cellNear(Point p) const {
        std::pair<int, int> best{0, 0};
        double bestDistance = std::numeric_limits<double>::infinity();
        for (int i = 0; i + 1 < columns(); ++i) {
            for (int j = 0; j + 1 < rows(); ++j) {
                const double d = distance(cellCentre(i, j), p);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = {i, j};
                }
            }
        }
        return best;
    }
};

// Breaks of a grid's spacing: streets some 100 m apart, never quite evenly.
std::vector<double> spacedValues(Pcg32& rng, double from, double to, int minStep, int maxStep) {
    std::vector<double> out;
    for (double v = from; v <= to; v += rng.uniform(minStep, maxStep)) {
        out.push_back(v);
    }
    return out;
}

template <typename Warp>
Lattice makeLattice(const std::vector<double>& us, const std::vector<double>& vs, Warp warp) {
    Lattice lattice;
    lattice.node.assign(us.size(), std::vector<Point>(vs.size()));
    for (size_t i = 0; i < us.size(); ++i) {
        for (size_t j = 0; j < vs.size(); ++j) {
            lattice.node[i][j] = warp(us[i], vs[j]);
        }
    }
    lattice.rowGap.assign(vs.size(), std::vector<bool>(us.size(), false));
    lattice.columnGap.assign(us.size(), std::vector<bool>(vs.size(), false));
    return lattice;
}

Point rotateAbout(Point p, Point centre, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const Point d = p - centre;
    return centre + Point{d.x * c - d.y * s, d.x * s + d.y * c};
}

// A rectangle turned along `direction` (a unit vector): `along` each way along it, `across` each
// way across it.
Polygon orientedRect(Point centre, Point direction, double along, double across) {
    const Point normal{-direction.y, direction.x};
    return {
        centre - direction * along - normal * across, centre + direction * along - normal * across,
        centre + direction * along + normal * across, centre - direction * along + normal * across};
}

Polygon ellipse(Point centre, double rx, double ry, double angle, int points) {
    Polygon out;
    for (int k = 0; k < points; ++k) {
        const double t = 2 * kPi * k / points;
        out.push_back(
            rotateAbout(centre + Point{rx * std::cos(t), ry * std::sin(t)}, centre, angle));
    }
    return out;
}

// Where a street may not run. Lines carry the exceptions: bridges cross the river, a few roads
// cross the railway, and each side of the river has its own grid.
struct LineRules {
    bool bridge = false;           // may cross the river
    bool crossesRailway = false;   // may cross the railway (an overpass or a level crossing)
    int side = 0;                  // 1: north of the river only, -1: south only, 0: either
    bool keepsOutOfPlazas = true;  // stops at the edge of squares, parks and the works
};

struct PendingLine {
    StreetLine line;
    LineRules rules;
};

class CityBuilder {
public:
    CityBuilder(int width, int height) : m_rng(kSeed) {
        m_city.width = width;
        m_city.height = height;
        m_city.frameMargin = 22;
        m_city.riverHalfWidth = kRiverHalfWidth;
        m_city.railwayHalfWidth = kRailwayHalfWidth;
        // Positions below are laid out for a 2400 x 1800 map and scaled to the size asked for.
        m_sx = width / 2400.0;
        m_sy = height / 1800.0;
    }

    City build() {
        placeFrameBoxes();
        traceRiverAndRailway();
        layOldSide();
        layRiverSide();
        layStation();
        layThroughRoads();
        cutLines();
        m_city.graph = buildStreetGraph(m_city.lines, kSnapRadius, kStubLength);
        addAreas();
        addBuildings();
        addLandmarks();
        addLabels();
        return std::move(m_city);
    }

private:
    Point at(double x, double y) const { return {x * m_sx, y * m_sy}; }

    int addStreet(const std::string& name, StreetKind kind) {
        m_city.streets.push_back({name, kind});
        return static_cast<int>(m_city.streets.size()) - 1;
    }

    void addLine(int street, Polyline points, LineRules rules) {
        m_pending.push_back({{street, std::move(points)}, rules});
    }

    double riverSide(Point p) const { return sideOfWestEastLine(p, m_city.river); }

    void placeFrameBoxes() {
        const double m = m_city.frameMargin;
        m_city.cartouche = {m + 14, m + 14, 500 * m_sx, 150 * m_sy};
        m_city.legend = {m_city.width - m - 14 - 470 * m_sx, m_city.height - m - 14 - 200 * m_sy,
                         470 * m_sx, 200 * m_sy};
    }

    void traceRiverAndRailway() {
        m_city.river = smoothCurve(
            {at(-120, 1130), at(220, 1150), at(520, 1262), at(820, 1322), at(1120, 1262),
             at(1380, 1112), at(1640, 968), at(1920, 912), at(2170, 968), at(2520, 900)},
            10);
        m_city.railway = smoothCurve(
            {at(-120, 452), at(260, 420), at(640, 352), at(1000, 316), at(1380, 330), at(1760, 420),
             at(2060, 600), at(2260, 820), at(2400, 1030), at(2520, 1250)},
            10);
        m_centre = at(1030, 700);
        m_ringRadius = 330 * std::min(m_sx, m_sy);
    }

    // North of the river: the old town's grid, turned a little and bent so that no two streets
    // run quite parallel; the ring boulevard round the centre; the market, the city park and the
    // works by the railway.
    void layOldSide() {
        const std::vector<double> us = spacedValues(m_rng, -260, m_city.width + 260, 100, 138);
        const std::vector<double> vs = spacedValues(m_rng, -260, m_city.height + 200, 92, 124);
        const Point centre = m_centre;
        m_old = makeLattice(us, vs, [centre](double u, double v) {
            Point p = rotateAbout({u, v}, centre, 0.13);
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
        m_gardenCells = cellsAround(m_old, at(1120, 560), 0, 0);
        for (const auto& c : {m_marketCells, m_parkCells, m_worksCells}) {
            m_old.merge(c[0], c[1], c[2], c[3]);
        }
        for (int k = 0; k < 14; ++k) {
            const int i = m_rng.uniform(1, m_old.columns() - 3);
            const int j = m_rng.uniform(1, m_old.rows() - 3);
            if (distance(m_old.cellCentre(i, j), m_centre) < m_ringRadius + 120) {
                continue;
            }
            // A merge takes out one piece of street; never one of a main street.
            if (m_rng.chance(1, 2)) {
                if (!isMainColumn(i + 1)) {
                    m_old.merge(i, j, i + 1, j);
                }
            } else if (!isMainRow(j + 1)) {
                m_old.merge(i, j, i, j + 1);
            }
        }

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
                do {
                    name = kWestEastNames[nameWE++ % kWestEastNames.size()];
                } while (name == "Советская ул." || name == "ул. Кольцовская" ||
                         name == "ул. Чапаева");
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
                rules.crossesRailway = (i % 5 == 2);
            }
            const int street = addStreet(name, kind);
            emitLatticeColumn(m_old, i, street, rules);
        }

        // Lanes through some of the larger blocks outside the centre.
        size_t lane = 0;
        for (int i = 1; i + 2 < m_old.columns(); ++i) {
            for (int j = 1; j + 2 < m_old.rows(); ++j) {
                const Point middle = m_old.cellCentre(i, j);
                if (distance(middle, m_centre) < m_ringRadius + 60 || !m_rng.chance(1, 7) ||
                    isSpecialCell(m_old, i, j)) {
                    continue;
                }
                if (m_old.rowGap[j + 1][i] || m_old.columnGap[i + 1][j] || m_old.rowGap[j][i] ||
                    m_old.columnGap[i][j]) {
                    continue;
                }
                const Point from = lerp(m_old.at(i, j), m_old.at(i + 1, j), 0.5);
                const Point to = lerp(m_old.at(i, j + 1), m_old.at(i + 1, j + 1), 0.5);
                const int street =
                    addStreet(kLaneNames[lane++ % kLaneNames.size()], StreetKind::Lane);
                addLine(street, {from, to}, {false, false, 1, true});
            }
        }

        // The ring boulevard, laid out as the old town's earthworks were: sixteen straight pieces.
        Polyline ring;
        for (int k = 0; k <= kRingSides; ++k) {
            const double t = 2 * kPi * (k % kRingSides + 0.5) / kRingSides;
            ring.push_back(m_centre + Point{m_ringRadius * kRingStretch * std::cos(t),
                                            m_ringRadius * std::sin(t)});
        }
        addLine(addStreet("Кольцевой б-р", StreetKind::Boulevard), ring, {false, false, 1, true});

        // Embankment of the old side.
        const Polyline north = offsetPolyline(m_city.river, kEmbankmentOffset);
        addLine(addStreet("Набережная ул.", StreetKind::Street), north, {true, false, 0, true});
    }

    // Across the river: a newer district of larger blocks on a grid turned the other way.
    void layRiverSide() {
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

    // The station: tracks and platforms, the hall, and the station square with a street round it.
    void layStation() {
        const double length = polylineLength(m_city.railway);
        // The point of the railway nearest to where the station stands.
        double best = std::numeric_limits<double>::infinity();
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
        if (normal.y < 0) {
            normal = normal * -1.0;
        }
        m_stationDirection = direction;
        m_stationNormal = normal;
        for (double offset : {-17.0, 17.0, 31.0}) {
            Polyline track;
            for (double s = m_stationAlong - 230; s <= m_stationAlong + 230; s += 10) {
                Point d;
                const Point p = pointAlong(m_city.railway, s, &d);
                const double fade = std::min(1.0, (230 - std::abs(s - m_stationAlong)) / 70);
                const Point n{-d.y, d.x};
                track.push_back(p + n * (offset * (normal.y * n.y + normal.x * n.x) * fade));
            }
            m_city.stationTracks.push_back(track);
        }
        for (double offset : {-9.0, 9.0, 24.0}) {
            m_city.areas.push_back(
                {AreaKind::Platform, orientedRect(station + normal * offset, direction, 150,
                                                  offset == 24.0 ? 3 : 2.5)});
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
        m_plazaExempt.push_back(m_pending.size() - 1);
    }

    // The diagonal avenues from the centre: to the station and to the works.
    void layThroughRoads() {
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
        addLine(addStreet("Железнодорожная ул.", StreetKind::Street),
                offsetPolyline(along, kRailwayHalfWidth + 13), {false, false, 1, true});
    }

    // Cells i0..i1 x j0..j1 round the cell nearest to p, `wide` more columns and `tall` more rows.
    static std::array<int, 4> cellsAround(const Lattice& lattice, Point p, int wide, int tall) {
        const auto [i, j] = lattice.cellNear(p);
        return {i, j, std::min(i + wide, lattice.columns() - 2),
                std::min(j + tall, lattice.rows() - 2)};
    }

    void emitLatticeRow(const Lattice& lattice, int j, int street, LineRules rules) {
        Polyline run;
        for (int i = 0; i < lattice.columns(); ++i) {
            run.push_back(lattice.at(i, j));
            if (i + 1 == lattice.columns() || lattice.rowGap[j][i]) {
                if (run.size() >= 2) {
                    addLine(street, run, rules);
                }
                run.clear();
            }
        }
    }

    void emitLatticeColumn(const Lattice& lattice, int i, int street, LineRules rules) {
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

    Polygon plazaOutline(const Lattice& lattice, const std::array<int, 4>& c) const {
        return lattice.outline(c[0], c[1], c[2], c[3]);
    }

    // The places a street of these rules may not enter.
    bool forbidden(Point p, const LineRules& rules, bool plazaExempt) const {
        const double m = m_city.frameMargin + 3;
        if (p.x < m || p.y < m || p.x > m_city.width - m || p.y > m_city.height - m) {
            return true;
        }
        if (m_city.cartouche.contains(p, 3) || m_city.legend.contains(p, 3)) {
            return true;
        }
        if (!rules.bridge && m_riverIndex->within(p, kEmbankmentOffset - 3)) {
            return true;
        }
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

    // Cuts every pending line where it enters a forbidden place; the pieces become the city's
    // street lines.
    void cutLines() {
        m_riverIndex = std::make_unique<PolylineIndex>(m_city.river);
        m_railwayIndex = std::make_unique<PolylineIndex>(m_city.railway);
        // Inside these the grid's own streets are already gone; the diagonals and the ring stop at
        // their edge. The outlines are shrunk a little so that the streets round them stay.
        for (const auto& c : {m_marketCells, m_parkCells, m_worksCells}) {
            m_plazas.push_back(shrinkTowardsMiddle(plazaOutline(m_old, c), 4));
        }
        m_plazas.push_back(shrinkTowardsMiddle(plazaOutline(m_new, m_victoryParkCells), 4));
        m_plazas.push_back(
            shrinkTowardsMiddle(m_old.cell(m_squareCell.first, m_squareCell.second), 4));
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
                const int steps = std::max(1, static_cast<int>(std::ceil(distance(a, b) / 1.5)));
                bool previousBlocked = blocked(a);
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
                        for (int r = 0; r < 16; ++r) {
                            const double mid = (lo + hi) / 2;
                            (blocked(lerp(a, b, mid)) == previousBlocked ? lo : hi) = mid;
                        }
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
                if (!previousBlocked) {
                    piece.push_back(b);
                }
            }
            flush(pending.line.street, piece);
        }
    }

    void flush(int street, Polyline& piece) {
        // Drop repeated points, keep pieces with some length.
        Polyline clean;
        for (const Point& p : piece) {
            if (clean.empty() || distance(clean.back(), p) > 0.5) {
                clean.push_back(p);
            }
        }
        if (clean.size() >= 2 && polylineLength(clean) > 8) {
            m_city.lines.push_back({street, clean});
        }
        piece.clear();
    }

    void addAreas() {
        std::vector<Area> areas;
        // The old side's grounds come first: the city park runs down to the river, and the
        // district across it, drawn next, covers whatever of the park's blocks lies beyond.
        areas.push_back({AreaKind::Park, plazaOutline(m_old, m_parkCells)});
        const Polygon parkTop =
            m_old.outline(m_parkCells[0], m_parkCells[1], m_parkCells[2], m_parkCells[1]);
        areas.push_back(
            {AreaKind::Water, ellipse(polygonCentroid(parkTop) + Point{-18, 6}, 46, 22, 0.2, 40)});
        // The district across the river: everything south of the river's centre line.
        Polygon south(m_city.river.begin(), m_city.river.end());
        south.push_back({m_city.width + 200.0, m_city.height + 200.0});
        south.push_back({-200.0, m_city.height + 200.0});
        areas.push_back({AreaKind::RiverSide, south});
        Polygon ring;
        for (int k = 0; k < kRingSides; ++k) {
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

    // Whether a street edge of the graph crosses or lies inside a polygon.
    bool graphTouches(const Polygon& polygon) const {
        const StreetGraph& g = m_city.graph;
        for (const StreetEdge& e : g.edges) {
            const Point a = g.position(e.from);
            const Point b = g.position(e.to);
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

    bool nearStreetOnEverySide(const Polygon& cell) const {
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

    bool clearGround(const Polygon& polygon) const {
        for (const Point& p : polygon) {
            if (forbidden(p, {false, false, 0, true}, false) ||
                distanceToPolyline(p, m_city.river) < kEmbankmentOffset + 10 ||
                distanceToPolyline(p, m_city.railway) < kRailwayHalfWidth + 24) {
                return false;
            }
        }
        return true;
    }

    bool isSpecialCell(const Lattice& lattice, int i, int j) const {
        auto inside = [&](const std::array<int, 4>& c) {
            return i >= c[0] && i <= c[2] && j >= c[1] && j <= c[3];
        };
        if (&lattice == &m_new) {
            return inside(m_victoryParkCells);
        }
        return inside(m_marketCells) || inside(m_parkCells) || inside(m_worksCells) ||
               inside(m_gardenCells) || (i == m_squareCell.first && j == m_squareCell.second);
    }

    // Houses in every whole block: perimeter blocks with courtyards in the old town, rows of
    // small houses round it, long blocks of flats across the river; big sheds at the works and
    // rows of stalls at the market.
    void addBuildings() {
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
            m_city.areas.push_back(
                {AreaKind::Building,
                 orientedRect(marketMiddle + marketAcross * (k * 14.0), marketAxis, 70, 3.5)});
        }
    }

    static Point unit(Point d) {
        const double len = length(d);
        return len > 0 ? d * (1.0 / len) : Point{1, 0};
    }

    // Small houses set back along each side of a block.
    void addHousesAlong(const Polygon& inner) {
        for (size_t k = 0; k < inner.size(); ++k) {
            const Point a = inner[k];
            const Point b = inner[(k + 1) % inner.size()];
            const double len = distance(a, b);
            const Point along = unit(b - a);
            Point inward{-along.y, along.x};
            if (polygonArea(inner) < 0) {
                inward = inward * -1.0;
            }
            double s = 16;
            while (s + 14 < len - 16) {
                const double houseLength = m_rng.uniform(12, 22);
                const double depth = m_rng.uniform(8, 12);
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

    // Long blocks of flats, parallel to the block's longer side.
    void addSlabs(const Polygon& inner) {
        const Point a = inner[0];
        const Point b = inner[1];
        const Point d = inner[3];
        const bool wideFirst = distance(a, b) >= distance(a, d);
        const Point along = unit(wideFirst ? b - a : d - a);
        const Point across = unit(wideFirst ? d - a : b - a);
        const double longSide = wideFirst ? distance(a, b) : distance(a, d);
        const double shortSide = wideFirst ? distance(a, d) : distance(a, b);
        const int count = std::max(1, static_cast<int>(shortSide / 34));
        const Point middle = polygonCentroid(inner);
        for (int k = 0; k < count; ++k) {
            const double offset = (k - (count - 1) / 2.0) * (shortSide / count);
            const double slabLength = longSide / 2 - 8 - m_rng.uniform(0, 18);
            m_city.areas.push_back({AreaKind::Building, orientedRect(middle + across * offset,
                                                                     along, slabLength, 6.5)});
        }
    }

    int nodeNear(Point p) const {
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

    void addLandmarks() {
        auto add = [&](const char* name, Point p) {
            m_city.landmarks.push_back({name, nodeNear(p)});
        };
        add("Вокзал", polygonCentroid(m_stationSquare) + m_stationNormal * 30);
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

    // Labels of districts and places, moved a little where they would cover a street corner.
    void addLabels() {
        auto label = [&](const char* text, Point at, LabelStyle style, double angle = 0) {
            m_city.labels.push_back({text, at, angle, style});
        };
        const Polygon parkTop =
            m_old.outline(m_parkCells[0], m_parkCells[1], m_parkCells[2], m_parkCells[1]);
        label("Городской парк", polygonCentroid(parkTop) + Point{0, -30}, LabelStyle::Park);
        label("Парк Победы", polygonCentroid(plazaOutline(m_new, m_victoryParkCells)),
              LabelStyle::Park);
        label("Сквер", polygonCentroid(m_old.cell(m_gardenCells[0], m_gardenCells[1])),
              LabelStyle::Park);
        label("Центральный рынок",
              polygonCentroid(plazaOutline(m_old, m_marketCells)) + Point{0, -28},
              LabelStyle::Place);
        label("з-д «Рассвет»", polygonCentroid(plazaOutline(m_old, m_worksCells)) + Point{0, 0},
              LabelStyle::Place);
        label("пл. Свободы", polygonCentroid(m_old.cell(m_squareCell.first, m_squareCell.second)),
              LabelStyle::Place);
        label("ВОКЗАЛ", m_city.stationSymbol + m_stationDirection * 110, LabelStyle::Place);
        // Landmarks that minibuses go to, beside the corner that serves them.
        const struct {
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
        for (double from : {0.15, 0.6}) {
            for (double at = from; at < from + 0.3; at += 0.01) {
                Point d;
                const Point p = pointAlong(m_city.river, riverLength * at, &d);
                if (nearestEdgeDistance(p) > 70 && p.x > m_city.frameMargin + 60 &&
                    p.x < m_city.width - m_city.frameMargin - 60) {
                    label("р. Светлая", p, LabelStyle::Water, std::atan2(d.y, d.x) * 180 / kPi);
                    break;
                }
            }
        }
    }

    double nearestEdgeDistance(Point p) const {
        const StreetGraph& g = m_city.graph;
        double best = std::numeric_limits<double>::infinity();
        for (const StreetEdge& e : g.edges) {
            // Streets along the banks do not count: only those that cross the water.
            const Point a = g.position(e.from);
            const Point b = g.position(e.to);
            if (distanceToPolyline(lerp(a, b, 0.5), m_city.river) < m_city.riverHalfWidth) {
                best = std::min(best, distanceToSegment(p, a, b));
            }
        }
        return best;
    }

    City m_city;
    Pcg32 m_rng;
    double m_sx = 1;
    double m_sy = 1;
    Point m_centre;
    double m_ringRadius = 0;
    Lattice m_old;
    Lattice m_new;
    std::pair<int, int> m_squareCell;
    std::array<int, 4> m_marketCells{};
    std::array<int, 4> m_parkCells{};
    std::array<int, 4> m_worksCells{};
    std::array<int, 4> m_gardenCells{};
    std::array<int, 4> m_victoryParkCells{};
    double m_stationAlong = 0;
    Point m_stationDirection;
    Point m_stationNormal;
    Polygon m_stationSquare;
    Polygon m_stationGrounds;
    std::vector<PendingLine> m_pending;
    std::vector<size_t> m_plazaExempt;
    std::vector<Polygon> m_plazas;
    std::unique_ptr<PolylineIndex> m_riverIndex;
    std::unique_ptr<PolylineIndex> m_railwayIndex;
};

}  // namespace

City buildDemoCity(int width, int height) {
    return CityBuilder(width, height).build();
}

Landmark findLandmark(const City& city, const std::string& name) {
    for (const Landmark& landmark : city.landmarks) {
        if (landmark.name == name) {
            return landmark;
        }
    }
    return {name, -1};
}
