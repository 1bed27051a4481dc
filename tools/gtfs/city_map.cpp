/*
 * Draws a city map from streets, stops and texts and returns it as the bytes of a 256-colour BMP.
 * drawCityMap lets MapPainter paint an RGB image, then replaces each pixel by the nearest entry of
 * a palette built for the colours used. Street widths follow from RouteDensity, which counts the
 * routes passing each small square and has to be filled completely before a street is classed.
 * Label placement depends on a shared list of taken boxes: the panels enter it first, then each
 * placed name, and the panels themselves are painted later from the same box functions.
 */
#include "tools/gtfs/city_map.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "tools/democity/bmp_file.h"
#include "tools/democity/city_painter.h"
#include "tools/democity/map_palette.h"

namespace {

// The map's colours: a pale ground, streets cased in grey, the main roads in yellow and orange as
// on printed city maps, stops in blue.
namespace colour {
constexpr Rgb kGround{0xF3, 0xEF, 0xE6};
constexpr Rgb kGrid{0xDD, 0xD6, 0xC8};
constexpr Rgb kCasing{0xB4, 0xAA, 0x9C};
constexpr Rgb kStreet{0xFF, 0xFF, 0xFF};
constexpr Rgb kMainCasing{0xC8, 0x9A, 0x45};
constexpr Rgb kMain{0xFF, 0xDE, 0x86};
constexpr Rgb kTrunkCasing{0xB8, 0x68, 0x2C};
constexpr Rgb kTrunk{0xF8, 0xB2, 0x6A};
constexpr Rgb kStop{0x1E, 0x5A, 0xA8};
constexpr Rgb kInk{0x26, 0x24, 0x22};
constexpr Rgb kPanel{0xFF, 0xFF, 0xFF};
constexpr Rgb kPanelEdge{0x8A, 0x84, 0x7A};
constexpr Rgb kRed{0xC0, 0x39, 0x2B};
}  // namespace colour

// The colours drawn side by side, foreground first: the antialiased edges between them need the
// steps in between to survive the reduction to 256 colours.
std::vector<Rgb> mapPalette() {
    using namespace colour;
    // 13 base colours and 24 ramps of 6 inner steps make 157 entries, leaving 99 for the greys. A
    // pair of colours that newly touch on the map needs a ramp here, or its soft edges snap to
    // unrelated entries.
    const Rgb base[] = {kGround, kGrid, kCasing, kStreet, kMainCasing, kMain, kTrunkCasing,
                        kTrunk,  kStop, kInk,    kPanel,  kPanelEdge,  kRed};
    const std::pair<Rgb, Rgb> ramps[] = {
        {kCasing, kGround},      {kStreet, kCasing},
        {kMainCasing, kGround},  {kMain, kMainCasing},
        {kTrunkCasing, kGround}, {kTrunk, kTrunkCasing},
        {kMainCasing, kCasing},  {kTrunkCasing, kMainCasing},
        {kStop, kStreet},        {kStop, kMain},
        {kStop, kTrunk},         {kStreet, kGround},
        {kInk, kStreet},         {kInk, kGround},
        {kInk, kMain},           {kInk, kTrunk},
        {kRed, kPanel},          {kPanelEdge, kPanel},
        {kPanelEdge, kGround},   {kGrid, kGround},
        {kStreet, kMain},        {kStreet, kTrunk},
        {kStop, kGround},        {kInk, kCasing},
    };
    constexpr int kSteps = 7;
    std::vector<Rgb> palette(std::begin(base), std::end(base));
    for (const auto& [from, to] : ramps) {
        // Steps 0 and 7 are left out because the ramp's ends are already among the base colours.
        for (int step = 1; step < kSteps; ++step) {
            auto channel = [&](uint8_t a, uint8_t b) {
                // Weighted mean, with half the divisor added to round to nearest. From 38 to 255
                // at step 1: (38 * 6 + 255 + 3) / 7 = 69.
                return static_cast<uint8_t>((a * (kSteps - step) + b * step + kSteps / 2) / kSteps);
            };
            palette.push_back(
                {channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b)});
        }
    }
    // The rest of the 256 entries: greys, for the text's edges on the panels.
    for (int level = 0; palette.size() < 256; ++level) {
        // Steps of 4 reach 252 at level 63; from level 64 on the value stays at 255, so the last
        // entries repeat white.
        const auto v = static_cast<uint8_t>(std::min(255, level * 4));
        palette.push_back({v, v, v});
    }
    // Changes nothing while the colours above number at most 256; with more ramps it would cut off
    // the last ones.
    palette.resize(256);
    return palette;
}

