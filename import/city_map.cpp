#include "import/city_map.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "mapdraw/map_fonts.h"
#include "mapdraw/palette_mapper.h"
#include "mapdraw/paletted_bmp.h"

namespace korvane::gtfs {

using files::failure;
using files::Result;
using mapdraw::encodePalettedBmp;
using mapdraw::loadMapFonts;
using mapdraw::MapFonts;
using mapdraw::PaletteMapper;
using mapdraw::Rgb;

namespace {

// The map's colours. The window draws trips over the map in green (riding), red (walking) and
// black (a whole route), 2 pixels wide, so everything here is light and muted: a pale ground,
// white streets cased in light grey, the busier roads in pale sand rather than the yellow and
// orange of printed maps, and small pale stops.
namespace colour {
constexpr Rgb kGround{0xF4, 0xF1, 0xEA};
constexpr Rgb kGrid{0xE3, 0xDE, 0xD3};
constexpr Rgb kCasing{0xC9, 0xC4, 0xBA};
constexpr Rgb kStreet{0xFF, 0xFF, 0xFF};
constexpr Rgb kMainCasing{0xC6, 0xBA, 0xA5};
constexpr Rgb kMain{0xF4, 0xEB, 0xDA};
constexpr Rgb kTrunkCasing{0xB8, 0xA7, 0x8C};
constexpr Rgb kTrunk{0xEC, 0xDD, 0xC2};
constexpr Rgb kStop{0xE9, 0xED, 0xF1};
constexpr Rgb kStopEdge{0x8C, 0x97, 0xA3};
constexpr Rgb kName{0x4A, 0x46, 0x40};  // stop names and route numbers: softer than the pens
constexpr Rgb kInk{0x26, 0x24, 0x22};   // the legend
constexpr Rgb kPanel{0xFF, 0xFF, 0xFF};
constexpr Rgb kPanelEdge{0x8A, 0x84, 0x7A};
constexpr Rgb kRed{0xC0, 0x39, 0x2B};  // the north arrow's point
}  // namespace colour

// The colours drawn side by side, foreground first: the antialiased edges between them need the
// steps in between to survive the reduction to 256 colours.
std::vector<Rgb> mapPalette() {
    using namespace colour;
    constexpr Rgb base[] = {kGround, kGrid,        kCasing, kStreet,    kMainCasing,
                            kMain,   kTrunkCasing, kTrunk,  kStop,      kStopEdge,
                            kName,   kInk,         kPanel,  kPanelEdge, kRed};
    constexpr std::pair<Rgb, Rgb> ramps[] = {
        {kCasing, kGround},
        {kStreet, kCasing},
        {kMainCasing, kGround},
        {kMain, kMainCasing},
        {kTrunkCasing, kGround},
        {kTrunk, kTrunkCasing},
        {kMainCasing, kCasing},
        {kTrunkCasing, kMainCasing},
        {kStreet, kMain},
        {kStreet, kTrunk},
        {kStreet, kGround},
        {kGrid, kGround},
        {kStopEdge, kStreet},
        {kStopEdge, kMain},
        {kStopEdge, kTrunk},
        {kStopEdge, kGround},
        {kStopEdge, kCasing},
        {kStop, kStopEdge},
        {kName, kStreet},
        {kName, kGround},
        {kName, kPanel},
        {kPanelEdge, kPanel},
        {kPanelEdge, kGround},
        {kPanelEdge, kMain},
        {kPanelEdge, kTrunk},
        {kPanelEdge, kStreet},
        {kInk, kPanel},
        {kRed, kPanel},
        {kInk, kRed},
        {kCasing, kGrid},
    };
    constexpr int kSteps = 7;
    static_assert(std::size(base) + std::size(ramps) * (kSteps - 1) <= 256);
    std::vector<Rgb> palette(std::begin(base), std::end(base));
    for (const auto& [from, to] : ramps) {
        for (int step = 1; step < kSteps; ++step) {
            auto channel = [&](uint8_t a, uint8_t b) {
                return static_cast<uint8_t>((a * (kSteps - step) + b * step + kSteps / 2) / kSteps);
            };
            palette.push_back(
                {channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b)});
        }
    }
    // The rest of the 256 entries: greys, for the text's edges on the panels.
    for (int level = 0; palette.size() < 256; ++level) {
        const auto v = static_cast<uint8_t>(std::min(255, level * 4));
        palette.push_back({v, v, v});
    }
    return palette;
}

QColor qcolor(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

// The streets the routes take, each stretch once: routes that share a street mostly share its
// points too (shapes traced over one street map), so their segments are the same and the stroke
// need not cover the same pixels a dozen times, which is most of the drawing's time. The
// segments, each once whichever way it runs, are joined into lines through every point where
// exactly two of them meet.
std::vector<std::vector<PixelPoint>> sharedStreets(const std::vector<MapStreet>& streets) {
    // Equal points become one by sorting rather than hashing: a few bytes a point beside the
    // shapes themselves, where a node-based table would take several times their size.
    struct Numbered {
        PixelPoint at;
        uint32_t order;  // among all the streets' points, one street after another
    };
    constexpr uint32_t kNowhere = std::numeric_limits<uint32_t>::max();
    // Points are taken to an eighth of a pixel, which no stroke shows: points that near become
    // one, and so do the segments between them. A shape that zigzags on the spot (two million
    // points within a few pixels) then leaves a few thousand segments to stroke, not millions.
    constexpr double kGrain = 8;
    auto snapped = [&](PixelPoint p) {
        return PixelPoint{std::round(p.x * kGrain) / kGrain, std::round(p.y * kGrain) / kGrain};
    };
    std::vector<Numbered> all;
    uint32_t count = 0;
    for (const MapStreet& street : streets) {
        for (const PixelPoint& p : street.line) {
            // A point that is no number has no place in the order; its segments are left out.
            if (std::isfinite(p.x) && std::isfinite(p.y)) {
                all.push_back({snapped(p), count});
            }
            ++count;
        }
    }
    auto before = [](PixelPoint a, PixelPoint b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
    std::sort(all.begin(), all.end(),
              [&](const Numbered& a, const Numbered& b) { return before(a.at, b.at); });
    std::vector<PixelPoint> points;
    std::vector<uint32_t> idOf(count, kNowhere);
    for (size_t i = 0; i < all.size(); ++i) {
        if (i == 0 || before(all[i - 1].at, all[i].at)) {
            points.push_back(all[i].at);
        }
        idOf[all[i].order] = static_cast<uint32_t>(points.size() - 1);
    }
    all = {};
    // The segments, each once whichever way it runs.
    std::vector<uint64_t> keys;
    size_t offset = 0;  // of the street's first point among all
    for (const MapStreet& street : streets) {
        for (size_t k = 0; k + 1 < street.line.size(); ++k) {
            const uint32_t a = idOf[offset + k];
            const uint32_t b = idOf[offset + k + 1];
            if (a != b && a != kNowhere && b != kNowhere) {
                keys.push_back((uint64_t{std::min(a, b)} << 32) | std::max(a, b));
            }
        }
        offset += street.line.size();
    }
    idOf = {};
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<std::pair<uint32_t, uint32_t>> segments;
    segments.reserve(keys.size());
    for (const uint64_t key : keys) {
        segments.push_back({static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key)});
    }
    keys = {};
    // Each point's segments, as ranges of one array.
    std::vector<uint32_t> first(points.size() + 1, 0);
    for (const auto& [a, b] : segments) {
        ++first[a + 1];
        ++first[b + 1];
    }
    for (size_t i = 1; i < first.size(); ++i) {
        first[i] += first[i - 1];
    }
    std::vector<uint32_t> incident(first.back());
    std::vector<uint32_t> filled(first.begin(), first.end() - 1);
    for (uint32_t s = 0; s < segments.size(); ++s) {
        incident[filled[segments[s].first]++] = s;
        incident[filled[segments[s].second]++] = s;
    }
    auto degree = [&](uint32_t p) { return first[p + 1] - first[p]; };
    std::vector<bool> used(segments.size(), false);
    std::vector<std::vector<PixelPoint>> out;
    // From a point along an unused segment, on through points of two segments.
    auto walk = [&](uint32_t from, uint32_t segment) {
        std::vector<PixelPoint> line{points[from]};
        uint32_t at = from;
        while (!used[segment]) {
            used[segment] = true;
            at = segments[segment].first == at ? segments[segment].second : segments[segment].first;
            line.push_back(points[at]);
            if (degree(at) != 2) {
                break;
            }
            const uint32_t* ends = &incident[first[at]];
            segment = ends[0] == segment ? ends[1] : ends[0];
        }
        out.push_back(std::move(line));
    };
    for (uint32_t p = 0; p < points.size(); ++p) {
        if (degree(p) != 2) {
            for (uint32_t i = first[p]; i < first[p + 1]; ++i) {
                if (!used[incident[i]]) {
                    walk(p, incident[i]);
                }
            }
        }
    }
    // What is left are rings, every point of them between two segments.
    for (uint32_t s = 0; s < segments.size(); ++s) {
        if (!used[s]) {
            walk(segments[s].first, s);
        }
    }
    return out;
}

// How many routes pass each small square of the map, each route counted once.
class RouteDensity {
public:
    RouteDensity(int width, int height)
        : m_columns(width / kCell + 1),
          m_rows(height / kCell + 1),
          m_count(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows), 0),
          m_lastRoute(m_count.size(), -1) {}

    void addLine(const std::vector<PixelPoint>& line, int route) {
        for (size_t s = 0; s + 1 < line.size(); ++s) {
            const double length = std::hypot(line[s + 1].x - line[s].x, line[s + 1].y - line[s].y);
            const int steps = std::max(1, static_cast<int>(std::ceil(length / 2)));
            for (int k = 0; k <= steps; ++k) {
                const double t = static_cast<double>(k) / steps;
                mark(line[s].x + t * (line[s + 1].x - line[s].x),
                     line[s].y + t * (line[s + 1].y - line[s].y), route);
            }
        }
    }

    // The most routes in the squares around a point.
    int around(PixelPoint p) const {
        const int cx = static_cast<int>(p.x) / kCell;
        const int cy = static_cast<int>(p.y) / kCell;
        int most = 0;
        for (int y = cy - 1; y <= cy + 1; ++y) {
            for (int x = cx - 1; x <= cx + 1; ++x) {
                if (x >= 0 && y >= 0 && x < m_columns && y < m_rows) {
                    most = std::max(most, static_cast<int>(m_count[index(x, y)]));
                }
            }
        }
        return most;
    }

private:
    static constexpr int kCell = 4;

    size_t index(int x, int y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(m_columns) + static_cast<size_t>(x);
    }

    void mark(double px, double py, int route) {
        const int x = static_cast<int>(px) / kCell;
        const int y = static_cast<int>(py) / kCell;
        if (px < 0 || py < 0 || x >= m_columns || y >= m_rows) {
            return;
        }
        const size_t i = index(x, y);
        if (m_lastRoute[i] != route) {
            m_lastRoute[i] = route;
            m_count[i] = static_cast<uint16_t>(std::min(65535, m_count[i] + 1));
        }
    }

    int m_columns;
    int m_rows;
    std::vector<uint16_t> m_count;
    std::vector<int> m_lastRoute;
};

enum class StreetClass { Minor = 0, Main = 1, Trunk = 2 };

struct StreetStyle {
    double casing;  // whole width with its edges, pixels
    double fill;
    Rgb casingColour;
    Rgb fillColour;
};

constexpr StreetStyle kStyles[] = {
    {4.6, 2.6, colour::kCasing, colour::kStreet},
    {6.6, 4.4, colour::kMainCasing, colour::kMain},
    {8.6, 6.2, colour::kTrunkCasing, colour::kTrunk},
};

// Streets that this many routes share are main roads; a good many more make a trunk road.
constexpr int kMainRoutes = 4;
constexpr int kTrunkRoutes = 12;

// The boxes of the names, numbers and panels placed so far, by the squares of a coarse grid they
// touch, so that a new label is tested against its neighbours only: the route numbers try
// thousands of places.
class TakenBoxes {
public:
    TakenBoxes(int width, int height)
        : m_columns(width / kCell + 1),
          m_rows(height / kCell + 1),
          m_cells(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows)) {}

