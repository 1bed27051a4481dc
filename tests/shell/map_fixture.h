#pragma once
#include <QCursor>
#include <QImage>
#include <filesystem>
#include <memory>
#include <string>

#include "display/map_image.h"
#include "routes/route_table.h"
#include "shell/map_window.h"
#include "tests/settings/temp_config.h"

// A small city for the map window: a map file written in a temporary folder (which also stands
// in for the configuration folder) and a route table made in code. The map is larger than the
// offscreen screen, so the window is cut down to it and both directions scroll by more than a
// page.
//
//   y = 100  route 0, number 5   (50,100)-(400,100)-(750,100)
//   y = 112  route 1, number 12  (50,112)-(400,112)-(750,112)
//   y = 400  route 2, number 27  (50,400)-(400,400)-(750,400)
//   x = 1000 route 3, number 3   (1000,50)-(1000,850)           beyond the first view
//
// The map has no black, red or green pixels, so everything of those colours was drawn.
struct MapFixture {
    static constexpr int kWidth = 2000;
    static constexpr int kHeight = 1800;

    explicit MapFixture(int width = kWidth, int height = kHeight);

    // A map window on the fixture's routes, not shown; fails the test when none is made. Its
    // settings are read from the fixture's settings file as at start-up: the built-in values
    // while the test has written none.
    std::unique_ptr<korvane::shell::MapWindow> makeWindow();

    TempConfig config;
    korvane::routes::RouteTable routes;
    korvane::display::MapImage image;
    korvane::shell::MapCursors cursors{QCursor(Qt::CrossCursor), QCursor(Qt::PointingHandCursor)};
};

// Whether the working surface differs from the clean one anywhere in the rectangle (map
// coordinates, clipped to the map).
bool drawnIn(const korvane::display::MapSurfaces& surfaces, const QRect& area);
// Whether a pixel of exactly this colour was drawn anywhere in the rectangle.
bool colourIn(const korvane::display::MapSurfaces& surfaces, const QRect& area, QRgb colour);
