// The map window's zoom: the keys, Ctrl + wheel, the limits, what a click means at each zoom and
// what the view shows there.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <vector>

#include "display/map_zoom.h"
#include "display/overlay_drawing.h"
#include "shell/map_window.h"
#include "tests/shell/map_fixture.h"

using namespace korvane::display;
using namespace korvane::shell;
using namespace korvane::planning;
using namespace korvane::routes;

namespace {

// The zoom factor of a step, worked out apart from the arithmetic under test.
double factor(int32_t step) {
    return std::ldexp(1.0, step);
}

// The map pixel under a view position as the user's rule puts it: floor((view + scroll) / zoom).
MapPoint expectedMapPixel(QPoint at, const MapViewState& state) {
    const double zoom = factor(state.zoomStep);
    return {static_cast<int32_t>(std::floor((at.x() + state.scrollX) / zoom)),
            static_cast<int32_t>(std::floor((at.y() + state.scrollY) / zoom))};
}

// A map pixel and the first of its block at a zoom: the pixel itself unless the view is shrunk.
MapPoint blockOf(MapPoint pixel, int32_t step) {
    const int side = step < 0 ? 1 << -step : 1;
    return {pixel.x - pixel.x % side, pixel.y - pixel.y % side};
}

bool same(MapPoint a, MapPoint b) {
    return a.x == b.x && a.y == b.y;
}

class MapZoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = fixture.makeWindow();
        ASSERT_NE(window, nullptr);
        view = window->mapView();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return QApplication::activeWindow() == window.get(); }));
    }

    const MapViewState& state() const { return window->viewState(); }
    QPoint centre() const { return QPoint(state().viewWidth / 2, state().viewHeight / 2); }
    // Whether the scroll positions lie inside their limits, so that nothing was cut short there.
    bool clearOfTheLimits() const {
        const int32_t lastX = zoomedSize(MapFixture::kWidth, state().zoomStep) - state().viewWidth;
        const int32_t lastY =
            zoomedSize(MapFixture::kHeight, state().zoomStep) - state().viewHeight;
        return state().scrollX > 0 && state().scrollX < lastX && state().scrollY > 0 &&
               state().scrollY < lastY;
    }
    void key(Qt::Key key) { QTest::keyClick(window.get(), key, Qt::ControlModifier); }
    // Zooms to a step by the menu's commands.
    void zoomTo(int32_t step) {
        window->normalZoomCommand();
        while (state().zoomStep < step) {
            window->zoomInCommand();
        }
        while (state().zoomStep > step) {
            window->zoomOutCommand();
        }
        ASSERT_EQ(state().zoomStep, step);
    }
    void scrollTo(int x, int y) {
        window->horizontalBar()->setValue(x);
        window->verticalBar()->setValue(y);
    }
    // Ctrl + wheel at a view position, in eighths of a degree.
    void controlWheel(QPoint at, int delta) {
        const QPointF position(at);
        QWheelEvent event(position, view->mapToGlobal(position), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &event);
    }
    QImage shown() const { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    int32_t smallest() const {
        return fittingZoomStep(QSize(MapFixture::kWidth, MapFixture::kHeight),
                               QSize(state().viewWidth, state().viewHeight));
    }

    MapFixture fixture;
    std::unique_ptr<MapWindow> window;
    MapView* view = nullptr;
};