    void add(const QRectF& box) {
        if (box.isEmpty()) {
            return;
        }
        const auto index = static_cast<uint32_t>(m_boxes.size());
        m_boxes.push_back(box);
        const Cells c = cells(box);
        for (int y = c.top; y <= c.bottom; ++y) {
            for (int x = c.left; x <= c.right; ++x) {
                m_cells[cell(x, y)].push_back(index);
            }
        }
    }

    bool intersects(const QRectF& box) const {
        const Cells c = cells(box);
        for (int y = c.top; y <= c.bottom; ++y) {
            for (int x = c.left; x <= c.right; ++x) {
                for (const uint32_t i : m_cells[cell(x, y)]) {
                    if (m_boxes[i].intersects(box)) {
                        return true;
                    }
                }
            }
        }
        return false;
    }

private:
    static constexpr int kCell = 64;

    struct Cells {
        int left, top, right, bottom;
    };

    Cells cells(const QRectF& box) const {
        auto clampTo = [](double v, int count) {
            return static_cast<int>(std::clamp(std::floor(v / kCell), 0.0, count - 1.0));
        };
        return {clampTo(box.left(), m_columns), clampTo(box.top(), m_rows),
                clampTo(box.right(), m_columns), clampTo(box.bottom(), m_rows)};
    }

