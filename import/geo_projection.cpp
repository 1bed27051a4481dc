/*
 * Converts between map pixels, projected coordinates and WGS 84 positions. A WorldFile is an
 * affine map between pixels and coordinates, read and written as six lines of text. GeoProjection
 * wraps PROJ: create() builds one transformation from a definition, and forward() and inverse()
 * run points through it in either direction. localProjectionDefinition() supplies a definition
 * centred on a given point, and surfaceMetres() measures on the ellipsoid without any projection.
 */
#include "import/geo_projection.h"

#include <geodesic.h>
#include <proj.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "files/number_text.h"

namespace korvane::gtfs {

using files::failure;
using files::parseDouble;
using files::PlusSign;
using files::Result;

namespace {

// A line's number: blanks before it, blanks and the CR of a CR LF line end after it.
std::optional<double> parseNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return parseDouble(text, PlusSign::allowed);
}

// to_chars without a precision writes the fewest digits that read back as the same double, with a
// point as decimal sign whatever the locale.
std::string shortest(double value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

}  // namespace

// Solves the two equations of coordinatesAt() for col and row by Cramer's rule. A determinant of 0
// means that columns and rows run in the same direction, so no single pixel belongs to a
// coordinate. With a = 2, e = -2, b = d = 0, c = 100 and f = 200, the point (110, 190) has dx 10,
// dy -10 and det -4, giving column 5, row 5.
std::optional<std::pair<double, double>> WorldFile::pixelAt(double x, double y) const {
    const double det = a * e - b * d;
    if (det == 0 || !std::isfinite(det)) {
        return std::nullopt;
    }
    const double dx = x - c;
    const double dy = y - f;
    return std::pair{(e * dx - b * dy) / det, (a * dy - d * dx) / det};
}

std::pair<double, double> WorldFile::coordinatesAt(double col, double row) const {
    return {a * col + b * row + c, d * col + e * row + f};
}

Result<WorldFile> parseWorldFile(std::string_view text, const std::string& fileName) {
    WorldFile world;
    // The order of the lines in the file, which is not alphabetical: both column terms, both row
    // terms, then the offsets. formatWorldFile() must list them the same way.
    double* fields[] = {&world.a, &world.d, &world.b, &world.e, &world.c, &world.f};
    size_t found = 0;
    int line = 0;
    while (!text.empty()) {
        ++line;
        const size_t end = text.find('\n');
        const std::string_view content = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Blank lines are passed over but still counted, so that messages name the line an editor
        // shows.
        if (content.find_first_not_of(" \t\r") == std::string_view::npos) {
            continue;
        }
        const std::optional<double> value = parseNumber(content);
        if (!value) {
            return failure(fileName + ":" + std::to_string(line) + ": '" +
                           std::string(content.substr(0, 40)) + "' is not a number");
        }
        if (found == 6) {
            return failure(fileName + ":" + std::to_string(line) +
                           ": a world file holds six numbers, this is a seventh");
        }
        *fields[found++] = *value;
    }
    if (found < 6) {
        return failure(fileName + ":" + std::to_string(line) +
                       ": a world file holds six numbers, this one has " + std::to_string(found));
    }
    // Only whether an answer exists matters here: the determinant does not depend on the pixel
    // asked for, so one test covers them all.
    if (!world.pixelAt(0, 0)) {
        return failure(fileName + ": the six numbers map every pixel onto one line");
    }
    return world;
}

std::string formatWorldFile(const WorldFile& world) {
    std::string out;
    for (const double value : {world.a, world.d, world.b, world.e, world.c, world.f}) {
        out += shortest(value) + "\n";
    }
    return out;
}

// Owns the PROJ objects. The members start as null, so create() can return at any step and what it
// has made so far is freed. The context goes last because the other two were created in it. PROJ
// does not allow a context or its objects to be used from several threads at once, so the const
// methods of one GeoProjection must not run in parallel.
struct GeoProjection::Handles {
    PJ_CONTEXT* context = nullptr;
    PJ* crs = nullptr;
    PJ* transform = nullptr;  // WGS 84 longitude, latitude to the system's east, north
    ~Handles() {
        proj_destroy(transform);
        proj_destroy(crs);
        proj_context_destroy(context);
    }
};

GeoProjection::GeoProjection(std::unique_ptr<Handles> handles) : m_handles(std::move(handles)) {}
// Defined here, where Handles is complete, since unique_ptr needs the whole type to delete it.
GeoProjection::~GeoProjection() = default;

Result<std::unique_ptr<GeoProjection>> GeoProjection::create(std::string_view definition) {
    auto handles = std::make_unique<Handles>();
    handles->context = proj_context_create();
    if (handles->context == nullptr) {
        return failure("PROJ cannot start");
    }
    // PROJ would otherwise print its own messages; failures are reported through the Result
    // instead.
    proj_log_level(handles->context, PJ_LOG_NONE);
    // PROJ wants a null-terminated string, which a string_view does not promise.
    const std::string text(definition);
    handles->crs = proj_create(handles->context, text.c_str());
    // proj_create() also accepts things that are not reference systems, such as a bare operation,
    // and these cannot serve as the target of a transformation.
    if (handles->crs != nullptr && !proj_is_crs(handles->crs)) {
        proj_destroy(handles->crs);
        handles->crs = nullptr;
    }
    if (handles->crs == nullptr && text.find("+proj=") != std::string::npos &&
        text.find("+type=crs") == std::string::npos) {
        // A PROJ string names a projection; as a reference system it needs +type=crs.
        handles->crs = proj_create(handles->context, (text + " +type=crs").c_str());
        if (handles->crs != nullptr && !proj_is_crs(handles->crs)) {
            proj_destroy(handles->crs);
            handles->crs = nullptr;
        }
    }
    if (handles->crs == nullptr) {
        return failure("unknown coordinate reference system '" + text.substr(0, 60) + "'");
    }
    PJ* geographic = proj_create(handles->context, "EPSG:4326");
    PJ* raw = proj_create_crs_to_crs_from_pj(handles->context, geographic, handles->crs, nullptr,
                                             nullptr);
    proj_destroy(geographic);
    if (raw != nullptr) {
        // EPSG:4326 puts latitude first. Normalising gives longitude, latitude on one side and
        // easting, northing on the other, the order forward() and inverse() rely on. The result is
        // a new object, so raw is destroyed separately.
        handles->transform = proj_normalize_for_visualization(handles->context, raw);
        proj_destroy(raw);
    }
    if (handles->transform == nullptr) {
        return failure("PROJ finds no way from WGS 84 to '" + text.substr(0, 60) + "'");
    }
    return std::unique_ptr<GeoProjection>(new GeoProjection(std::move(handles)));
}

// Takes degrees, longitude first. PROJ marks a point it cannot transform with HUGE_VAL
// coordinates, hence the check on the values. x and y are overwritten even when the result is
// false.
bool GeoProjection::forward(GeoPoint point, double& x, double& y) const {
    const PJ_COORD out =
        proj_trans(m_handles->transform, PJ_FWD, proj_coord(point.lon, point.lat, 0, 0));
    x = out.xy.x;
    y = out.xy.y;
    return std::isfinite(x) && std::isfinite(y) && x != HUGE_VAL;
}

// Runs the same transformation backwards, so lam is the longitude and phi the latitude, in
// degrees. point is overwritten on failure too.
bool GeoProjection::inverse(double x, double y, GeoPoint& point) const {
    const PJ_COORD out = proj_trans(m_handles->transform, PJ_INV, proj_coord(x, y, 0, 0));
    point = {out.lp.lam, out.lp.phi};
    return std::isfinite(point.lon) && std::isfinite(point.lat);
}

std::string GeoProjection::wkt() const {
    // The ESRI dialect is tried first; a system it cannot express falls back to WKT 2, and the
    // result is empty when neither works.
    for (const PJ_WKT_TYPE type : {PJ_WKT1_ESRI, PJ_WKT2_2019}) {
        if (const char* text = proj_as_wkt(m_handles->context, m_handles->crs, type, nullptr)) {
            return text;
        }
    }
    return {};
}

std::string GeoProjection::name() const {
    const char* text = proj_get_name(m_handles->crs);
    return text != nullptr ? text : "";
}

// The centre becomes the origin, so coordinates are metres east and north of it and negative to
// the west and south. A scale factor of 1 keeps lengths true along the central meridian, with
// distortion growing away from it. Seven decimals of a degree place the origin to about a
// centimetre.
std::string localProjectionDefinition(GeoPoint centre) {
    // As WKT rather than a PROJ string, so that the system has a name in GIS programs.
    char buffer[1200];
    std::snprintf(
        buffer, sizeof buffer,
        "PROJCRS[\"Transverse Mercator centred on the network (WGS 84)\","
        "BASEGEOGCRS[\"WGS 84\",DATUM[\"World Geodetic System 1984\","
        "ELLIPSOID[\"WGS 84\",6378137,298.257223563]],UNIT[\"degree\",0.0174532925199433]],"
        "CONVERSION[\"Transverse Mercator\",METHOD[\"Transverse Mercator\",ID[\"EPSG\",9807]],"
        "PARAMETER[\"Latitude of natural origin\",%.7f,ANGLEUNIT[\"degree\",0.0174532925199433]],"
        "PARAMETER[\"Longitude of natural origin\",%.7f,ANGLEUNIT[\"degree\",0.0174532925199433]],"
        "PARAMETER[\"Scale factor at natural origin\",1,SCALEUNIT[\"unity\",1]],"
        "PARAMETER[\"False easting\",0,LENGTHUNIT[\"metre\",1]],"
        "PARAMETER[\"False northing\",0,LENGTHUNIT[\"metre\",1]]],"
        "CS[Cartesian,2],AXIS[\"easting\",east,ORDER[1],LENGTHUNIT[\"metre\",1]],"
        "AXIS[\"northing\",north,ORDER[2],LENGTHUNIT[\"metre\",1]]]",
        centre.lat, centre.lon);
    return buffer;
}

// Length of the shortest path over the WGS 84 ellipsoid. geod_inverse() takes latitude before
// longitude, and the two null arguments are the azimuths, not needed here. From longitude 0 to 1
// on the equator it gives about 111,319 m.
double surfaceMetres(GeoPoint a, GeoPoint b) {
    geod_geodesic wgs84;
    geod_init(&wgs84, 6378137.0, 1 / 298.257223563);
    double metres = 0;
    geod_inverse(&wgs84, a.lat, a.lon, b.lat, b.lon, &metres, nullptr, nullptr);
    return metres;
}

}  // namespace korvane::gtfs
