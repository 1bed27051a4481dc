#pragma once
#include <cstdint>

namespace korvane::shell {

// What a scroll bar asks of the map view, whatever gesture produced it (arrow, groove, thumb,
// keyboard or the bar's context menu). The map window translates the toolkit's slider actions
// into these; the arithmetic below is the same for both bars.
enum class ScrollRequest {
    LineUp,         // one line back (an arrow button)
    LineDown,       // one line on
    PageUp,         // one view back (the groove before the thumb)
    PageDown,       // one view on
    ThumbPosition,  // the thumb was let go (or "scroll here") at a position
    ThumbTrack,     // the thumb is being dragged, position by position
    Top,            // "to the start", "to the end", "the gesture ended": no movement
    Bottom,
    EndScroll,
};

inline constexpr int32_t kScrollLine = 10;   // map pixels per line request
inline constexpr int32_t kWheelDivisor = 6;  // one wheel notch (120) moves 20 map pixels

// The largest scroll position L: the map size less the view size. Negative when the map is
// smaller than the view; the positions then stay at 0.
int32_t largestScrollPosition(int32_t mapSize, int32_t viewSize);

// The new scroll position after a request made at position `position`. `thumb` is the thumb's
// position for ThumbPosition and ThumbTrack (the bar lets it reach L + 1) and is not read
// otherwise. Each request applies only the limit of its own direction:
//   LineUp    P - 10          below 0 becomes 0
//   LineDown  P + 10          above L becomes L
//   PageUp    P - viewSize    below 0 becomes 0
//   PageDown  P + viewSize    above L becomes L
//   Thumb*    thumb           above L becomes L
//   others    P
// A map no larger than the view (L < 0) keeps the position at 0.
int32_t scrolledPosition(ScrollRequest request, int32_t position, int32_t thumb, int32_t viewSize,
                         int32_t mapSize);

// The new position after moving by a number of map pixels (positive: further down or right),
// from the wheel, a touchpad or the keyboard: limited to 0 .. L, and 0 when L < 0.
int32_t pixelScrolledPosition(int32_t position, int64_t pixels, int32_t viewSize, int32_t mapSize);

// Turns a wheel's deltas (eighths of a degree, one notch is 120, positive when turned away from
// the user or to the left) into map pixels to scroll by: 20 pixels a notch, toward the start of
// the map for a positive delta, as every desktop program scrolls. A high-resolution wheel sends a
// notch in several smaller deltas; what a delta leaves over after whole pixels is kept for the
// next one in the same direction, so eight deltas of 15 move 20 pixels as one of 120 does. A
// turn the other way starts afresh.
class WheelSteps {
public:
    int32_t pixels(int32_t delta);

private:
    int32_t m_left = 0;  // eighths of a degree not yet turned into a pixel, same sign as the turn
};

}  // namespace korvane::shell