QColor qcolor(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

// How many routes pass each small square of the map, each route counted once.
class RouteDensity {
public:
    // The extra column and row hold points lying exactly on the right or bottom edge: a width of
    // 800 gives columns 0 to 200.
    RouteDensity(int width, int height)
        : m_columns(width / kCell + 1),
          m_rows(height / kCell + 1),
          m_count(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows), 0),
          m_lastRoute(m_count.size(), -1) {}

    // Lines of one route have to be added one after another, because a square remembers only the
    // last route that marked it. Routes 5, 7, 5 through one square would count as three.
    void addLine(const std::vector<PixelPoint>& line, int route) {
        for (size_t s = 0; s + 1 < line.size(); ++s) {
            const double length = std::hypot(line[s + 1].x - line[s].x, line[s + 1].y - line[s].y);
            // Samples lie at most 2 pixels apart, half a square, so that a slanting line leaves no
            // long gaps. At least one step avoids a division by zero when two points coincide.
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
        // Looks at 3 by 3 squares, 12 pixels across, so that a point close to a square's border
        // still finds its street. The result is the highest single count, not a sum, so parallel
        // streets do not add up.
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
        // The sign is tested on the coordinates themselves, because the cast and the division
        // round towards zero: -3 would otherwise land in square 0.
        if (px < 0 || py < 0 || x >= m_columns || y >= m_rows) {
            return;
        }
        const size_t i = index(x, y);
        if (m_lastRoute[i] != route) {
            m_lastRoute[i] = route;
            // The count stops at 65535 instead of wrapping round to 0.
            m_count[i] = static_cast<uint16_t>(std::min(65535, m_count[i] + 1));
        }
    }

    // The order of these members matters: the constructor sizes m_count from the columns and rows,
    // and m_lastRoute from m_count.
    int m_columns;
    int m_rows;
    std::vector<uint16_t> m_count;
    std::vector<int> m_lastRoute;
};

// The values index kStyles, so the two must keep the same order.
enum class StreetClass { Minor = 0, Main = 1, Trunk = 2 };

struct StreetStyle {
    // The casing is drawn first and the fill over it, so half the difference shows on either side:
    // 4.6 and 2.6 leave an edge of 1 pixel.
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
// Both limits are inclusive and are compared with the count around a segment's middle: 3 routes
// make a minor street, 4 a main road, 12 a trunk road. Stops also use the lower limit for their
// larger dot.
constexpr int kTrunkRoutes = 12;

class MapPainter {
public:
    // The content and the painter are held by reference and must outlive this object.
    MapPainter(const CityMapContent& content, QPainter& painter, QString family)
        : m_content(content), m_p(painter), m_family(std::move(family)) {}

    // The order is the stacking order: streets cover the grid, and stops lie on the streets.
    // reservePanels must come before paintLabels, or names could be placed where a panel is
    // painted over them afterwards.
    void paint() {
        m_p.fillRect(QRectF(0, 0, m_content.width, m_content.height), qcolor(colour::kGround));
        paintGrid();
        paintStreets();
        paintStops();
        reservePanels();
        paintLabels();
        paintTitle();
        paintNorthArrow();
        paintScaleBar();
        paintCredit();
        paintGridLabels();
    }

private:
    // Sizes are in pixels, so the text does not depend on the image's resolution setting. Subpixel
    // smoothing is off because it would tint the edges of letters with colours the palette has no
    // steps for.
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
        // Takes the first round length that gives squares of at least 280 pixels. At 2 metres per
        // pixel 800 m is wanted and 560 m is the least, so 1000 m is chosen, which is 500 pixels.
        // metresPerPixel must be positive, as the result is the step of the grid loops.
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
            // Counts like spreadsheet columns: 0 is A, 25 is Z, 26 is AA. The -1 is needed because
            // there is no letter for zero: 26 gives A, then 26 / 26 - 1 = 0 gives another A, and
            // then c is -1 and the loop ends.
            for (int c = column; c >= 0; c = c / 26 - 1) {
                name.prepend(QChar('A' + c % 26));
            }
            // The last column is usually cut off, so its letter goes to the middle of the visible
            // part: with a step of 500 and a width of 1200, the column from 1000 gets its letter
            // at 1100, not 1250.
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
        RouteDensity density(m_content.width, m_content.height);
        std::vector<size_t> order(m_content.streets.size());
        for (size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        // Brings the lines of a route together, as RouteDensity needs. The indices are sorted
        // instead of the streets because the content is const.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return m_content.streets[a].route < m_content.streets[b].route;
        });
        for (const size_t i : order) {
            density.addLine(m_content.streets[i].line, m_content.streets[i].route);
        }
        // Each street as runs of segments of one class.
        struct Run {
            StreetClass kind;
            QPolygonF line;
        };
        std::vector<Run> runs;
        // This needs the finished density: a route added later could still lift a segment into a
        // higher class.
        for (const MapStreet& street : m_content.streets) {
            for (size_t s = 0; s + 1 < street.line.size(); ++s) {
                const PixelPoint a = street.line[s];
                const PixelPoint b = street.line[s + 1];
                const int routes = density.around({(a.x + b.x) / 2, (a.y + b.y) / 2});
                const StreetClass kind = routes >= kTrunkRoutes  ? StreetClass::Trunk
                                         : routes >= kMainRoutes ? StreetClass::Main
                                                                 : StreetClass::Minor;
                // A new street begins a new run even if the class is the same, which also keeps
                // back() from being called on an empty list. The run starts at the segment's first
                // point, the last point of the run before, so a street shows no gap where its
                // class changes.
                if (s == 0 || runs.back().kind != kind) {
                    runs.push_back({kind, QPolygonF() << QPointF(a.x, a.y)});
                }
                runs.back().line << QPointF(b.x, b.y);
            }
        }
        m_p.setBrush(Qt::NoBrush);
        // All edges first and then all fills, so that crossing streets join.
        for (const bool fill : {false, true}) {
            // Wider classes come later within both passes, so a trunk road lies over the minor
            // streets it crosses.
            for (const StreetClass kind :
                 {StreetClass::Minor, StreetClass::Main, StreetClass::Trunk}) {
                const StreetStyle& style = kStyles[static_cast<int>(kind)];
                m_p.setPen(QPen(qcolor(fill ? style.fillColour : style.casingColour),
                                fill ? style.fill : style.casing, Qt::SolidLine, Qt::RoundCap,
                                Qt::RoundJoin));
                for (const Run& run : runs) {
                    if (run.kind == kind) {
                        m_p.drawPolyline(run.line);
                    }
                }
            }
        }
    }

    void paintStops() {
        m_p.setPen(QPen(qcolor(colour::kStreet), 1.0));
        m_p.setBrush(qcolor(colour::kStop));
        for (const MapStop& stop : m_content.stops) {
            // The white outline of 1 pixel set above keeps neighbouring dots apart.
            const double radius = stop.routes >= kMainRoutes ? 3.2 : 2.4;
            m_p.drawEllipse(QPointF(stop.at.x, stop.at.y), radius, radius);
        }
    }

    // Draws text with a white rim so that it stays readable over streets. `at` lies on the
    // baseline, and the alignment only shifts the text sideways. The painter's pen and brush are
    // left changed, so callers set their own afterwards.
    void haloText(const QString& text, const QFont& f, QPointF at, Qt::Alignment align, Rgb ink) {
        const QFontMetricsF metrics(f);
        double x = at.x();
        if (align & Qt::AlignHCenter) {
            x -= metrics.horizontalAdvance(text) / 2;
        } else if (align & Qt::AlignRight) {
            x -= metrics.horizontalAdvance(text);
        }
        QPainterPath path;
        path.addText(QPointF(x, at.y()), f, text);
        // The 3-pixel stroke reaches 1.5 pixels outside the letters. The fill has to follow it, or
        // the inner half of the stroke would thin them.
        m_p.setPen(QPen(qcolor(colour::kStreet), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        m_p.setBrush(Qt::NoBrush);
        m_p.drawPath(path);
        m_p.setPen(Qt::NoPen);
        m_p.setBrush(qcolor(ink));
        m_p.drawPath(path);
    }

    // The box around text whose baseline starts at the given point. It leaves out the halo, which
    // the padding in isFree makes room for.
    QRectF textBox(const QString& text, const QFont& f, QPointF baseline) const {
        const QFontMetricsF metrics(f);
        return QRectF(baseline.x(), baseline.y() - metrics.ascent(),
                      metrics.horizontalAdvance(text), metrics.ascent() + metrics.descent());
    }

    // A box must keep 2 pixels from the map's edge and 4 sideways and 3 up and down from what is
    // already placed. Stops are not in the list, so a name may cover other stops' dots.
    bool isFree(const QRectF& box) const {
        if (box.left() < 2 || box.top() < 2 || box.right() > m_content.width - 2 ||
            box.bottom() > m_content.height - 2) {
            return false;
        }
        const QRectF padded = box.adjusted(-4, -3, 4, 3);
        return std::none_of(m_taken.begin(), m_taken.end(),
                            [&](const QRectF& other) { return other.intersects(padded); });
    }

    // The legend's corners and the grid's labels keep their room.
    void reservePanels() {
        // The two strips hold the grid's letters and numbers. The title and credit boxes are empty
        // rectangles when there is no text; these intersect nothing and so block no label.
        m_taken.push_back(QRectF(0, 0, m_content.width, 20));
        m_taken.push_back(QRectF(0, 0, 24, m_content.height));
        m_taken.push_back(titleBox());
        m_taken.push_back(northBox());
        m_taken.push_back(scaleBox());
        m_taken.push_back(creditBox());
    }

    // The names of the busiest stops, busiest first, each where it overlaps no other name; a
    // name shown already nearby (the stop across the street) is not repeated.
    void paintLabels() {
        // Pointers into the content's stops let the sort leave the content alone; stops with
        // equally many routes keep their given order.
        std::vector<const MapStop*> stops;
        for (const MapStop& stop : m_content.stops) {
            if (!stop.name.empty()) {
                stops.push_back(&stop);
            }
        }
        std::stable_sort(stops.begin(), stops.end(),
                         [](const MapStop* a, const MapStop* b) { return a->routes > b->routes; });
        // One name for every 45000 square pixels, but at least 12: a map of 1200 by 900 gets up to
        // 24. The product is taken in double, so a large map cannot overflow an int.
        const size_t most = static_cast<size_t>(
            std::max(12.0, static_cast<double>(m_content.width) * m_content.height / 45000.0));
        // A multimap, because the same name may be shown again 300 pixels or more away. Only names
        // really drawn go in, so a stop whose name found no room does not keep a namesake from
        // being labelled.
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
            // The first twelve names placed are larger and bold. Names that found no room do not
            // use up this share.
            const bool busy = placed < 12;
            const QFont f = font(busy ? 13 : 11, busy);
            const QFontMetricsF metrics(f);
            const double width = metrics.horizontalAdvance(text);
            // Puts the text's middle level with the stop: with an ascent of 12 and a descent of 4
            // the baseline lies 4 below it, and the box reaches from 8 above to 8 below.
            const double middle = (metrics.ascent() - metrics.descent()) / 2;
            const QPointF at(stop->at.x, stop->at.y);
            // Baseline starts in order of preference: right, left, above, below, then the four
            // diagonals. The left-hand ones subtract the text's width because the text is drawn
            // left-aligned from this point.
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
            // The first free place wins. If none is free the name is dropped and does not count
            // towards `most`, so a less busy stop can take its turn.
            for (const QPointF& baseline : candidates) {
                const QRectF box = textBox(text, f, baseline);
                if (isFree(box)) {
                    m_taken.push_back(box);
                    haloText(text, f, baseline, Qt::AlignLeft, colour::kInk);
                    shown.emplace(key, stop->at);
                    ++placed;
                    break;
                }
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

    // reservePanels and paintTitle both use this box, so the space kept free is the space painted.
    // The font must match the one in paintTitle; the 24 extra pixels leave 12 on either side.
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
        // The two halves share the tip and the notch at the bottom, 5 pixels above the outer
        // corners, and together form one arrow.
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
        // Takes the longest listed length that is not over 150 pixels, so the list must ascend. At
        // 2 metres per pixel 300 m is wanted and 250 m is chosen, a bar of 125 pixels. Where even
        // 50 m is longer than wanted, 50 m is still used and the bar grows beyond 150 pixels.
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
        // Of the 60 extra pixels 12 lie left of the bar; the other 48 leave room for the label,
        // which starts near the bar's right end.
        return QRectF(30, m_content.height - 58, length + 60, 40);
    }

    void paintScaleBar() {
        const QRectF box = scaleBox();
        panel(box);
        const auto [metres, label] = scaleLength();
        const double length = metres / m_content.metresPerPixel;
        const double left = box.left() + 12;
        const double top = box.top() + 22;
        // Four equal parts, dark and white in turn, so that quarters of the length can be read
        // off.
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

    // Sized to the widest line, with 8 pixels at the sides and 5 above and below. paintCredit must
    // use the same font and line spacing, or its text would not fit. The lower edge is 18 pixels
    // above the map's, level with the scale bar's panel.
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
        // drawText with a point takes the baseline, so the first line is lowered by the ascent to
        // start below the padding.
        double y = box.top() + 5 + metrics.ascent();
        for (const QString& line : lines) {
            m_p.drawText(QPointF(box.left() + 8, y), line);
            y += metrics.lineSpacing();
        }
    }

    const CityMapContent& m_content;
    QPainter& m_p;
    QString m_family;
    std::vector<QRectF> m_taken;  // labels and panels placed so far
};

}  // namespace

// Returns an empty string if a side is not positive or the image cannot be allocated. A failure to
// load the fonts does not stop the drawing: the family just stays empty.
std::string drawCityMap(const CityMapContent& content, const std::string& fontFolder) {
    if (content.width <= 0 || content.height <= 0) {
        return {};
    }
    MapFonts fonts;
    std::string error;
    QString family;
    if (loadMapFonts(QString::fromStdString(fontFolder), fonts, error)) {
        family = fonts.family;
    }
    QImage image(content.width, content.height, QImage::Format_RGB32);
    if (image.isNull()) {
        return {};
    }
    {
        // The braces end the painter before the pixels are read and the image is replaced; a
        // QPainter must not outlive the image it paints on.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        MapPainter(content, painter, family).paint();
    }
    const std::vector<Rgb> palette = mapPalette();
    PaletteMapper mapper(palette);
    std::vector<uint8_t> indices(static_cast<size_t>(content.width) *
                                 static_cast<size_t>(content.height));
    // Pixels are stored row by row from the top without padding between rows.
    size_t at = 0;
    for (int y = 0; y < content.height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < content.width; ++x) {
            const QRgb c = row[x];
            indices[at++] =
                mapper.nearest({static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)),
                                static_cast<uint8_t>(qBlue(c))});
        }
    }
    // Frees the 4 bytes per pixel of the RGB image before the encoder builds its output, which
    // lowers the peak memory on large maps.
    image = QImage();
    return encodePalettedBmp(content.width, content.height, 8, palette, indices);
}
