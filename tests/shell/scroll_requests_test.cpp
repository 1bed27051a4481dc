#include "shell/scroll_requests.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// What the bars cannot easily reach: each direction's own limit only, and the ends of the
// integer range.
TEST(ScrolledPosition, LimitsOfEachDirection) {
    struct Case {
        const char* name;
        ScrollRequest request;
        int32_t position, thumb, view, map;
        int32_t expected;
    };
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

TEST(WheelScrolledPosition, EachEventOnItsOwn) {
    struct Case {
        const char* name;
        int32_t position, delta, view, map;
        int32_t expected;
    };
    const Case cases[] = {
        {"a delta of 40 moves 6", 0, 40, 100, 300, 6},
        {"one event of 120 moves 20", 0, 120, 100, 300, 20},
        {"-7 truncates toward zero", 10, -7, 100, 300, 9},
        {"a large delta stops at L", 0, 32767, 100, 300, 200},
        {"a large negative delta stops at 0", 150, -32768, 100, 300, 0},
        {"map smaller than the view", 0, 120, 300, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wheelScrolledPosition(c.position, c.delta, c.view, c.map), c.expected);
    }
}

}  // namespace
