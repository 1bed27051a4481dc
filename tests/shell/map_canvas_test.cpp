#include "shell/map_canvas.h"

#include <gtest/gtest.h>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>

#include "display/overlay_drawing.h"
#include "tests/display/surface_fixture.h"

using namespace korvane::display;
using namespace korvane::planning;
using namespace korvane::routes;
using namespace korvane::shell;

namespace {

// Keeps what each paint event asked to repaint.
class RecordingCanvas : public MapCanvas {
public:
    using MapCanvas::MapCanvas;
    QRegion painted;

protected:
    void paintEvent(QPaintEvent* event) override {
        painted += event->region();
        MapCanvas::paintEvent(event);
    }
};

TEST(MapCanvas, ShowsTheViewTopLeftAndTheBackgroundElsewhere) {
    MapSurfaces surfaces;
    MapViewState view;
    makeSurfaces(distinctColoursMap(50, 40), QSize(20, 10), surfaces, view);
    view.scrollX = 30;  // the bottom-right scroll limit
    view.scrollY = 30;
    MapCanvas canvas(surfaces, view);
    // The class background is the system's window colour (the white of a window's contents),
    // which Qt's palette calls Base; Window is the grey of dialogs and must not show here.
    QPalette palette = canvas.palette();
    const QColor background(12, 34, 56);
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Window, QColor(200, 100, 50));
    canvas.setPalette(palette);
    canvas.resize(60, 50);  // the window grown larger than at creation, as when maximised

    const QImage shown = canvas.grab().toImage();
    ASSERT_EQ(shown.size(), QSize(60, 50));
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 60; ++x) {
            const QRgb expected =
                x < 20 && y < 10 ? surfaces.working.pixel(30 + x, 30 + y) : background.rgb();
            ASSERT_EQ(shown.pixel(x, y), expected) << "pixel " << x << "," << y;
        }
    }
    EXPECT_EQ(shown.pixel(19, 9), surfaces.clean.pixel(49, 39));
}

class ShownCanvas : public ::testing::Test {
protected:
    void SetUp() override {
        makeSurfaces(distinctColoursMap(200, 120), QSize(100, 80), surfaces, view);
        view.scrollX = 10;
        view.scrollY = 10;
        canvas = std::make_unique<RecordingCanvas>(surfaces, view);
        canvas->resize(100, 80);
        canvas->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
        QCoreApplication::processEvents();
        canvas->painted = QRegion();
    }

    // The view as the canvas now shows it.
    QImage shownView() { return canvas->grab(QRect(0, 0, 100, 80)).toImage(); }
    QImage workingView() const {
        return surfaces.working.copy(view.scrollX, view.scrollY, 100, 80);
    }

    MapSurfaces surfaces;
    MapViewState view;
    RouteTable routes;
    std::unique_ptr<RecordingCanvas> canvas;
};

// A drawing shows at once: the canvas repaints at least every pixel that changed in the view,
// and then shows the same picture as the working surface.
TEST_F(ShownCanvas, DrawingRepaintsWhatItChanged) {
    RouteRecord& route = routes.records[0];
    route.pointCount = 3;
    route.x = {2, 30, 30};
    route.y = {7, 7, 60};
    routes.routeCount = 1;
    view.start = {12, 40};
    view.destination = {90, 50};
    const QImage before = surfaces.working.copy();
    OverlayDrawer drawer(routes, surfaces, view,
                         [this](const QRect& area) { canvas->update(area); });
    drawer.drawTrip(0, CapturePoint{12.9, 7.99, 5, 20, 0}, CapturePoint{30, 50, 10, 80, 1}, true);
    QCoreApplication::processEvents();

    int changedInView = 0;
    for (int y = 0; y < surfaces.height; ++y) {
        for (int x = 0; x < surfaces.width; ++x) {
            const QPoint window(x - view.scrollX, y - view.scrollY);
            if (surfaces.working.pixel(x, y) != before.pixel(x, y) &&
                QRect(0, 0, 100, 80).contains(window)) {
                ++changedInView;
                ASSERT_TRUE(canvas->painted.contains(window)) << "pixel " << x << "," << y;
            }
        }
    }
    EXPECT_GT(changedInView, 100);
    EXPECT_EQ(shownView(), workingView().convertToFormat(shownView().format()));
}

// Clearing names the part it put back, and a repaint of it shows the bare map again.
TEST_F(ShownCanvas, ClearingRepaintsWhatItPutBack) {
    const QImage bare = workingView();
    const QRect drawn(20, 20, 40, 30);
    QPainter(&drawingSurface(surfaces)).fillRect(drawn, Qt::red);
    surfaces.drawn.add(drawn);
    canvas->update(drawn.translated(-view.scrollX, -view.scrollY));
    QCoreApplication::processEvents();
    ASSERT_EQ(shownView(), workingView().convertToFormat(shownView().format()));
    canvas->painted = QRegion();

    const QRect putBack = clearOverlays(surfaces);
    EXPECT_TRUE(putBack.contains(drawn));
    canvas->update(putBack.translated(-view.scrollX, -view.scrollY));
    QCoreApplication::processEvents();
    EXPECT_TRUE(canvas->painted.contains(drawn.translated(-view.scrollX, -view.scrollY)));
    EXPECT_EQ(workingView(), bare);
    EXPECT_EQ(shownView(), bare.convertToFormat(shownView().format()));
}

}  // namespace
