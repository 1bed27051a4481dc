/*
 * Renders a city model into an image in the manner of a printed town plan. paintCityMap sets up a
 * QPainter that maps the requested part of the plan onto the image, then hands it to a one-shot
 * Painter, which draws the whole city layer by layer and leaves clipping to the image bounds. The
 * layers are opaque, so their order decides what stays visible: ground first, then river, railway,
 * streets, bridges and station, then text, and the frame and boxes last. Street names are placed
 * before the place labels, because each name records the room it takes in m_taken and the labels
 * move aside for it.
 */
#include "tools/democity/city_painter.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/democity/map_palette.h"

namespace korvane::democity {

using mapdraw::MapFonts;
using mapdraw::Rgb;

namespace {

using namespace mapcolour;

constexpr double kPi = 3.14159265358979323846;

QColor qcolor(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

QPointF qpoint(Point p) {
    return {p.x, p.y};
}

// The first point is not repeated at the end, since drawPolygon closes the outline itself.
QPolygonF qpolygon(const Polygon& polygon) {
    QPolygonF out;
    for (const Point& p : polygon) {
        out << qpoint(p);
    }
    return out;
}

// Builds one open subpath. An empty line gives an empty path, and a brush left set while drawing
// the result would fill the area between its ends, so callers switch the brush off first.
QPainterPath qpath(const Polyline& line) {
    QPainterPath path;
    for (size_t i = 0; i < line.size(); ++i) {
        if (i == 0) {
            path.moveTo(qpoint(line[i]));
        } else {
            path.lineTo(qpoint(line[i]));
        }
    }
    return path;
}

// Widths are in map pixels. The dark line drawn underneath is fill + 2 * casing wide, so an avenue
// takes 16 + 2 * 1.6 = 19.2 pixels in all.
struct StreetStyle {
    double fill;    // width of the street's fill
    double casing;  // width of the dark edge each side
    Rgb fillColour;
    Rgb casingColour;
};

StreetStyle styleOf(StreetKind kind) {
    switch (kind) {
        case StreetKind::Lane:
            return {5.0, 1.2, kPaper, kCasing};
        case StreetKind::Street:
            return {11.0, 1.4, kPaper, kCasing};
        case StreetKind::Boulevard:
            return {15.0, 1.5, kPaper, kCasing};
        case StreetKind::Avenue:
            return {16.0, 1.6, kAvenue, kAvenueCasing};
    }
    // Reached only by a value outside the listed kinds, which then looks like an ordinary street.
    // With no default label in the switch, a compiler can still warn when a new kind is added.
    return {11.0, 1.4, kPaper, kCasing};
}

QFont mapFont(const MapFonts& fonts, double pixelSize, bool bold, bool italic) {
    QFont font(fonts.family);
    font.setPixelSize(static_cast<int>(std::lround(pixelSize)));
    font.setBold(bold);
    font.setItalic(italic);
    // Outlines without the hinter's grid fitting and grey antialiasing only: the glyphs then
    // depend on the font file alone, not on the machine's font configuration.
    font.setHintingPreference(QFont::PreferNoHinting);
    // NoFontMerging stops Qt from borrowing glyphs from another installed font when this family
    // lacks a character.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias |
                                               QFont::NoFontMerging));
    return font;
}

// Draws one city once. It gathers the places taken by street names as it goes, so a second paint()
// on the same object would find its own earlier names in the way.
class Painter {
public:
    Painter(const City& city, const MapFonts& fonts, QPainter& painter,
            std::vector<DrawnName>* names)
        : m_city(city), m_fonts(fonts), m_p(painter), m_names(names) {}

    void paint() {
        // Everything not covered by a later layer keeps this colour, which is how the plain
        // building blocks appear.
        m_p.fillRect(QRectF(0, 0, m_city.width, m_city.height), qcolor(kBlock));
        paintAreas();
        paintRiver();
        paintRailway();
        paintStreets();
        paintBridges();
        paintStation();
        paintStreetNames();
        paintPlaceLabels();
        paintFrame();
        paintCartouche();
        paintLegend();
    }

private:
    void fillPolygon(const Polygon& polygon, Rgb fill) {
        m_p.setPen(Qt::NoPen);
        m_p.setBrush(qcolor(fill));
        m_p.drawPolygon(qpolygon(polygon));
    }