    size_t cell(int x, int y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(m_columns) + static_cast<size_t>(x);
    }

    int m_columns;
    int m_rows;
    std::vector<std::vector<uint32_t>> m_cells;
    std::vector<QRectF> m_boxes;
};

class MapPainter {
public:
    MapPainter(const CityMapContent& content, QPainter& painter, QString family)
        : m_content(content),
          m_p(painter),
          m_family(std::move(family)),
          m_density(content.width, content.height),
          m_taken(content.width, content.height),
          m_dots(content.width, content.height),
          m_numbers(content.width, content.height) {}

    void paint() {
        paintGrid();
        paintStreets();
        paintStops();
        reservePanels();
        paintLabels();
        paintRouteNumbers();
        paintTitle();
        paintNorthArrow();
        paintScaleBar();
        paintCredit();
        paintGridLabels();
    }

private:
    QFont font(double pixels, bool bold) const {
        QFont f(m_family);
        f.setPixelSize(static_cast<int>(std::lround(pixels)));
        f.setBold(bold);
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setStyleStrategy(
            QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
        return f;
    }

    // Grid squares of a round number of metres, lettered across and numbered down, so that a
    // place can be named as on a printed city map.
    double gridStep() const {
        const double wanted = 400 * m_content.metresPerPixel;  // about 400 px a square
        for (const double metres : {500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0, 50000.0}) {
            if (metres >= wanted * 0.7) {
                return metres / m_content.metresPerPixel;
            }
        }
        return 100000.0 / m_content.metresPerPixel;
    }

    void paintGrid() {
        const double step = gridStep();
        m_p.setPen(QPen(qcolor(colour::kGrid), 1.0));
        for (double x = step; x < m_content.width; x += step) {
            m_p.drawLine(QPointF(x, 0), QPointF(x, m_content.height));
        }
        for (double y = step; y < m_content.height; y += step) {
            m_p.drawLine(QPointF(0, y), QPointF(m_content.width, y));
        }
    }

    void paintGridLabels() {
        const double step = gridStep();
        const QFont f = font(12, true);
        int column = 0;
        for (double x = 0; x < m_content.width; x += step, ++column) {
            QString name;
            for (int c = column; c >= 0; c = c / 26 - 1) {
                name.prepend(QChar('A' + c % 26));
            }
            const double centre = std::min(x + step / 2, (x + m_content.width) / 2);
            haloText(name, f, QPointF(centre, 14), Qt::AlignHCenter, colour::kPanelEdge);
        }
        int row = 1;
        for (double y = 0; y < m_content.height; y += step, ++row) {
            const double centre = std::min(y + step / 2, (y + m_content.height) / 2);
            haloText(QString::number(row), f, QPointF(8, centre + 4), Qt::AlignLeft,
                     colour::kPanelEdge);
        }
    }

    void paintStreets() {
        std::vector<size_t> order(m_content.streets.size());
        for (size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return m_content.streets[a].route < m_content.streets[b].route;
        });
        for (const size_t i : order) {
            m_density.addLine(m_content.streets[i].line, m_content.streets[i].route);
        }
        // Each street as runs of segments of one class, every line first within half a pixel,
        // which the antialiased stroke cannot show: most of a shape's points lie that near the
        // line through their neighbours, and the stroker would join every one.
        struct Run {
            StreetClass kind;
            QPolygonF line;
        };
        std::vector<Run> runs;
        for (const std::vector<PixelPoint>& shared : sharedStreets(m_content.streets)) {
            const std::vector<PixelPoint> line = thinLine(shared, 0.5);
            for (size_t s = 0; s + 1 < line.size(); ++s) {
                const PixelPoint a = line[s];
                const PixelPoint b = line[s + 1];
                const StreetClass kind = classAt({(a.x + b.x) / 2, (a.y + b.y) / 2});
                if (s == 0 || runs.back().kind != kind) {
                    runs.push_back({kind, QPolygonF() << QPointF(a.x, a.y)});
                }
                runs.back().line << QPointF(b.x, b.y);
            }
        }
        m_p.setBrush(Qt::NoBrush);
        // All edges first and then all fills, so that crossing streets join.
        for (const bool fill : {false, true}) {
            for (const StreetClass kind :
                 {StreetClass::Minor, StreetClass::Main, StreetClass::Trunk}) {
                const StreetStyle& style = kStyles[static_cast<int>(kind)];
                m_p.setPen(QPen(qcolor(fill ? style.fillColour : style.casingColour),
                                fill ? style.fill : style.casing, Qt::SolidLine, Qt::RoundCap,
                                Qt::RoundJoin));
                for (const Run& run : runs) {
                    if (run.kind == kind) {
                        drawInPieces(run.line);
                    }
                }
            }
        }
    }

