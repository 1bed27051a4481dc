/*
 * Works out where the map scrolls to, as plain arithmetic on positions and sizes. The two
 * functions that move a position first ask for the largest one and answer 0 when it is negative,
 * then apply the limits of the move. Only WheelSteps keeps anything between calls: the part of a
 * turn too small for a whole pixel.
 */
#include "shell/scroll_requests.h"

#include <algorithm>

namespace korvane::shell {

namespace {

// Positions are computed in 64 bits: a thumb near the top of its range plus a view size must not
// wrap around before it is limited.
int32_t limitBelow(int64_t position) {
    return static_cast<int32_t>(std::max<int64_t>(position, 0));
}

int32_t limitAbove(int64_t position, int32_t largest) {
    return static_cast<int32_t>(std::min<int64_t>(position, largest));
}

}  // namespace

int32_t largestScrollPosition(int32_t mapSize, int32_t viewSize) {
    // The sizes are subtracted in 64 bits, as two of opposite sign could leave the 32-bit range.
    return static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{mapSize} - viewSize, INT32_MIN, INT32_MAX));
}

int32_t scrolledPosition(ScrollRequest request, int32_t position, int32_t thumb, int32_t viewSize,
                         int32_t mapSize) {
    const int32_t largest = largestScrollPosition(mapSize, viewSize);
    if (largest < 0) {
        return 0;
    }
    switch (request) {
        case ScrollRequest::LineUp:
            // Only the lower limit applies: with a largest position of 100, a position of 130
            // moves to 120, not to 100.
            return limitBelow(int64_t{position} - kScrollLine);
        case ScrollRequest::LineDown:
            return limitAbove(int64_t{position} + kScrollLine, largest);
        case ScrollRequest::PageUp:
            return limitBelow(int64_t{position} - viewSize);
        case ScrollRequest::PageDown:
            return limitAbove(int64_t{position} + viewSize, largest);
        case ScrollRequest::ThumbPosition:
        case ScrollRequest::ThumbTrack:
            return limitAbove(thumb, largest);
        case ScrollRequest::Top:
        case ScrollRequest::Bottom:
        case ScrollRequest::EndScroll:
            break;
    }
    return position;
}

int32_t pixelScrolledPosition(int32_t position, int64_t pixels, int32_t viewSize, int32_t mapSize) {
    const int32_t largest = largestScrollPosition(mapSize, viewSize);
    if (largest < 0) {
        return 0;
    }
    // std::clamp needs its lower bound not above its upper one, so the negative case must have
    // returned before this.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{position} + pixels, 0, largest));
}

int32_t WheelSteps::pixels(int32_t delta) {
    if ((delta > 0 && m_left < 0) || (delta < 0 && m_left > 0)) {
        m_left = 0;
    }
    // Integer division truncates toward zero, so the rest keeps the turn's sign.
    const int64_t turned = int64_t{m_left} + delta;
    m_left = static_cast<int32_t>(turned % kWheelDivisor);
    // A delta of 15 gives 15 / 6 = 2 pixels and leaves 3; the next makes 18, gives 3 and leaves 0.
    // The sign is turned because a positive delta scrolls toward the start.
    return static_cast<int32_t>(-(turned / kWheelDivisor));
}

}  // namespace korvane::shell