    void outlinePolygon(const Polygon& polygon, Rgb fill, Rgb edge, double width) {
        m_p.setPen(QPen(qcolor(edge), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        m_p.setBrush(qcolor(fill));
        m_p.drawPolygon(qpolygon(polygon));
    }

    // Areas are drawn in the order the city lists them, and later ones cover earlier ones. A
    // courtyard is just a patch in the old town's ground colour, so it looks like an opening only
    // if it is listed after the building around it.
    void paintAreas() {
        for (const Area& area : m_city.areas) {
            switch (area.kind) {
                case AreaKind::RiverSide:
                    fillPolygon(area.outline, kRiverSide);
                    break;
                case AreaKind::OldTown:
                    fillPolygon(area.outline, kOldTown);
                    break;
                case AreaKind::Industrial:
                    fillPolygon(area.outline, kPaved);
                    break;
                case AreaKind::Park:
                    outlinePolygon(area.outline, kPark, kParkInk, 1.2);
                    paintTrees(area.outline);
                    break;
                case AreaKind::Market:
                    fillPolygon(area.outline, kMarket);
                    break;
                case AreaKind::Square:
                    fillPolygon(area.outline, kPaved);
                    break;
                case AreaKind::Water:
                    outlinePolygon(area.outline, kWater, kWaterInk, 1.2);
                    break;
                case AreaKind::Building:
                    fillPolygon(area.outline, kBuilding);
                    break;
                case AreaKind::Courtyard:
                    fillPolygon(area.outline, kOldTown);
                    break;
                case AreaKind::StationHall:
                case AreaKind::Platform:
                    break;  // drawn over the railway
            }
        }
    }

    // Small tree marks in a park, on a fixed pattern.
    void paintTrees(const Polygon& outline) {
        // Starting values beyond any map coordinate, so the first point replaces them. With an
        // empty outline the lower bounds stay above the upper ones and the loops below do not run.
        double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
        for (const Point& p : outline) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
        // Testing against a smaller outline keeps the marks off the park's edge line.
        const Polygon inner = shrinkTowardsMiddle(outline, 16);
        m_p.setPen(Qt::NoPen);
        m_p.setBrush(qcolor(kParkInk));
        int row = 0;
        // The grid starts at multiples of 22 and 26 rather than at the park's own corner, and
        // every second row moves by half a step. With minX = 100 and minY = 100, rows begin at y =
        // 88, the first row at x = 78 and the next at x = 91. Nothing is random, so the same
        // outline gets the same trees each time.
        for (double y = std::floor(minY / 22) * 22; y <= maxY; y += 22, ++row) {
            for (double x = std::floor(minX / 26) * 26 + (row % 2) * 13; x <= maxX; x += 26) {
                if (pointInPolygon({x, y}, inner)) {
                    m_p.drawEllipse(QPointF(x, y), 2.2, 2.2);
                }
            }
        }
    }

    // Goes down one bank and back up the other. Appending the second bank without reversing it
    // would make the outline cross itself.
    Polygon riverPolygon() const {
        const Polyline left = offsetPolyline(m_city.river, m_city.riverHalfWidth);
        const Polyline right = offsetPolyline(m_city.river, -m_city.riverHalfWidth);
        Polygon out(left.begin(), left.end());
        out.insert(out.end(), right.rbegin(), right.rend());
        return out;
    }

    // The water is filled without an edge and the two banks are inked as separate open lines, so
    // no ink line closes the river across its ends.
    void paintRiver() {
        fillPolygon(riverPolygon(), kWater);
        // fillPolygon leaves the water brush set, and drawPath would fill the area enclosed by
        // each bank line with it.
        m_p.setBrush(Qt::NoBrush);
        m_p.setPen(QPen(qcolor(kWaterInk), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (double side : {1.0, -1.0}) {
            m_p.drawPath(qpath(offsetPolyline(m_city.river, side * m_city.riverHalfWidth)));
        }
    }

    // The railway as town plans draw it: a dark band with light dashes; extra tracks at the
    // station.
    void paintRailway() {
        m_p.setBrush(Qt::NoBrush);
        // The extra tracks come first so that the main line's band lies over them where they meet.
        for (const Polyline& track : m_city.stationTracks) {
            m_p.setPen(QPen(qcolor(kInk), 1.6, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
            m_p.drawPath(qpath(track));
        }
        const QPainterPath path = qpath(m_city.railway);
        // The light dashes are 4 narrower than the band, leaving 2 pixels of dark on each side: a
        // half width of 7 gives a band of 10 and dashes of 6. The half width must exceed 4 for the
        // dashes to have a positive width.
        m_p.setPen(QPen(qcolor(kInk), 2 * m_city.railwayHalfWidth - 4, Qt::SolidLine, Qt::FlatCap,
                        Qt::RoundJoin));
        m_p.drawPath(path);
        QPen dashes(qcolor(kPaper), 2 * m_city.railwayHalfWidth - 8, Qt::CustomDashLine,
                    Qt::FlatCap, Qt::RoundJoin);
        // Qt measures dash lengths in pen widths, not pixels, so a pen 6 wide gives dashes and
        // gaps of 18. The flat cap matters, as other caps would lengthen the dashes into the gaps.
        dashes.setDashPattern({3.0, 3.0});
        m_p.setPen(dashes);
        m_p.drawPath(path);
    }

    // Draws each matching edge as its own line. The round caps are what join neighbouring edges of
    // a bent street at their shared node; flat caps would leave notches on the outside of the
    // bend.
    void strokeEdges(StreetKind kind, double width, Rgb colour, bool bridgesOnly) {
        m_p.setPen(QPen(qcolor(colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        m_p.setBrush(Qt::NoBrush);
        const StreetGraph& g = m_city.graph;
        for (size_t e = 0; e < g.edges.size(); ++e) {
            if (m_city.streets[g.edges[e].street].kind != kind) {
                continue;
            }
            if (bridgesOnly && !isBridge(static_cast<int>(e))) {
                continue;
            }
            m_p.drawLine(qpoint(g.position(g.edges[e].from)), qpoint(g.position(g.edges[e].to)));
        }
    }

    // An edge counts as a bridge when its middle lies over the water. With a river half width of
    // 40, a middle 35 from the centre line is a bridge, while an edge that only touches the water
    // with one end is not. CityBuilder::nearestEdgeDistance uses the same test, so the two should
    // change together.
    bool isBridge(int edge) const {
        const StreetGraph& g = m_city.graph;
        const Point middle =
            lerp(g.position(g.edges[edge].from), g.position(g.edges[edge].to), 0.5);
        return distanceToPolyline(middle, m_city.river) < m_city.riverHalfWidth;
    }

    void paintStreets() {
        const StreetKind order[] = {StreetKind::Lane, StreetKind::Street, StreetKind::Boulevard,
                                    StreetKind::Avenue};
        // All dark edges are laid down before any fill. The fills then wipe out the edges inside
        // each crossing and the streets open into one another; drawing each street complete would
        // put a line across every junction.
        for (StreetKind kind : order) {
            const StreetStyle s = styleOf(kind);
            strokeEdges(kind, s.fill + 2 * s.casing, s.casingColour, false);
        }
        // The order runs from the narrowest kind to the widest, so the more important street's
        // fill is on top where two kinds meet.
        for (StreetKind kind : order) {
            const StreetStyle s = styleOf(kind);
            strokeEdges(kind, s.fill, s.fillColour, false);
            // The green strip follows the boulevard's own fill at once, so avenue fills, which
            // come next, cover it at their crossings.
            if (kind == StreetKind::Boulevard) {
                strokeEdges(kind, 3.0, kPark, false);
            }
        }
    }

    // Bridges get dark parapets over the water.
    void paintBridges() {
        // Only streets and avenues get parapets; other kinds over water stay as paintStreets drew
        // them. Three strokes of falling width make the bridge: for an avenue 23, 19 and 16, which
        // leaves a dark line of 2 and a light one of 1.5 on each side of the roadway.
        const StreetKind order[] = {StreetKind::Street, StreetKind::Avenue};
        for (StreetKind kind : order) {
            const StreetStyle s = styleOf(kind);
            strokeEdges(kind, s.fill + 7, kInk, true);
            strokeEdges(kind, s.fill + 3, kPaper, true);
            strokeEdges(kind, s.fill, s.fillColour, true);
        }
    }

    // These two kinds are skipped in paintAreas and drawn here, after the tracks and streets, so
    // that they lie on top of both.
    void paintStation() {
        for (const Area& area : m_city.areas) {
            if (area.kind == AreaKind::Platform) {
                outlinePolygon(area.outline, kPaved, kCasing, 1.0);
            } else if (area.kind == AreaKind::StationHall) {
                outlinePolygon(area.outline, kRed, kInk, 1.2);
            }
        }
    }

    // Street names inside the street, along it, upright, on the longest stretches between two
    // corners, never over a corner: the ends of each stretch stay clear.
    void paintStreetNames() {
        const StreetGraph& g = m_city.graph;
        // Edge numbers grouped by street, so that each street looks only through its own stretches
        // below.
        std::vector<std::vector<int>> edgesOf(m_city.streets.size());
        for (size_t e = 0; e < g.edges.size(); ++e) {
            edgesOf[g.edges[e].street].push_back(static_cast<int>(e));
        }
        for (size_t s = 0; s < m_city.streets.size(); ++s) {
            const Street& street = m_city.streets[s];
            // A lane's fill is 5 wide, too narrow for the smallest lettering used here, which is
            // 10.
            if (street.kind == StreetKind::Lane) {
                continue;
            }
            const QFont font = mapFont(m_fonts, street.kind == StreetKind::Avenue ? 11 : 10,
                                       street.kind == StreetKind::Avenue, false);
            const QFontMetricsF metrics(font);
            const QString text = QString::fromStdString(street.name);
            const double textWidth = metrics.horizontalAdvance(text);
            std::vector<int> candidates = edgesOf[s];
            // A stable sort keeps edges of equal length in graph order, so the choice of stretches
            // does not depend on the library's sorting method.
            std::stable_sort(candidates.begin(), candidates.end(),
                             [&](int a, int b) { return g.edgeLength(a) > g.edgeLength(b); });
            std::vector<Point> placed;
            for (int e : candidates) {
                // The 26 extra pixels leave 13 clear at each end: a name 80 wide needs a stretch
                // of at least 106. Bridges are left out because their middle is where the name
                // would go.
                if (g.edgeLength(e) < textWidth + 26 || isBridge(e)) {
                    continue;
                }
                const Point a = g.position(g.edges[e].from);
                const Point b = g.position(g.edges[e].to);
                const Point middle = lerp(a, b, 0.5);
                // Repeats of the same name must lie more than 650 pixels apart. The list is empty
                // for the first one, so that one passes.
                const bool farFromOthers = std::all_of(placed.begin(), placed.end(), [&](Point p) {
                    return distance(p, middle) > 650;
                });
                const Point along = (b - a) * (1.0 / distance(a, b));
                // Two different checks: a circle around the whole name against names already
                // drawn, and the exact line of the text against every corner of the town. The
                // second also catches corners of other streets that pass close to this stretch.
                if (!farFromOthers || !clearOfOtherLabels(middle, textWidth / 2 + 8) ||
                    coversCorner(middle - along * (textWidth / 2), middle + along * (textWidth / 2),
                                 7)) {
                    continue;
                }
                // atan2 gives the edge's direction, which depends on which end is stored first, so
                // it is brought into the range above -90 up to 90 to keep the text from standing
                // on its head. An edge at 180 becomes 0, one at -135 becomes 45, and both vertical
                // directions end up at 90.
                double angle = std::atan2(b.y - a.y, b.x - a.x) * 180 / kPi;
                if (angle > 90) {
                    angle -= 180;
                } else if (angle <= -90) {
                    angle += 180;
                }
                m_p.save();
                m_p.translate(qpoint(middle));
                m_p.rotate(angle);
                m_p.setFont(font);
                m_p.setPen(qcolor(kInk));
                // The origin is now the middle of the stretch, and drawText takes the left end of
                // the baseline. With an ascent of 10 and a descent of 3 the baseline goes 3.5
                // below the middle, so the text reaches 6.5 to either side.
                m_p.drawText(QPointF(-textWidth / 2, (metrics.ascent() - metrics.descent()) / 2),
                             text);
                // Undoes the shift and rotation as well as the font and pen; without it the next
                // name would be placed relative to this one.
                m_p.restore();
                drawn(street.name, middle);
                placed.push_back(middle);
                // Holds this room against the names of later streets and, in clearSpot, against
                // the place labels.
                m_taken.push_back({middle, textWidth / 2 + 8});
                if (placed.size() >= 3) {
                    break;
                }
            }
        }
    }

    // Whether text along a-b would come within `clearance` of a street corner, where it would hide
    // the corner a route turns at.
    bool coversCorner(Point a, Point b, double clearance) const {
        const StreetGraph& g = m_city.graph;
        for (size_t n = 0; n < g.nodes.size(); ++n) {
            // The distance is to the segment, so a corner just beyond either end of the text
            // counts too.
            if (distanceToSegment(g.position(static_cast<int>(n)), a, b) < clearance) {
                return true;
            }
        }
        return false;
    }

    // Where a label goes: at its place, or the nearest spot a little way off where its box
    // covers no street corner and no street name.
    Point clearSpot(Point at, double angle, double halfWidth, double halfHeight) const {
        // The label's box may be turned, so offsets are measured along the text and across it
        // instead of in x and y.
        const double radians = angle * kPi / 180;
        const Point along{std::cos(radians), std::sin(radians)};
        const Point across{-along.y, along.x};
        const StreetGraph& g = m_city.graph;
        auto clear = [&](Point centre) {
            for (size_t n = 0; n < g.nodes.size(); ++n) {
                const Point d = g.position(static_cast<int>(n)) - centre;
                // A corner is covered only if it is inside the box in both directions, with 4
                // pixels to spare. For a box of half width 40 and half height 8, a corner 30 along
                // and 11 across blocks the spot, while one 13 across does not.
                if (std::abs(dot(d, along)) < halfWidth + 4 &&
                    std::abs(dot(d, across)) < halfHeight + 4) {
                    return false;
                }
            }
            // Nor over a street's name.
            for (const Taken& t : m_taken) {
                const Point d = t.centre - centre;
                // The name's radius is used along the label, but only 6 pixels across it, since
                // the full radius would push labels away from names that merely run nearby.
                if (std::abs(dot(d, along)) < halfWidth + t.radius &&
                    std::abs(dot(d, across)) < halfHeight + 6) {
                    return false;
                }
            }
            return true;
        };
        // Tries the wanted place first, then eight directions on rings 10 to 60 pixels out, 49
        // spots at most. Rings grow outwards, so the first clear spot is also on the nearest
        // possible ring.
        for (int ring = 0; ring <= 6; ++ring) {
            for (int k = 0; k < (ring == 0 ? 1 : 8); ++k) {
                const double turn = k * kPi / 4;
                const Point spot = at + Point{std::cos(turn), std::sin(turn)} * (ring * 10.0);
                if (clear(spot)) {
                    return spot;
                }
            }
        }
        // With no clear spot the label is still drawn, at its original place, even if it covers
        // something there.
        return at;
    }

    // The room a street name takes, as a circle around its middle: half the text width plus 8.
    struct Taken {
        Point centre;
        double radius;
    };

    // The two circles must not touch. Two names 80 wide have a radius of 48 each, so their middles
    // must be more than 96 apart.
    bool clearOfOtherLabels(Point p, double radius) const {
        return std::all_of(m_taken.begin(), m_taken.end(), [&](const Taken& t) {
            return distance(t.centre, p) > t.radius + radius;
        });
    }

    void drawn(const std::string& text, Point centre) {
        if (m_names != nullptr) {
            m_names->push_back({text, centre});
        }
    }

    // Text with a light halo so that it reads over streets and houses; where its middle went.
    Point haloText(const QString& text, const QFont& font, Point at, double angle, Rgb ink,
                   Rgb halo, double letterSpacing = 0) {
        // Spacing is set on a copy, and the metrics are taken from that copy so that the measured
        // width includes it.
        QFont spaced = font;
        if (letterSpacing > 0) {
            spaced.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
        }
        const QFontMetricsF metrics(spaced);
        // Qt adds the spacing after every letter, the last one included. Taking one off centres
        // the visible letters: five letters at 9 gain 45, of which only 36 lie between them.
        const double width = metrics.horizontalAdvance(text) - letterSpacing;
        QPainterPath path;
        // The text becomes an outline so that one shape can be both stroked for the halo and
        // filled for the letters.
        path.addText(QPointF(-width / 2, (metrics.ascent() - metrics.descent()) / 2), spaced, text);
        const Point spot =
            clearSpot(at, angle, width / 2 + 2, (metrics.ascent() + metrics.descent()) / 2);
        m_p.save();
        m_p.translate(qpoint(spot));
        m_p.rotate(angle);
        m_p.setBrush(Qt::NoBrush);
        // The stroke is centred on the outline, so 1.5 pixels show outside it. The fill has to
        // come second, as it covers the half of the stroke that runs inside the letters.
        m_p.setPen(QPen(qcolor(halo), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        m_p.drawPath(path);
        m_p.setPen(Qt::NoPen);
        m_p.setBrush(qcolor(ink));
        m_p.drawPath(path);
        m_p.restore();
        return spot;
    }

    // Has to run after paintStreetNames, because haloText finds a free spot by looking at the
    // names already placed.
    void paintPlaceLabels() {
        for (const PlaceLabel& label : m_city.labels) {
            const QString text = QString::fromStdString(label.text);
            Point spot = label.at;
            switch (label.style) {
                case LabelStyle::District:
                    spot = haloText(text, mapFont(m_fonts, 26, true, false), label.at, label.angle,
                                    kCasing, kPaper, 9);
                    break;
                case LabelStyle::Park:
                    spot = haloText(text, mapFont(m_fonts, 14, false, true), label.at, label.angle,
                                    kParkInk, kPaper);
                    break;
                case LabelStyle::Water:
                    // The halo has the river's own colour, so it disappears on the water and shows
                    // only where the name crosses something else.
                    spot = haloText(text, mapFont(m_fonts, 16, false, true), label.at, label.angle,
                                    kWaterInk, kWater);
                    break;
                case LabelStyle::Place:
                    spot = haloText(text, mapFont(m_fonts, 14, true, false), label.at, label.angle,
                                    kInk, kPaper);
                    break;
            }
            // Reports where the text ended up, which can be up to 60 pixels from label.at.
            drawn(label.text, spot);
        }
    }

    // The frame with grid letters, as a printed plan has it: columns А to З, rows 1 to 6.
    void paintFrame() {
        const double m = m_city.frameMargin;
        const double w = m_city.width;
        const double h = m_city.height;
        m_p.setPen(Qt::NoPen);
        m_p.setBrush(qcolor(kPaper));
        QPainterPath outside;
        outside.addRect(QRectF(0, 0, w, h));
        QPainterPath inside;
        inside.addRect(QRectF(m, m, w - 2 * m, h - 2 * m));
        // Fills only the ring between the two rectangles, hiding whatever streets, river or labels
        // run into the margin. This is why the frame follows all the map's contents.
        m_p.drawPath(outside.subtracted(inside));
        m_p.setBrush(Qt::NoBrush);
        m_p.setPen(QPen(qcolor(kInk), 2.0));
        m_p.drawRect(QRectF(m, m, w - 2 * m, h - 2 * m));
        m_p.setPen(QPen(qcolor(kInk), 1.0));
        m_p.drawRect(QRectF(4.5, 4.5, w - 9, h - 9));
        const QStringList letters = {QStringLiteral("А"), QStringLiteral("Б"), QStringLiteral("В"),
                                     QStringLiteral("Г"), QStringLiteral("Д"), QStringLiteral("Е"),
                                     QStringLiteral("Ж"), QStringLiteral("З")};
        const QFont font = mapFont(m_fonts, 13, true, false);
        m_p.setFont(font);
        // Taken from the number of letters, so changing the list changes the grid with it. A plan
        // 2400 wide with a margin of 24 has columns of 2352 / 8 = 294.
        const double columnWidth = (w - 2 * m) / letters.size();
        for (int k = 0; k < letters.size(); ++k) {
            const double x = m + k * columnWidth;
            // The first column needs no dividing mark, since the frame's corner is there.
            if (k > 0) {
                m_p.drawLine(QPointF(x, 4.5), QPointF(x, m));
                m_p.drawLine(QPointF(x, h - m), QPointF(x, h - 4.5));
            }
            // The top strip runs from 4.5 to m and the bottom one from h - m to h - 4.5, so both
            // are m - 4.5 high and one loop serves them.
            for (double y : {4.5, h - m}) {
                m_p.drawText(QRectF(x, y, columnWidth, m - 4.5), Qt::AlignCenter, letters[k]);
            }
        }
        const int rows = 6;
        const double rowHeight = (h - 2 * m) / rows;
        for (int k = 0; k < rows; ++k) {
            const double y = m + k * rowHeight;
            if (k > 0) {
                m_p.drawLine(QPointF(4.5, y), QPointF(m, y));
                m_p.drawLine(QPointF(w - m, y), QPointF(w - 4.5, y));
            }
            for (double x : {4.5, w - m}) {
                m_p.drawText(QRectF(x, y, m - 4.5, rowHeight), Qt::AlignCenter,
                             QString::number(k + 1));
            }
        }
    }

    // The paper fill hides the map beneath, so boxes are drawn after it. The thin inner line sits
    // 4 pixels in, which needs a box more than 8 wide and high.
    void paintBox(const Rect& r) {
        m_p.setPen(QPen(qcolor(kInk), 2.0));
        m_p.setBrush(qcolor(kPaper));
        m_p.drawRect(QRectF(r.x, r.y, r.width, r.height));
        m_p.setPen(QPen(qcolor(kInk), 0.8));
        m_p.setBrush(Qt::NoBrush);
        m_p.drawRect(QRectF(r.x + 4, r.y + 4, r.width - 8, r.height - 8));
    }

    // The three lines of text have fixed bands measured from the top of the box: 14 to 70, 72 to
    // 100 and 104 to 128. The box must be taller than 128 to hold them.
    void paintCartouche() {
        const Rect& r = m_city.cartouche;
        paintBox(r);
        QFont title = mapFont(m_fonts, 44, true, false);
        title.setLetterSpacing(QFont::AbsoluteSpacing, 4);
        m_p.setFont(title);
        m_p.setPen(qcolor(kRed));
        m_p.drawText(QRectF(r.x, r.y + 14, r.width, 56), Qt::AlignCenter,
                     QString::fromStdString(m_city.name).toUpper());
        m_p.setFont(mapFont(m_fonts, 20, false, false));
        m_p.setPen(qcolor(kInk));
        m_p.drawText(QRectF(r.x, r.y + 72, r.width, 28), Qt::AlignCenter,
                     QStringLiteral("План города"));
        m_p.setFont(mapFont(m_fonts, 13, false, true));
        m_p.drawText(QRectF(r.x, r.y + 104, r.width, 24), Qt::AlignCenter,
                     QStringLiteral("справочная схема для пассажиров"));
    }

    // Uses the same widths and colours as the map, so a change in styleOf shows up here too. Flat
    // caps keep the sample exactly 46 long and leave its ends open.
    void legendSwatchLine(double x, double y, const StreetStyle& s) {
        m_p.setPen(QPen(qcolor(s.casingColour), s.fill + 2 * s.casing, Qt::SolidLine, Qt::FlatCap));
        m_p.drawLine(QPointF(x, y), QPointF(x + 46, y));
        m_p.setPen(QPen(qcolor(s.fillColour), s.fill, Qt::SolidLine, Qt::FlatCap));
        m_p.drawLine(QPointF(x, y), QPointF(x + 46, y));
    }

    void paintLegend() {
        const Rect& r = m_city.legend;
        paintBox(r);
        const QFont font = mapFont(m_fonts, 13, false, false);
        const double x0 = r.x + 18;
        const double x1 = r.x + r.width / 2 + 6;
        double y = r.y + 24;
        // Captions begin 10 pixels after a 46-pixel sample. yy is the sample's middle, and the
        // baseline goes 5 below it so that the small letters look centred.
        auto caption = [&](double x, double yy, const char* text) {
            m_p.setFont(font);
            m_p.setPen(qcolor(kInk));
            m_p.drawText(QPointF(x + 56, yy + 5), QString::fromUtf8(text));
        };
        legendSwatchLine(x0, y, styleOf(StreetKind::Avenue));
        caption(x0, y, "главная улица");
        legendSwatchLine(x1, y, styleOf(StreetKind::Street));
        caption(x1, y, "улица");
        y += 26;
        // The same widths and dash pattern as in paintRailway, written out again, so a change to
        // the railway has to be made in both places.
        m_p.setPen(QPen(qcolor(kInk), 2 * m_city.railwayHalfWidth - 4, Qt::SolidLine, Qt::FlatCap));
        m_p.drawLine(QPointF(x0, y), QPointF(x0 + 46, y));
        QPen dashes(qcolor(kPaper), 2 * m_city.railwayHalfWidth - 8, Qt::CustomDashLine,
                    Qt::FlatCap);
        dashes.setDashPattern({3.0, 3.0});
        m_p.setPen(dashes);
        m_p.drawLine(QPointF(x0, y), QPointF(x0 + 46, y));
        caption(x0, y, "железная дорога");
        outlinePolygon({{x1 + 10, y - 7}, {x1 + 36, y - 7}, {x1 + 36, y + 7}, {x1 + 10, y + 7}},
                       kRed, kInk, 1.2);
        caption(x1, y, "вокзал");
        y += 26;
        outlinePolygon({{x0, y - 8}, {x0 + 46, y - 8}, {x0 + 46, y + 8}, {x0, y + 8}}, kPark,
                       kParkInk, 1.2);
        caption(x0, y, "парк, сквер");
        // The market and the housing below have an edge in their own fill colour, because the map
        // draws them without an outline.
        outlinePolygon({{x1, y - 8}, {x1 + 46, y - 8}, {x1 + 46, y + 8}, {x1, y + 8}}, kMarket,
                       kMarket, 1.0);
        caption(x1, y, "рынок");
        y += 26;
        outlinePolygon({{x0, y - 8}, {x0 + 46, y - 8}, {x0 + 46, y + 8}, {x0, y + 8}}, kWater,
                       kWaterInk, 1.2);
        caption(x0, y, "река, пруд");
        outlinePolygon({{x1, y - 8}, {x1 + 46, y - 8}, {x1 + 46, y + 8}, {x1, y + 8}}, kBuilding,
                       kBuilding, 1.0);
        caption(x1, y, "жилая застройка");
        // The scale bar: 500 m in five parts of 100 m.
        y += 40;
        // Pixels per metre, the inverse of the stored scale, which must not be zero. At 2 metres
        // per pixel a part of 100 m is 50 pixels and the whole bar 250.
        const double metre = 1.0 / m_city.metresPerPixel;
        const double part = 100 * metre;
        for (int k = 0; k < 5; ++k) {
            m_p.setPen(QPen(qcolor(kInk), 1.0));
            m_p.setBrush(qcolor(k % 2 == 0 ? kInk : kPaper));
            m_p.drawRect(QRectF(x0 + k * part, y, part, 7));
        }
        m_p.setFont(mapFont(m_fonts, 12, false, false));
        m_p.setPen(qcolor(kInk));
        // Six numbers for five parts, as both ends are marked; each is centred on its division by
        // taking off half its own width.
        for (int k = 0; k <= 5; ++k) {
            const QString number = QString::number(k * 100);
            const QFontMetricsF metrics(m_p.font());
            m_p.drawText(QPointF(x0 + k * part - metrics.horizontalAdvance(number) / 2, y + 22),
                         number);
        }
        m_p.drawText(QPointF(x0 + 5 * part + 14, y + 8), QStringLiteral("м"));
        // North arrow.
        const double ax = r.x + r.width - 40;
        const double ay = r.y + r.height - 62;
        m_p.setPen(QPen(qcolor(kInk), 1.0));
        m_p.setBrush(qcolor(kInk));
        m_p.drawPolygon(
            QPolygonF({QPointF(ax, ay - 22), QPointF(ax + 9, ay + 12), QPointF(ax, ay + 5)}));
        m_p.setBrush(qcolor(kPaper));
        m_p.drawPolygon(
            QPolygonF({QPointF(ax, ay - 22), QPointF(ax - 9, ay + 12), QPointF(ax, ay + 5)}));
        m_p.setFont(mapFont(m_fonts, 14, true, false));
        m_p.drawText(QRectF(ax - 12, ay - 44, 24, 20), Qt::AlignCenter, QStringLiteral("С"));
    }

    // The city, fonts and painter are borrowed and must outlive this object; m_names may be null,
    // when no list is wanted. m_taken is filled by paintStreetNames alone.
    const City& m_city;
    const MapFonts& m_fonts;
    QPainter& m_p;
    std::vector<DrawnName>* m_names;
    std::vector<Taken> m_taken;
};

}  // namespace

QImage paintCityMap(const City& city, const MapFonts& fonts, const QRectF& source, QSize size,
                    std::vector<DrawnName>* names) {
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has undefined contents, and parts of the source that reach beyond the city are
    // painted by nothing else.
    image.fill(qcolor(mapcolour::kPaper));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The later call applies to coordinates first: a point is shifted by the source's corner, then
    // scaled. For a source at (100, 200) of 400 by 300 and an image of 800 by 600, the point (150,
    // 250) lands on (100, 100). The source must not be empty, and a different aspect ratio
    // stretches the map.
    painter.scale(size.width() / source.width(), size.height() / source.height());
    painter.translate(-source.topLeft());
    // The whole city is laid out whatever the source is, and text is measured in map units, so
    // names land in the same places in each part and at each scale.
    Painter(city, fonts, painter, names).paint();
    // Ends painting before the image is handed to the caller, so that no active painter refers to
    // it any more.
    painter.end();
    return image;
}

}  // namespace korvane::democity