    // A polyline stroked in pieces of a few dozen points that share their ends. Qt strokes a
    // polyline as one polygon, whose filling slows down with the square of its edges where they
    // pile up (a shape that zigzags on the spot: minutes and gigabytes for two million points);
    // with round caps and joins the pieces meet without a seam.
    void drawInPieces(const QPolygonF& line) {
        constexpr qsizetype kPiece = 64;
        for (qsizetype start = 0; start + 1 < line.size(); start += kPiece - 1) {
            const qsizetype count = std::min(kPiece, line.size() - start);
            m_p.drawPolyline(line.constData() + start, static_cast<int>(count));
        }
    }

    StreetClass classAt(PixelPoint p) const {
        const int routes = m_density.around(p);
        return routes >= kTrunkRoutes  ? StreetClass::Trunk
               : routes >= kMainRoutes ? StreetClass::Main
                                       : StreetClass::Minor;
    }

    void paintStops() {
        m_p.setPen(QPen(qcolor(colour::kStopEdge), 0.9));
        m_p.setBrush(qcolor(colour::kStop));
        for (const MapStop& stop : m_content.stops) {
            const double radius = stop.routes >= kMainRoutes ? 2.1 : 1.6;
            const QPointF at(stop.at.x, stop.at.y);
            m_p.drawEllipse(at, radius, radius);
            m_dots.add(QRectF(at.x() - radius, at.y() - radius, 2 * radius, 2 * radius));
        }
    }