// From 100 % Ctrl+minus goes down to the first zoom at which the whole map fits the view and no
// further; Ctrl+plus up to 400 %; Ctrl+0 back to 100 %, where the view is as it was. The bars'
// ranges are the zoomed map's size less the view's.
TEST_F(MapZoomTest, TheLimitsAreTheWholeMapAnd400Percent) {
    const QImage before = shown();
    ASSERT_EQ(state().zoomStep, 0);
    ASSERT_EQ(smallest(), -2) << "the offscreen screen takes the fixture's map at 25 %";
    const struct Step {
        Qt::Key key;
        int32_t step;
    } steps[] = {
        {Qt::Key_Minus, -1}, {Qt::Key_Minus, -2}, {Qt::Key_Minus, -2}, {Qt::Key_Plus, -1},
        {Qt::Key_Plus, 0},   {Qt::Key_Plus, 1},   {Qt::Key_Equal, 2},  {Qt::Key_Plus, 2},
        {Qt::Key_0, 0},      {Qt::Key_0, 0},
    };
    for (const Step& s : steps) {
        key(s.key);
        SCOPED_TRACE(testing::Message() << "to step " << s.step);
        ASSERT_EQ(state().zoomStep, s.step);
        const int32_t width = zoomedSize(MapFixture::kWidth, s.step);
        const int32_t height = zoomedSize(MapFixture::kHeight, s.step);
        const bool fits = width <= state().viewWidth && height <= state().viewHeight;
        EXPECT_EQ(fits, s.step == -2);
        EXPECT_EQ(window->horizontalBar()->isEnabled(), !fits);
        EXPECT_EQ(window->verticalBar()->isEnabled(), !fits);
        if (!fits) {
            EXPECT_EQ(window->horizontalBar()->maximum(), width - state().viewWidth + 1);
            EXPECT_EQ(window->verticalBar()->maximum(), height - state().viewHeight + 1);
            EXPECT_EQ(window->verticalBar()->pageStep(), state().viewHeight);
        }
        EXPECT_LE(state().scrollX, std::max(width - state().viewWidth, 0));
        EXPECT_LE(state().scrollY, std::max(height - state().viewHeight, 0));
        EXPECT_EQ(window->horizontalBar()->value(), state().scrollX);
        EXPECT_EQ(window->verticalBar()->value(), state().scrollY);
    }
    QTest::keyClick(window.get(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(shown(), before) << "100 % shows the map as before any zoom";

    // At 25 % the whole map shows at the view's top-left corner, the background beyond it.
    zoomTo(-2);
    const QImage whole = shown();
    const QColor background = view->palette().color(QPalette::Base);
    EXPECT_EQ(whole.pixel(500, 100), background.rgb()) << "beyond the map's 500 columns";
    EXPECT_EQ(whole.pixel(100, 450), background.rgb()) << "below its 450 rows";
    EXPECT_NE(whole.pixel(499, 449), background.rgb());
}

// At every zoom a click means the map pixel under the pointer, floor((view + scroll) / zoom),
// which is the pixel the view shows there (enlarged) or the first of its block (shrunk); the
// start's marker is drawn around the click at its own size.
TEST_F(MapZoomTest, AClickMeansTheMapPixelUnderThePointerAtEveryZoom) {
    // (QTest takes the point (0, 0) for the view's centre.)
    const std::vector<QPoint> points = {QPoint(1, 0),     QPoint(0, 1),    QPoint(1, 1),
                                        QPoint(3, 2),     QPoint(5, 7),    QPoint(101, 37),
                                        QPoint(257, 199), QPoint(390, 300)};
    for (int32_t step = smallest(); step <= kLargestZoomStep; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        zoomTo(step);
        for (const QPoint scroll : {QPoint(0, 0), QPoint(13, 201), QPoint(777, 3)}) {
            scrollTo(scroll.x(), scroll.y());
            window->clearCommand();  // the routes the last right click drew
            const QImage image = shown();
            const QImage& map = window->surfaces().clean;
            for (const QPoint at : points) {
                SCOPED_TRACE(testing::Message()
                             << "at " << at.x() << "," << at.y() << ", scrolled to "
                             << state().scrollX << "," << state().scrollY);
                const MapPoint expected = expectedMapPixel(at, state());
                QTest::mouseClick(view, Qt::RightButton, {}, at);
                EXPECT_EQ(state().start.x, expected.x);
                EXPECT_EQ(state().start.y, expected.y);
                if (step >= 0) {
                    EXPECT_EQ(image.pixel(at), map.pixel(expected.x, expected.y));
                }
            }
        }
        // Both clicks of a trip query, and the marker of the first one.
        scrollTo(40, 60);
        const QPoint first(120, 80), second(300, 200);
        const MapPoint start = expectedMapPixel(first, state());
        const MapPoint destination = expectedMapPixel(second, state());
        QTest::mouseClick(view, Qt::LeftButton, {}, first);
        EXPECT_TRUE(same(state().start, start));
        // The marker's centre is the start's view position: enlarged, the middle of its block.
        const QImage marked = shown();
        const QRgb ring = MapView::kStartMarkerColour;
        const QPoint middle = viewPosition(start, state());
        EXPECT_LE((middle - first).manhattanLength(), step > 0 ? 1 << step : 0);
        for (const QPoint side : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            EXPECT_EQ(marked.pixel(middle + side * MapView::kStartMarkerRadius), ring);
        }
        EXPECT_EQ(marked.pixel(middle), qRgb(255, 255, 255));
        QTest::mouseClick(view, Qt::LeftButton, {}, second);
        EXPECT_TRUE(same(state().start, start));
        EXPECT_TRUE(same(state().destination, destination));
        window->clearCommand();
    }
}

// Zooming by the keys keeps the map pixel at the view's centre there (shrinking, its block),
// wherever the map is scrolled, as long as the zoomed map reaches past the view.
TEST_F(MapZoomTest, TheKeysKeepTheViewsCentre) {
    // The map pixels at the view's centre at 400 %, where the zoom starts from.
    for (const MapPoint start : {MapPoint{1000, 900}, MapPoint{853, 801}, MapPoint{1151, 1001}}) {
        zoomTo(2);
        scrollTo(static_cast<int>(rescaled(start.x, 2)) - centre().x(),
                 static_cast<int>(rescaled(start.y, 2)) - centre().y());
        ASSERT_TRUE(same(expectedMapPixel(centre(), state()), start));
        for (const Qt::Key k :
             {Qt::Key_Minus, Qt::Key_Minus, Qt::Key_Minus, Qt::Key_Plus, Qt::Key_Minus,
              Qt::Key_Plus, Qt::Key_Plus, Qt::Key_Plus, Qt::Key_0}) {
            const MapPoint before = expectedMapPixel(centre(), state());
            const int32_t from = state().zoomStep;
            key(k);
            SCOPED_TRACE(testing::Message() << "from step " << from << " to " << state().zoomStep
                                            << " around " << before.x << "," << before.y);
            ASSERT_NE(state().zoomStep, from);
            ASSERT_TRUE(clearOfTheLimits())
                << "a start too near the map's edge for this zoom " << state().scrollX << ","
                << state().scrollY << " view " << state().viewWidth << "x" << state().viewHeight;
            const MapPoint after = expectedMapPixel(centre(), state());
            EXPECT_TRUE(same(after, blockOf(before, state().zoomStep)))
                << "now " << after.x << "," << after.y;
        }
    }
}

// Ctrl + wheel zooms one step a notch around the pointer: the map pixel under it stays under it
// (shrinking, its block does). A high-resolution wheel's small turns add up to a notch, and a
// plain wheel still scrolls.
TEST_F(MapZoomTest, TheWheelKeepsThePixelUnderThePointer) {
    zoomTo(1);
    scrollTo(1500, 1700);
    const struct Turn {
        QPoint at;
        int delta;
        int32_t step;  // afterwards
    } turns[] = {
        {{10, 20}, 120, 2},     {{700, 500}, -120, 1}, {{350, 90}, -120, 0},
        {{123, 456}, -120, -1}, {{600, 333}, 120, 0},  {{77, 500}, 120, 1},
        {{400, 300}, 120, 2},   {{401, 301}, 120, 2},  // at 400 % already
    };
    for (const Turn& t : turns) {
        const MapPoint before = expectedMapPixel(t.at, state());
        controlWheel(t.at, t.delta);
        SCOPED_TRACE(testing::Message()
                     << "at " << t.at.x() << "," << t.at.y() << " to step " << state().zoomStep);
        ASSERT_EQ(state().zoomStep, t.step);
        ASSERT_TRUE(clearOfTheLimits()) << "a pointer too near the map's edge for this zoom";
        const MapPoint after = expectedMapPixel(t.at, state());
        EXPECT_TRUE(same(after, blockOf(before, t.step))) << "now " << after.x << "," << after.y;
    }

    // Four turns of 30 are one notch; a turn back starts afresh.
    const QPoint at(250, 260);
    const MapPoint before = expectedMapPixel(at, state());
    for (const int delta : {-30, -30, -30, 30, -30, -30, -30}) {
        controlWheel(at, delta);
        EXPECT_EQ(state().zoomStep, 2) << "not a notch yet";
    }
    controlWheel(at, -30);
    EXPECT_EQ(state().zoomStep, 1);
    EXPECT_TRUE(same(expectedMapPixel(at, state()), before));

    // Without Ctrl the wheel scrolls 20 view pixels a notch at any zoom.
    const int32_t y = state().scrollY;
    QWheelEvent plain(QPointF(at), view->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &plain);
    EXPECT_EQ(state().zoomStep, 1);
    EXPECT_EQ(state().scrollY, y + 20);
}

// A trip drawn at 25 % keeps its pens' width on the screen: every run of green across the rides
// along routes 0 and 1 is two view pixels high, as at 100 %, and the walks show in red.
TEST_F(MapZoomTest, ATripDrawnAt25PercentKeepsItsPensWidth) {
    zoomTo(-2);
    // Between routes 0 (y = 100) and 1 (y = 112) at x = 100 and 700, as at 100 % the trip
    // query tests click them.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(25, 26));
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(175, 26));
    ASSERT_TRUE(same(state().start, {100, 104}));
    ASSERT_TRUE(same(state().destination, {700, 104}));
    ASSERT_GE(window->candidates().shownCount, 1);
    const QImage image = shown();
    const QRgb green = ridePen().color().rgb();
    const QRgb red = walkPen().color().rgb();
    for (const int column : {60, 100, 150}) {
        SCOPED_TRACE(column);
        std::vector<int> runs;
        int run = 0;
        for (int y = 0; y < 60; ++y) {
            if (image.pixel(column, y) == green) {
                ++run;
            } else if (run > 0) {
                runs.push_back(run);
                run = 0;
            }
        }
        ASSERT_FALSE(runs.empty()) << "no ride across this column";
        for (const int height : runs) {
            EXPECT_EQ(height, 2);
        }
    }
    int walked = 0;
    for (int y = 15; y < 40; ++y) {
        for (int x = 15; x < 35; ++x) {
            walked += image.pixel(x, y) == red ? 1 : 0;
        }
    }
    EXPECT_GT(walked, 0) << "the walk to the boarding point";
    // At 100 % the same trip shows as the working surface holds it.
    window->normalZoomCommand();
    QTest::keyClick(window.get(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(shown(),
              window->surfaces().working.copy(0, 0, state().viewWidth, state().viewHeight));
}

}  // namespace
