/*
 * Checks the arithmetic of scrolling, with no widgets involved. scrolledPosition answers scroll
 * bar requests, pixelScrolledPosition moves by a number of pixels, and WheelSteps turns wheel
 * deltas into such pixels. The first two depend only on their arguments; WheelSteps keeps the
 * unused part of a turn between calls, so the order of its deltas matters. L in the case names is
 * the farthest position: map less view, but not below 0.
 */
#include "shell/scroll_requests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace korvane::shell;

namespace {

// What the bars cannot easily reach: each direction's own limit only, and the ends of the
// integer range.
TEST(ScrolledPosition, LimitsOfEachDirection) {
    struct Case {
        const char* name;
        // The thumb value counts only for ThumbTrack and ThumbPosition; the other requests pass 0
        // and work from the position.
        ScrollRequest request;
        int32_t position, thumb, view, map;
        int32_t expected;
    };
    // With a view of 100 and a map of 300, L is 200. A line is 10 pixels, so 195 + 10 is cut to
    // 200; a page is the whole view, so 99 - 100 is cut to 0. In the huge page down the sum does
    // not fit in 32 bits, and L is 1.
    const Case cases[] = {
        {"line up stops at 0", ScrollRequest::LineUp, 3, 0, 100, 300, 0},
        {"line down stops at L", ScrollRequest::LineDown, 195, 0, 100, 300, 200},
        {"page up stops at 0", ScrollRequest::PageUp, 99, 0, 100, 300, 0},
        {"page down stops at L", ScrollRequest::PageDown, 150, 0, 100, 300, 200},
        // A position above L (which the handlers never store) is only brought down by a
        // request that goes down; going up applies only the limit 0.
        {"line up above L is not limited to L", ScrollRequest::LineUp, 260, 0, 100, 300, 250},
        {"thumb one past L", ScrollRequest::ThumbTrack, 0, 201, 100, 300, 200},
        {"thumb position one past L", ScrollRequest::ThumbPosition, 0, 201, 100, 300, 200},
        {"end scroll keeps the position", ScrollRequest::EndScroll, 57, 0, 100, 300, 57},
        {"map as large as the view", ScrollRequest::ThumbTrack, 0, 1, 300, 300, 0},
        {"map smaller than the view", ScrollRequest::LineDown, 0, 0, 300, 200, 0},
        {"map smaller than the view, page", ScrollRequest::PageDown, 0, 0, 300, 200, 0},
        {"huge page does not wrap", ScrollRequest::PageDown, INT32_MAX - 5, 0, INT32_MAX - 1,
         INT32_MAX, 1},
        {"huge page up does not wrap", ScrollRequest::PageUp, 5, 0, INT32_MAX, INT32_MAX, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scrolledPosition(c.request, c.position, c.thumb, c.view, c.map), c.expected);
    }
}

TEST(PixelScrolledPosition, StopsAtBothLimits) {
    struct Case {
        const char* name;
        int32_t position;
        int64_t pixels;
        int32_t view, map;
        int32_t expected;
    };
    // Both limits apply whatever the direction, unlike in scrolledPosition: a move of 0 pixels
    // still brings 250 down to 200.
    const Case cases[] = {
        {"down by 20", 0, 20, 100, 300, 20},
        {"up by 7", 10, -7, 100, 300, 3},
        {"past the end stops at L", 190, 20, 100, 300, 200},
        {"past the start stops at 0", 5, -20, 100, 300, 0},
        {"far past the end does not wrap", 0, INT64_MAX / 2, 100, 300, 200},
        {"far past the start does not wrap", 150, -INT64_MAX / 2, 100, 300, 0},
        {"map smaller than the view", 0, 20, 300, 200, 0},
        {"a position beyond a smaller L comes back", 250, 0, 100, 300, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pixelScrolledPosition(c.position, c.pixels, c.view, c.map), c.expected);
    }
}

TEST(WheelSteps, TwentyPixelsANotchTowardTheStartForAPositiveTurn) {
    struct Case {
        const char* name;
        std::vector<int32_t> deltas;
        std::vector<int32_t> pixels;  // what each delta scrolls by
    };
    // 120 units make 20 pixels, so 5 units are 5/6 of a pixel. Three of them add up to 0.83, then
    // 1.67 (one pixel moved, 0.67 kept), then 1.5 (another moved), hence 0, -1, -1. A change of
    // direction drops what was kept: after 5, two deltas of -5 reach 1.67 and move 1, where a kept
    // remainder would have left 0.83 and no move.
    const Case cases[] = {
        {"a notch away from the user", {120}, {-20}},
        {"a notch toward the user", {-120}, {20}},
        {"a delta of 40", {40}, {-6}},
        {"deltas of 5 move nothing alone, and a pixel together", {5, 5, 5}, {0, -1, -1}},
        {"eight deltas of 15 make one notch",
         {15, 15, 15, 15, 15, 15, 15, 15},
         {-2, -3, -2, -3, -2, -3, -2, -3}},
        {"a turn the other way starts afresh", {5, -5, -5}, {0, 0, 1}},
        {"the largest deltas", {32767, -32768}, {-5461, 5461}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so that no remainder carries over from the one before.
        WheelSteps steps;
        std::vector<int32_t> pixels;
        for (const int32_t delta : c.deltas) {
            pixels.push_back(steps.pixels(delta));
        }
        EXPECT_EQ(pixels, c.pixels);
    }
}

}  // namespace