    void haloText(const QString& text, const QFont& f, QPointF at, Qt::Alignment align, Rgb ink) {
        const QFontMetricsF metrics(f);
        double x = at.x();
        if (align & Qt::AlignHCenter) {
            x -= metrics.horizontalAdvance(text) / 2;
        } else if (align & Qt::AlignRight) {
            x -= metrics.horizontalAdvance(text);
        }
        // The halo is the text itself in white, around it a pixel and a half away: its glyphs
        // come from Qt's cache, several times faster than stroking the text's outline.
        constexpr double kHalo = 1.5;
        constexpr double kDiagonal = 1.06;
        constexpr QPointF kAround[] = {
            {kHalo, 0},
            {-kHalo, 0},
            {0, kHalo},
            {0, -kHalo},
            {kDiagonal, kDiagonal},
            {-kDiagonal, kDiagonal},
            {kDiagonal, -kDiagonal},
            {-kDiagonal, -kDiagonal},
        };
        const QPointF baseline(x, at.y());
        m_p.setFont(f);
        m_p.setPen(qcolor(colour::kStreet));
        for (const QPointF& offset : kAround) {
            m_p.drawText(baseline + offset, text);
        }
        m_p.setPen(qcolor(ink));
        m_p.drawText(baseline, text);
    }

    QRectF textBox(const QString& text, const QFont& f, QPointF baseline) const {
        const QFontMetricsF metrics(f);
        return QRectF(baseline.x(), baseline.y() - metrics.ascent(),
                      metrics.horizontalAdvance(text), metrics.ascent() + metrics.descent());
    }

    bool isFree(const QRectF& box) const {
        if (box.left() < 2 || box.top() < 2 || box.right() > m_content.width - 2 ||
            box.bottom() > m_content.height - 2) {
            return false;
        }
        return !m_taken.intersects(box.adjusted(-4, -3, 4, 3));
    }

