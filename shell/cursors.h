#pragma once
#include <QCursor>
#include <QPoint>

namespace korvane::shell {

// The map window's two pointers: 32 x 32 monochrome cursors whose hot spot (5, 5) is the open
// centre of a small crosshair, with a corner bracket and a word to its lower right.
inline constexpr QPoint kCursorHotSpot(5, 5);

QCursor mapCursor();          // "От" ("From"): the next left click places the start
QCursor destinationCursor();  // "До" ("To"): the next left click places the destination

}  // namespace korvane::shell
