#pragma once
#include <string>
#include <vector>

#include "tools/democity/geometry.h"
#include "tools/democity/street_graph.h"

namespace korvane::democity {

// The demo city: an invented town on a river, Приреченск, laid out so that its map reads like a
// printed town plan and its streets carry a believable minibus network. Everything here is
// geometry in map pixels (about 2.5 m a pixel); drawing it is city_painter's job.

enum class StreetKind {
    Lane,       // a narrow side street, drawn thin and left unnamed on the map
    Street,     // an ordinary street
    Boulevard,  // the ring boulevard round the old town, with a green strip down the middle
    Avenue,     // a main road, drawn wide and yellow
};

struct Street {
    std::string name;  // as printed, Russian, abbreviated the way town plans abbreviate
    StreetKind kind = StreetKind::Street;
};

enum class AreaKind {
    OldTown,     // the built-up centre inside the ring boulevard
    RiverSide,   // the district across the river (Заречье)
    Industrial,  // the works by the railway
    Park,
    Market,
    Square,       // a paved square
    Water,        // a pond (the river is drawn from its centre line)
    Building,     // a house or a block of flats
    Courtyard,    // the open middle of a perimeter block, drawn over its building
    StationHall,  // the station building
    Platform,     // a railway platform
};

struct Area {
    AreaKind kind = AreaKind::Park;
    Polygon outline;
};

enum class LabelStyle {
    District,  // a district name, wide spaced capitals
    Park,      // green italic
    Water,     // blue italic
    Place,     // a landmark: bold black
};

struct PlaceLabel {
    std::string text;
    Point at;          // the middle of the text
    double angle = 0;  // degrees, clockwise on the map
    LabelStyle style = LabelStyle::Place;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool contains(Point p, double margin = 0) const {
        return p.x >= x - margin && p.x <= x + width + margin && p.y >= y - margin &&
               p.y <= y + height + margin;
    }
};

// A named place that routes start at, end at or pass through.
struct Landmark {
    std::string name;
    int node = 0;  // the street corner that serves it
};

struct City {
    // The town's name as a city folder's city.ini gives it; the title box prints it in capitals.
    std::string name;
    int width = 0;
    int height = 0;
    double metresPerPixel = 2.5;
    double frameMargin = 0;  // the printed frame with its grid letters takes this much each side

    std::vector<Street> streets;
    std::vector<StreetLine> lines;  // the streets' polylines as cut for the graph
    StreetGraph graph;

    Polyline river;  // centre line, west to east
    double riverHalfWidth = 0;
    Polyline railway;
    double railwayHalfWidth = 0;
    std::vector<Polyline> stationTracks;  // extra tracks along the platforms

    std::vector<Area> areas;  // in drawing order
    std::vector<PlaceLabel> labels;
    std::vector<Landmark> landmarks;
    Point stationSymbol;  // where the station's mark goes

    Rect cartouche;  // the title box, top left
    Rect legend;     // the legend with the scale bar, bottom right
};

// The one demo city for a map of the given size (the generator uses 2400 x 1800). The same size
// always gives the same city, bit for bit.
City buildDemoCity(int width, int height);

// The landmark of that name; its node is -1 when there is none.
Landmark findLandmark(const City& city, const std::string& name);

}  // namespace korvane::democity