    // The legend's corners and the grid's labels keep their room.
    void reservePanels() {
        m_taken.add(QRectF(0, 0, m_content.width, 20));
        m_taken.add(QRectF(0, 0, 24, m_content.height));
        m_taken.add(titleBox());
        m_taken.add(northBox());
        m_taken.add(scaleBox());
        m_taken.add(creditBox());
    }

    // The names of the busiest stops, busiest first, each where it overlaps no other name; a
    // name shown already nearby (the stop across the street) is not repeated.
    void paintLabels() {
        std::vector<const MapStop*> stops;
        for (const MapStop& stop : m_content.stops) {
            if (!stop.name.empty()) {
                stops.push_back(&stop);
            }
        }
        std::stable_sort(stops.begin(), stops.end(),
                         [](const MapStop* a, const MapStop* b) { return a->routes > b->routes; });
        const size_t most = static_cast<size_t>(
            std::max(12.0, static_cast<double>(m_content.width) * m_content.height / 45000.0));
        std::multimap<QString, PixelPoint> shown;  // by the name case-folded: "Fly Top", "Fly top"
        size_t placed = 0;
        for (const MapStop* stop : stops) {
            if (placed == most) {
                break;
            }
            const QString text =
                QString::fromUtf8(stop->name.data(), static_cast<qsizetype>(stop->name.size()));
            const QString key = text.toCaseFolded();
            const auto [from, to] = shown.equal_range(key);
            const bool nearby = std::any_of(from, to, [&](const auto& entry) {
                return std::hypot(entry.second.x - stop->at.x, entry.second.y - stop->at.y) < 300;
            });
            if (nearby) {
                continue;
            }
            const bool busy = placed < 12;
            const QFont f = font(busy ? 13 : 11, busy);
            const QFontMetricsF metrics(f);
            const double width = metrics.horizontalAdvance(text);
            const double middle = (metrics.ascent() - metrics.descent()) / 2;
            const QPointF at(stop->at.x, stop->at.y);
            const QPointF candidates[] = {
                at + QPointF(6, middle),
                at + QPointF(-6 - width, middle),
                at + QPointF(-width / 2, -7),
                at + QPointF(-width / 2, 7 + metrics.ascent()),
                at + QPointF(5, -5),
                at + QPointF(-5 - width, -5),
                at + QPointF(5, 5 + metrics.ascent()),
                at + QPointF(-5 - width, 5 + metrics.ascent()),
            };
            for (const QPointF& baseline : candidates) {
                const QRectF box = textBox(text, f, baseline);
                if (isFree(box)) {
                    m_taken.add(box);
                    haloText(text, f, baseline, Qt::AlignLeft, colour::kName);
                    shown.emplace(key, stop->at);
                    ++placed;
                    break;
                }
            }
        }
    }

