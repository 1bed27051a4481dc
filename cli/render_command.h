#pragma once
#include <QImage>
#include <QRect>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "display/map_surfaces.h"
#include "planning/candidate_table.h"

namespace korvane::cli {

// The circles of the printed page around the query points: radius 20 on a page where each map
// pixel is 3 x 3, so 20 / 3 map pixels here, outlined with the ride pen and filled white.
inline constexpr double kQueryCircleRadius = 20.0 / 3.0;
// What --crop keeps around the drawing, in map pixels.
inline constexpr int kCropMargin = 20;
inline constexpr int kMaxRenderScale = 8;

// The working surface as it stands after a query, with a circle around each of circles drawn
// over it: the picture render writes before cropping and enlarging. Also gives the rectangle
// that differs from the bare map, circles included (empty when nothing was drawn on the map).
QImage composeRendering(const display::MapSurfaces& surfaces,
                        const std::vector<planning::MapPoint>& circles, QRect& drawnArea);

// render (trip SX SY DX DY | zone X Y | route R) --out FILE.png [--crop] [--scale N]
//        [--map FILE]
// Runs the query on the map surfaces and the overlay drawing the window uses, exactly as the
// window's click or route list choice does, and writes the working surface as a PNG file. A trip
// query that shows no direct trip goes on, as the window's does, to the trips with one change:
// all of them listed, the best one drawn.
int runRenderCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                     std::ostream& err);

}  // namespace korvane::cli
