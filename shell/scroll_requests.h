#pragma once
#include <cstdint>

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

// The new vertical position after one wheel event. Each event's delta is divided by 6 on its own,
// truncated toward zero, so a delta of -5 to 5 moves nothing; a positive delta (the wheel turned
// away from the user) moves the view down the map. Above L becomes L, else below 0 becomes 0.
int32_t wheelScrolledPosition(int32_t position, int32_t delta, int32_t viewSize, int32_t mapSize);