    // The route numbers along the busiest streets, each in a small box on its line where it
    // covers no stop and overlaps no name, number or panel. Busiest streets first, and each
    // number once before any is shown twice; a number is not repeated within kRepeat pixels.
    void paintRouteNumbers() {
        constexpr double kStep = 24;     // between the places tried along a line
        constexpr double kRepeat = 450;  // between two boxes of one number
        constexpr double kApart = 40;    // between boxes of any two, so that they read as a few
        constexpr int kRounds = 4;       // the most boxes of one number
        struct Place {
            int routes;
            size_t number;  // into numbers
            PixelPoint at;
        };
        std::vector<QString> numbers;
        std::map<std::string, size_t> numberOf;
        std::vector<Place> places;
        for (const MapStreet& street : m_content.streets) {
            if (street.label.empty() || street.line.size() < 2) {
                continue;
            }
            const auto [it, added] = numberOf.try_emplace(street.label, numbers.size());
            if (added) {
                numbers.push_back(QString::fromUtf8(street.label.data(),
                                                    static_cast<qsizetype>(street.label.size())));
            }
            double next = kStep / 2;  // along the line, from the current segment's start
            for (size_t s = 0; s + 1 < street.line.size(); ++s) {
                const PixelPoint a = street.line[s];
                const PixelPoint b = street.line[s + 1];
                const double length = std::hypot(b.x - a.x, b.y - a.y);
                for (; next <= length; next += kStep) {
                    const double t = next / length;
                    const PixelPoint at{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
                    const int routes = m_density.around(at);
                    if (routes >= kMainRoutes) {
                        places.push_back({routes, it->second, at});
                    }
                }
                next -= length;
            }
        }
        std::stable_sort(places.begin(), places.end(),
                         [](const Place& a, const Place& b) { return a.routes > b.routes; });
        const QFont f = font(10, true);
        const QFontMetricsF metrics(f);
        const double height = std::ceil(metrics.ascent() + metrics.descent()) + 2;
        std::vector<double> widths;  // of the boxes: measuring text is slow, and places many
        for (const QString& text : numbers) {
            widths.push_back(std::ceil(metrics.horizontalAdvance(text)) + 6);
        }
        std::vector<std::vector<PixelPoint>> shown(numbers.size());
        for (int round = 1; round <= kRounds; ++round) {
            bool any = false;
            for (const Place& place : places) {
                std::vector<PixelPoint>& ofNumber = shown[place.number];
                if (static_cast<int>(ofNumber.size()) >= round ||
                    std::any_of(ofNumber.begin(), ofNumber.end(), [&](PixelPoint p) {
                        return std::hypot(p.x - place.at.x, p.y - place.at.y) < kRepeat;
                    })) {
                    continue;
                }
                const double width = widths[place.number];
                const QRectF box(std::round(place.at.x - width / 2),
                                 std::round(place.at.y - height / 2), width, height);
                if (!isFree(box) || m_dots.intersects(box) ||
                    m_numbers.intersects(box.adjusted(-kApart, -kApart, kApart, kApart))) {
                    continue;
                }
                m_taken.add(box);
                m_numbers.add(box);
                ofNumber.push_back(place.at);
                any = true;
                m_p.setPen(QPen(qcolor(colour::kPanelEdge), 1.0));
                m_p.setBrush(qcolor(colour::kPanel));
                m_p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
                m_p.setPen(qcolor(colour::kName));
                m_p.setFont(f);
                m_p.drawText(box, Qt::AlignCenter, numbers[place.number]);
            }
            if (!any) {
                break;
            }
        }
    }

    void panel(const QRectF& box) {
        m_p.setPen(QPen(qcolor(colour::kPanelEdge), 1.0));
        m_p.setBrush(qcolor(colour::kPanel));
        m_p.drawRect(box);
    }

    QString title() const {
        return QString::fromUtf8(m_content.title.data(),
                                 static_cast<qsizetype>(m_content.title.size()));
    }

    QRectF titleBox() const {
        if (m_content.title.empty()) {
            return {};
        }
        const QFontMetricsF metrics(font(20, true));
        return QRectF(30, 26, metrics.horizontalAdvance(title()) + 24, 36);
    }

    void paintTitle() {
        if (m_content.title.empty()) {
            return;
        }
        const QRectF box = titleBox();
        panel(box);
        m_p.setPen(qcolor(colour::kInk));
        m_p.setFont(font(20, true));
        m_p.drawText(box, Qt::AlignCenter, title());
    }

    QRectF northBox() const { return QRectF(m_content.width - 62, 26, 36, 52); }

    void paintNorthArrow() {
        const QRectF box = northBox();
        panel(box);
        const double cx = box.center().x();
        m_p.setPen(qcolor(colour::kInk));
        m_p.setFont(font(14, true));
        m_p.drawText(QRectF(box.left(), box.top() + 2, box.width(), 16), Qt::AlignCenter,
                     QStringLiteral("N"));
        QPolygonF left;
        left << QPointF(cx, box.top() + 19) << QPointF(cx - 8, box.bottom() - 5)
             << QPointF(cx, box.bottom() - 10);
        QPolygonF right;
        right << QPointF(cx, box.top() + 19) << QPointF(cx + 8, box.bottom() - 5)
              << QPointF(cx, box.bottom() - 10);
        m_p.setPen(QPen(qcolor(colour::kInk), 1.0));
        m_p.setBrush(qcolor(colour::kRed));
        m_p.drawPolygon(left);
        m_p.setBrush(qcolor(colour::kPanel));
        m_p.drawPolygon(right);
    }

    // A round length of about 150 pixels.
    std::pair<double, QString> scaleLength() const {
        const double wanted = 150 * m_content.metresPerPixel;
        double best = 50;
        for (const double metres : {50.0, 100.0, 200.0, 250.0, 500.0, 1000.0, 2000.0, 2500.0,
                                    5000.0, 10000.0, 20000.0, 25000.0, 50000.0, 100000.0}) {
            if (metres <= wanted) {
                best = metres;
            }
        }
        const QString label = best >= 1000
                                  ? QString(QString::number(best / 1000) + QStringLiteral(" km"))
                                  : QString(QString::number(best) + QStringLiteral(" m"));
        return {best, label};
    }

    QRectF scaleBox() const {
        const double length = scaleLength().first / m_content.metresPerPixel;
        return QRectF(30, m_content.height - 58, length + 60, 40);
    }

    void paintScaleBar() {
        const QRectF box = scaleBox();
        panel(box);
        const auto [metres, label] = scaleLength();
        const double length = metres / m_content.metresPerPixel;
        const double left = box.left() + 12;
        const double top = box.top() + 22;
        for (int part = 0; part < 4; ++part) {
            m_p.setPen(QPen(qcolor(colour::kInk), 1.0));
            m_p.setBrush(qcolor(part % 2 == 0 ? colour::kInk : colour::kPanel));
            m_p.drawRect(QRectF(left + part * length / 4, top, length / 4, 6));
        }
        m_p.setPen(qcolor(colour::kInk));
        m_p.setFont(font(11, false));
        m_p.drawText(QPointF(left - 3, top - 5), QStringLiteral("0"));
        m_p.drawText(QPointF(left + length - 3, top - 5), label);
    }

    QStringList creditLines() const {
        return QString::fromUtf8(m_content.credit.data(),
                                 static_cast<qsizetype>(m_content.credit.size()))
            .split(u'\n', Qt::SkipEmptyParts);
    }

    QRectF creditBox() const {
        const QStringList lines = creditLines();
        if (lines.isEmpty()) {
            return {};
        }
        const QFontMetricsF metrics(font(11, false));
        double width = 0;
        for (const QString& line : lines) {
            width = std::max(width, metrics.horizontalAdvance(line));
        }
        const double height = lines.size() * metrics.lineSpacing() + 10;
        return QRectF(m_content.width - width - 46, m_content.height - height - 18, width + 16,
                      height);
    }

    void paintCredit() {
        const QStringList lines = creditLines();
        if (lines.isEmpty()) {
            return;
        }
        const QRectF box = creditBox();
        panel(box);
        const QFont f = font(11, false);
        const QFontMetricsF metrics(f);
        m_p.setPen(qcolor(colour::kInk));
        m_p.setFont(f);
        double y = box.top() + 5 + metrics.ascent();
        for (const QString& line : lines) {
            m_p.drawText(QPointF(box.left() + 8, y), line);
            y += metrics.lineSpacing();
        }
    }

    const CityMapContent& m_content;
    QPainter& m_p;
    QString m_family;
    RouteDensity m_density;
    TakenBoxes m_taken;
    TakenBoxes m_dots;     // the stops, which route numbers leave uncovered
    TakenBoxes m_numbers;  // the route numbers' boxes
};

}  // namespace

