#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <vector>

namespace korvane::display {

// The parts of a surface that were drawn on, and so must be put back for it to be bare again.
//
// They are held as the tiles of a fixed grid that a drawing touched, not as the rectangles
// drawn: many drawings over one place cost what that place covers, a long slanting line costs
// the tiles along it rather than its whole bounding box, and the record has one size whatever
// is drawn. Every rectangle added is within the tiles; a tile holds at most a little more than
// was drawn there.
//
//   surface   +---+---+---+---+        rectangles(): each row of tiles, each run of drawn
//             |   |###|###|   |        tiles along it one rectangle, cut at the surface's
//             +---+---+---+---+        right and bottom edges
//             |   |   |###|   |
//             +---+---+---+---+
class DrawnArea {
public:
    static constexpr int kTileSide = 32;  // pixels

    // Nothing drawn, on a surface of this size (none, or an empty one: nothing can be drawn).
    DrawnArea() = default;
    explicit DrawnArea(QSize surface);

    // The pixels of area that lie on the surface.
    void add(const QRect& area);

    // Every pixel of the surface within reach pixels (along either axis) of the straight line
    // from `from` to `to`, which may reach far off the surface: what a pen reach pixels wide,
    // or less, draws for that line, caps, joins and rounding included.
    void addLine(QPoint from, QPoint to, int reach);

    bool isEmpty() const { return m_bounds.isEmpty(); }

    // The least rectangle holding every drawn tile, cut to the surface; empty when none is.
    QRect bounds() const { return m_bounds; }

    // The drawn tiles, as described above: disjoint, within the surface, top to bottom.
    std::vector<QRect> rectangles() const;

    // Nothing drawn any more.
    void clear();

private:
    void addTiles(int left, int top, int right, int bottom);  // tile columns and rows, inclusive
    QRect tileRect(int column, int row) const;

    QSize m_surface{0, 0};
    int m_columns = 0, m_rows = 0;
    std::vector<uint8_t> m_tiles;  // 1 for a drawn tile, row by row
    QRect m_bounds;
};

}  // namespace korvane::display
