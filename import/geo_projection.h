#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/result.h"
#include "import/gtfs_feed.h"

namespace korvane::gtfs {

// An ESRI world file: the affine map from pixels to the coordinates of a reference system, as GIS
// programs keep it beside an image. (col, row) is the centre of a pixel, (0, 0) the top-left one:
//   x = a * col + b * row + c
//   y = d * col + e * row + f
// The file holds six lines: a, d, b, e, c, f.
struct WorldFile {
    double a = 1, d = 0, b = 0, e = -1, c = 0, f = 0;

    // The pixel at reference coordinates (x, y); nothing when the six numbers cannot be inverted.
    std::optional<std::pair<double, double>> pixelAt(double x, double y) const;
    std::pair<double, double> coordinatesAt(double col, double row) const;
};

// Six numbers, one a line (blank lines around them ignored); a failure names the file and line
// ("map.wld:3: ...").
files::Result<WorldFile> parseWorldFile(std::string_view text, const std::string& fileName);

// The six numbers, one a line, each in the shortest form that reads back the same.
std::string formatWorldFile(const WorldFile& world);

// From WGS 84 degrees to a coordinate reference system, east and north (or longitude and
// latitude) in that order whatever the system's own axis order, through PROJ.
class GeoProjection {
public:
    // definition: anything PROJ takes ("EPSG:32630", a PROJ string, WKT, PROJJSON). Fails when
    // PROJ does not know it as a coordinate reference system.
    static files::Result<std::unique_ptr<GeoProjection>> create(std::string_view definition);
    ~GeoProjection();
    GeoProjection(const GeoProjection&) = delete;
    GeoProjection& operator=(const GeoProjection&) = delete;

    // False when the point cannot be projected (outside the system's domain).
    bool forward(GeoPoint point, double& x, double& y) const;
    bool inverse(double x, double y, GeoPoint& point) const;

    // The system as WKT for a .prj file: the ESRI dialect GIS programs write beside images, or
    // WKT 2 when the system has no ESRI form.
    std::string wkt() const;
    std::string name() const;

private:
    struct Handles;
    explicit GeoProjection(std::unique_ptr<Handles> handles);
    std::unique_ptr<Handles> m_handles;
};

// A transverse Mercator projection on WGS 84 centred on the point, in metres: true to scale and
// shape within a city (the scale grows by less than 0.01 % 40 km from the centre).
std::string localProjectionDefinition(GeoPoint centre);

// Distance on the earth's surface (the WGS 84 ellipsoid, through PROJ's geodesics), metres.
double surfaceMetres(GeoPoint a, GeoPoint b);

}  // namespace korvane::gtfs