Result<std::string> drawCityMap(const CityMapContent& content, const std::string& fontFolder) {
    const std::string size = std::to_string(content.width) + " x " + std::to_string(content.height);
    if (content.width <= 0 || content.height <= 0) {
        return failure("a map of " + size + " pixels has none");
    }
    // Without its own fonts the map is drawn in the application's default one.
    const Result<MapFonts> fonts = loadMapFonts(QString::fromStdString(fontFolder));
    const QString family = fonts ? fonts->family : QString();
    QImage image(content.width, content.height, QImage::Format_RGB32);
    if (image.isNull()) {
        return failure("not enough memory for an image of " + size + " pixels");
    }
    image.fill(qcolor(colour::kGround));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        MapPainter(content, painter, family).paint();
    }
    const std::vector<Rgb> palette = mapPalette();
    PaletteMapper mapper(palette);
    std::vector<uint8_t> indices(static_cast<size_t>(content.width) *
                                 static_cast<size_t>(content.height));
    // Most pixels are the colour of the one before (the ground, a street's fill), and asking the
    // mapper's table for each was a tenth of the import.
    size_t at = 0;
    QRgb previous = 0;
    uint8_t previousIndex = 0;
    bool any = false;
    for (int y = 0; y < content.height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < content.width; ++x) {
            const QRgb c = row[x];
            if (!any || c != previous) {
                previousIndex =
                    mapper.nearest({static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)),
                                    static_cast<uint8_t>(qBlue(c))});
                previous = c;
                any = true;
            }
            indices[at++] = previousIndex;
        }
    }
    image = QImage();
    return encodePalettedBmp(content.width, content.height, 8, palette, indices);
}

}  // namespace korvane::gtfs
