#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "tools/democity/city_model.h"
#include "tools/democity/pcg32.h"

namespace korvane::democity {

// The builder of the demo city, shared by the files that hold its parts: the streets
// (city_streets.cpp), the grounds and buildings (city_grounds.cpp), the landmarks and labels
// (city_places.cpp), and the order they are laid out in (city_model.cpp). Each part draws from
// the one random sequence in a fixed order, so the same size always gives the same city.
namespace city_building {

inline constexpr uint64_t kSeed = 0x50524943ULL;  // any fixed value; changing it redraws the town
inline constexpr double kPi = 3.14159265358979323846;

inline constexpr double kRiverHalfWidth = 34;
inline constexpr double kEmbankmentOffset =
    kRiverHalfWidth + 12;  // centre of the embankment streets
inline constexpr double kRailwayHalfWidth = 7;
inline constexpr double kSnapRadius = 3.5;
inline constexpr int kRingSides = 16;
inline constexpr double kRingStretch = 1.08;  // the ring is a little wider than it is tall
inline constexpr double kStubLength = 14;

// Street names: north-south and west-east streets of the old side, the streets beyond the river.
inline const std::array kNorthSouthNames = {
    "ул. Гоголя",     "ул. Чехова",      "ул. Пушкина",  "ул. Лермонтова", "ул. Некрасова",
    "ул. Тургенева",  "ул. Островского", "ул. Крылова",  "ул. Толстого",   "ул. Герцена",
    "ул. Белинского", "ул. Маяковского", "ул. Горького", "ул. Есенина",    "ул. Блока",
    "ул. Кольцова",   "ул. Никитина",    "ул. Радищева", "ул. Бунина",     "ул. Фурманова",
    "ул. Щорса",      "ул. Лизюкова",    "ул. Куцыгина", "ул. Кирова",     "ул. Орджоникидзе",
};
inline const std::array kWestEastNames = {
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
inline const std::array kRiverSideNames = {
    "ул. Молодёжная", "ул. Космонавтов",  "ул. Энергетиков", "ул. Юбилейная", "ул. Победы",
    "ул. Строителей", "ул. Олимпийская",  "ул. Новосёлов",   "ул. Дружбы",    "ул. Солнечная",
    "ул. Весенняя",   "ул. Южная",        "ул. Ясная",       "ул. Тенистая",  "ул. Зелёная",
    "ул. Светлая",    "ул. Цветочная",    "ул. Радужная",    "ул. Звёздная",  "ул. Мичурина",
    "ул. Ватутина",   "ул. Циолковского", "ул. Королёва",    "ул. Курчатова", "ул. Гагарина",
    "ул. Титова",     "ул. Терешковой",   "ул. Челюскинцев", "ул. Папанина",  "ул. Шмидта",
};
inline const std::array kLaneNames = {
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
inline std::vector<double> spacedValues(Pcg32& rng, double from, double to, int minStep,
                                        int maxStep) {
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

inline Point rotateAbout(Point p, Point centre, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const Point d = p - centre;
    return centre + Point{d.x * c - d.y * s, d.x * s + d.y * c};
}

// A rectangle turned along `direction` (a unit vector): `along` each way along it, `across` each
// way across it.
inline Polygon orientedRect(Point centre, Point direction, double along, double across) {
    const Point normal{-direction.y, direction.x};
    return {
        centre - direction * along - normal * across, centre + direction * along - normal * across,
        centre + direction * along + normal * across, centre - direction * along + normal * across};
}

inline Polygon ellipse(Point centre, double rx, double ry, double angle, int points) {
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
        m_city.name = "Приреченск";
        m_city.width = width;
        m_city.height = height;
        m_city.frameMargin = 22;
        m_city.riverHalfWidth = kRiverHalfWidth;
        m_city.railwayHalfWidth = kRailwayHalfWidth;
        // Positions below are laid out for a 2400 x 1800 map and scaled to the size asked for.
        m_sx = width / 2400.0;
        m_sy = height / 1800.0;
    }

    City build();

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

    void placeFrameBoxes();

    void traceRiverAndRailway();

    // North of the river: the old town's grid, turned a little and bent so that no two streets
    // run quite parallel; the ring boulevard round the centre; the market, the city park and the
    // works by the railway.
    void layOldSide();
    // The old town's main streets: the row and the column through the centre, and the two
    // columns that cross the river by bridges.
    struct OldTownMains {
        int row, column, westColumn, eastColumn;
    };
    // The grid, its main streets, and the blocks merged into the market, the park, the works
    // and a few larger grounds.
    OldTownMains layOldGrid();
    // Every row and column of the grid as a named street; the main ones are avenues.
    void nameOldGrid(const OldTownMains& mains);
    // Lanes through some of the larger blocks outside the centre.
    void layOldLanes();
    // The ring boulevard round the centre and the embankment of the old side.
    void layRingAndEmbankment();

    // Across the river: a newer district of larger blocks on a grid turned the other way.
    void layRiverSide();

    // The station: tracks and platforms, the hall, and the station square with a street round it.
    void layStation();

    // The diagonal avenues from the centre: to the station and to the works.
    void layThroughRoads();

    // Cells i0..i1 x j0..j1 round the cell nearest to p, `wide` more columns and `tall` more rows.
    static std::array<int, 4> cellsAround(const Lattice& lattice, Point p, int wide, int tall) {
        const auto [i, j] = lattice.cellNear(p);
        return {i, j, std::min(i + wide, lattice.columns() - 2),
                std::min(j + tall, lattice.rows() - 2)};
    }

    void emitLatticeRow(const Lattice& lattice, int j, int street, LineRules rules);

    void emitLatticeColumn(const Lattice& lattice, int i, int street, LineRules rules);

    Polygon plazaOutline(const Lattice& lattice, const std::array<int, 4>& c) const;

    // The places a street of these rules may not enter.
    bool forbidden(Point p, const LineRules& rules, bool plazaExempt) const;

    // Cuts every pending line where it enters a forbidden place; the pieces become the city's
    // street lines.
    void cutLines();

    void flush(int street, Polyline& piece);

    void addAreas();

    // Whether a street edge of the graph crosses or lies inside a polygon.
    bool graphTouches(const Polygon& polygon) const;

    bool nearStreetOnEverySide(const Polygon& cell) const;

    bool clearGround(const Polygon& polygon) const;

    bool isSpecialCell(const Lattice& lattice, int i, int j) const;

    // Houses in every whole block: perimeter blocks with courtyards in the old town, rows of
    // small houses round it, long blocks of flats across the river; big sheds at the works and
    // rows of stalls at the market.
    void addBuildings();

    static Point unit(Point d);

    // Small houses set back along each side of a block.
    void addHousesAlong(const Polygon& inner);

    // Long blocks of flats, parallel to the block's longer side.
    void addSlabs(const Polygon& inner);

    int nodeNear(Point p) const;

    void addLandmarks();

    // Labels of districts and places, moved a little where they would cover a street corner.
    void addLabels();

    double nearestEdgeDistance(Point p) const;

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

}  // namespace city_building

}  // namespace korvane::democity
