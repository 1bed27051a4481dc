/*
 * Draws a trip, zone or route query onto the map without a window, saves the picture as PNG and
 * prints one JSON line about it. The words become a RenderRequest, and a route is resolved to its
 * record before the map is loaded. The planning functions fill the session's candidates and report
 * to a presenter that passes drawings to the overlay drawer and keeps the list lines. The composed
 * picture, circles included, is then compared with the clean map to find the area to crop to. The
 * output file is written last, so an earlier failure leaves it untouched.
 */
#include "cli/render_command.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "cli/json_writer.h"
#include "display/change_drawing.h"
#include "display/map_image.h"
#include "display/map_surfaces.h"
#include "display/overlay_drawing.h"
#include "files/atomic_file.h"
#include "files/result.h"
#include "planning/change_search.h"
#include "planning/presenter.h"
#include "planning/route_queries.h"
#include "planning/trip_search.h"

namespace korvane::cli {

using display::BareMapRows;
using display::ChangeTripDrawer;
using display::clearOverlays;
using display::createMapSurfaces;
using display::kMaxMapPixels;
using display::kMaxMapSide;
using display::loadMapImage;
using display::MapImage;
using display::MapLoadResult;
using display::MapSurfaces;
using display::MapViewState;
using display::OverlayDrawer;
using display::releaseMapSurfaces;
using display::ridePen;
using display::shownMap;
using files::atomicWriteFile;
using files::failure;
using files::Result;
using planning::CapturePoint;
using planning::ChangeTable;
using planning::ChangeTrip;
using planning::ChangeTripPresenter;
using planning::listAllRoutes;
using planning::MapPoint;
using planning::Presenter;
using planning::rankAndShowTrips;
using planning::searchChangeTrips;
using planning::searchTrips;
using planning::showChangeTrips;
using planning::zoneQuery;
using routes::kMaxRoutes;
using routes::RouteTable;

namespace {

constexpr std::string_view kDefaultMap = "ff1.dat";

// The window's presentation without the window: trips and routes go to the overlay drawer,
// list lines are kept for the answer.
class RenderPresenter final : public Presenter {
public:
    // Only a reference is kept, so the drawer must outlive the presenter.
    explicit RenderPresenter(OverlayDrawer& drawer) : m_drawer(drawer) {}

    void drawTrip(int32_t routeIndex, const CapturePoint& boarding, const CapturePoint& alighting,
                  bool withWholeRoute) override {
        m_drawer.drawTrip(routeIndex, boarding, alighting, withWholeRoute);
    }
    void drawWholeRoute(int32_t routeIndex) override { m_drawer.drawWholeRoute(routeIndex); }
    // Nothing to do, as there is no list window to open; the lines are collected either way.
    void openRouteList() override {}
    // The answer lists only what was added after the last clearing.
    void clearRouteList() override { m_lines.clear(); }
    void addRouteLine(std::string_view text) override { m_lines.emplace_back(text); }

    const std::vector<std::string>& lines() const { return m_lines; }

private:
    OverlayDrawer& m_drawer;
    std::vector<std::string> m_lines;
};

// After a trip query the window draws only the best trip with one change; the others wait in the
// list until a line is chosen. showChangeTrips hands over every trip, best first, so the first
// one handed over is the one drawn.
class BestChangeTripOnly final : public ChangeTripPresenter {
public:
    explicit BestChangeTripOnly(ChangeTripPresenter& drawer) : m_drawer(drawer) {}

    void drawChangeTrip(const ChangeTrip& trip, bool withWholeRoutes) override {
        // The flag is not reset, so one object serves one query; a second query needs a new one or
        // its best trip would not be drawn.
        if (!m_drawn) {
            m_drawn = true;
            m_drawer.drawChangeTrip(trip, withWholeRoutes);
        }
    }

private:
    ChangeTripPresenter& m_drawer;
    bool m_drawn = false;
};

// The bounding rectangle of the pixels where a 32-bit picture differs from the clean surface b
// of its size.
QRect differingArea(const QImage& a, const QImage& b) {
    QRect area;
    // Four bytes a pixel, which holds only because the first picture is a 32-bit one.
    const auto rowBytes = static_cast<size_t>(a.width()) * 4;
    const BareMapRows rowsB(b);  // b may be palettised: its rows are read as 32-bit colours
    std::vector<QRgb> scratch(static_cast<size_t>(a.width()));
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* rowB = rowsB.row(0, y, a.width(), scratch.data());
        // Equal rows are skipped whole. A row that gets past this has at least one differing
        // pixel, which is what stops both loops below without a bounds test.
        if (std::memcmp(rowA, rowB, rowBytes) == 0) {
            continue;
        }
        int left = 0;
        while (rowA[left] == rowB[left]) {
            ++left;
        }
        int right = a.width() - 1;
        while (rowA[right] == rowB[right]) {
            --right;
        }
        // Both corner points are inclusive: differences at x = 3 and x = 7 in row 5 add a
        // rectangle of width 5. The union starts from a null rectangle, and a picture without
        // differences returns it, so isEmpty() is then true.
        area |= QRect(QPoint(left, y), QPoint(right, y));
    }
    return area;
}

// Filled by parseRequest. After success numbers holds four values for trip, two for zone and none
// for route, which uses the route text instead.
struct RenderRequest {
    std::string query;             // trip, zone or route
    std::vector<int32_t> numbers;  // the query's integers
    std::string route;             // route: R as given
    std::string outFile;
    std::string mapFile{kDefaultMap};
    bool crop = false;
    int32_t scale = 1;
};

// The words after "render": the query and its arguments, the options anywhere after the query.
bool parseRequest(const Command& command, std::span<const std::string> args, RenderRequest& request,
                  std::ostream& err) {
    // Returns false so that a caller can report the problem and give up in one return statement.
    const auto usage = [&](std::string_view problem) {
        err << "render: " << problem << "; usage: " << command.synopsis << "\n";
        return false;
    };
    if (args.empty()) {
        return usage("missing query (trip, zone or route)");
    }
    request.query = args[0];
    size_t wanted = 0;
    std::vector<std::string_view> names;
    if (request.query == "trip") {
        names = {"SX", "SY", "DX", "DY"};
    } else if (request.query == "zone") {
        names = {"X", "Y"};
    } else if (request.query == "route") {
        wanted = 1;
    } else {
        return usage("the query must be trip, zone or route, not " + quotedWord(args[0]));
    }
    // Gives 4 for trip, 2 for zone and 1 for route, whose single word is not in names because it
    // may start with # and is parsed later.
    wanted += names.size();
    std::vector<std::string> words;
    bool haveOut = false;
    bool haveScale = false;
    bool haveMap = false;
    for (size_t k = 1; k < args.size(); ++k) {
        const std::string& word = args[k];
        const bool takesValue = word == "--out" || word == "--scale" || word == "--map";
        // Tested before the branches below, which read args[++k] without a bounds check.
        if (takesValue && k + 1 == args.size()) {
            return usage(word + " needs a value");
        }
        if (word == "--out") {
            if (haveOut) {
                return usage("--out given twice");
            }
            haveOut = true;
            // The next word is taken as it stands, even if it begins with two dashes, and the loop
            // then goes on after it.
            request.outFile = args[++k];
        } else if (word == "--map") {
            if (haveMap) {
                return usage("--map given twice");
            }
            haveMap = true;
            request.mapFile = args[++k];
        } else if (word == "--scale") {
            if (haveScale) {
                return usage("--scale given twice");
            }
            haveScale = true;
            const std::optional<int32_t> scale = parseInteger(args[++k]);
            if (!scale || *scale < 1 || *scale > kMaxRenderScale) {
                // k was already moved on to the value above, so args[k] quotes the value and not
                // the option.
                return usage("--scale must be a whole number from 1 to " +
                             std::to_string(kMaxRenderScale) + ", not " + quotedWord(args[k]));
            }
            request.scale = *scale;
        } else if (word == "--crop") {
            request.crop = true;
        } else if (word.starts_with("--")) {
            // Only two leading dashes make an option, so a negative coordinate such as -5 falls
            // through to the plain words.
            return usage("unknown option " + quotedWord(word));
        } else {
            words.push_back(word);
        }
    }
    // Must come before the reads of words[0] and words[k] below, which rely on the exact count.
    if (words.size() != wanted) {
        return usage(words.size() < wanted ? "missing argument" : "surplus argument");
    }
    // An empty name, as from --out "", counts as no name.
    if (!haveOut || request.outFile.empty()) {
        return usage("--out FILE.png is required");
    }
    if (request.query == "route") {
        request.route = words[0];
        return true;
    }
    // The words are converted in the order of names, so numbers[0] and numbers[1] are the start of
    // a trip and numbers[2] and numbers[3] its destination.
    for (size_t k = 0; k < names.size(); ++k) {
        const std::optional<int32_t> value = integerArgument(command, names[k], words[k], err);
        if (!value) {
            return false;
        }
        request.numbers.push_back(*value);
    }
    return true;
}

// The record "route R" draws: #I is record I, a number the first record with it, the line of
// the route list a user would choose first.
std::optional<int32_t> routeRecord(const RouteTable& routes, std::string_view route, int& code,
                                   std::ostream& err) {
    // "#3" is parsed as 3 and means record 3, while "27" means the first record numbered 27.
    const bool byIndex = route.starts_with('#');
    const std::optional<int32_t> value = parseInteger(byIndex ? route.substr(1) : route);
    // Capped because the count bounds the index into records below; a count of zero or less finds
    // nothing.
    const int32_t routeCount = std::min(routes.routeCount, kMaxRoutes);
    if (!value) {
        err << "render: R must be a route number or #I, a record index, not " << quotedWord(route)
            << "\n";
        // code is set on each path that returns no record: bad usage for a malformed R or an index
        // out of range, kExitFailed for a number that no route has.
        code = kExitBadUsage;
        return std::nullopt;
    }
    if (byIndex) {
        if (*value < 0 || *value >= routeCount) {
            err << "render: #I must be a record index from 0 to routeCount - 1 (" << routeCount - 1
                << "), not " << *value << "\n";
            code = kExitBadUsage;
            return std::nullopt;
        }
        return *value;
    }
    // Where several records share a number the lowest index wins; the others can be reached with
    // #I.
    for (int32_t i = 0; i < routeCount; ++i) {
        if (routes.records[static_cast<size_t>(i)].number == *value) {
            return i;
        }
    }
    err << "render: no route has the number " << *value << "\n";
    code = kExitFailed;
    return std::nullopt;
}

// The picture as a PNG file's bytes, or the failure with Qt's reason.
Result<QByteArray> encodePng(const QImage& image) {
    if (image.isNull()) {
        return failure("there was not enough memory to make it");  // copy or scaled gave nothing
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The writer stores its output through this buffer into bytes, so bytes is complete only after
    // write has succeeded.
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        return failure(writer.errorString().toStdString());
    }
    return bytes;
}

}  // namespace

QImage composeRendering(const MapSurfaces& surfaces, const std::vector<MapPoint>& circles,
                        QRect& drawnArea) {
    // Takes the map with the overlays drawn so far, so the queries must have finished drawing
    // before this call.
    QImage picture = shownMap(surfaces);
    {
        // The enclosing block ends the painter before the picture is read below. The circles go on
        // last, and their white filling covers what lies beneath them.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(ridePen());
        painter.setBrush(Qt::white);
        for (const MapPoint centre : circles) {
            // The ellipse is given by its box, not its centre: for centre.x = 100 the box runs
            // from 100 - kQueryCircleRadius to 100 + kQueryCircleRadius.
            painter.drawEllipse(QRectF(centre.x - kQueryCircleRadius, centre.y - kQueryCircleRadius,
                                       2 * kQueryCircleRadius, 2 * kQueryCircleRadius));
        }
    }
    // Compared after the circles are painted, so they count towards the area together with the
    // trips and routes. For a route query circles is empty and the overlay alone decides it.
    drawnArea = differingArea(picture, surfaces.clean);
    return picture;
}

int runRenderCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                     std::ostream& err) {
    const Command& command = *findCommand("render");
    RenderRequest request;
    if (!parseRequest(command, args, request, err)) {
        return kExitBadUsage;
    }
    std::optional<int32_t> record;
    if (request.query == "route") {
        int code = kExitOk;
        // Resolved before the map is loaded, so that a wrong R is reported without that work.
        record = routeRecord(session.state.routes, request.route, code, err);
        if (!record) {
            return code;
        }
    }

    auto map = std::make_unique<MapImage>();
    const MapLoadResult loaded = loadMapImage(*map, std::filesystem::path(request.mapFile));
    if (!loaded.ok) {
        err << request.mapFile << ": " << loaded.reason << "\n";
        return kExitFailed;
    }
    MapSurfaces surfaces;
    MapViewState view;
    // The surfaces get the map's full size, so the picture covers the whole map and the query's
    // coordinates serve directly as circle centres.
    const MapLoadResult made =
        createMapSurfaces(surfaces, *map, QSize(map->width, map->height), view);
    // Nothing below reads the loaded map, so its memory is given back before the drawing starts.
    map.reset();
    if (!made.ok) {
        err << request.mapFile << ": " << made.reason << "\n";
        return kExitFailed;
    }

    // The window's steps for each query, with its drawer and surfaces.
    OverlayDrawer drawer(session.state.routes, surfaces, view, nullptr);
    // Declared outside the branches because its lines are read again for the answer at the end.
    RenderPresenter presenter(drawer);
    std::vector<MapPoint> circles;
    if (request.query == "trip") {
        view.start = {request.numbers[0], request.numbers[1]};
        view.destination = {request.numbers[2], request.numbers[3]};
        // Cleared before the planning functions draw; the other way round their trips would be
        // wiped out.
        clearOverlays(surfaces);
        searchTrips(session.state.routes, session.state.routeIndex, session.state.settings,
                    session.state.candidates, view.start, view.destination);
        rankAndShowTrips(session.state.candidates, session.state.settings, presenter);
        // shownCount is read only after rankAndShowTrips has run on the table.
        if (session.state.candidates.shownCount == 0) {
            // No direct trip shown: the window offers trips with one change, drawn with the
            // display's own change drawing and listed as "27 → 44".
            ChangeTable changes;
            searchChangeTrips(session.state.routes, session.state.settings, session.state.transfer,
                              changes, view.start, view.destination);
            ChangeTripDrawer changeDrawer(session.state.routes, surfaces, view, nullptr);
            BestChangeTripOnly bestOnly(changeDrawer);
            // The list lines go to presenter, while bestOnly lets just the first drawing through
            // to changeDrawer.
            showChangeTrips(changes, presenter, bestOnly);
        }
        circles = {view.start, view.destination};
    } else if (request.query == "zone") {
        view.start = {request.numbers[0], request.numbers[1]};
        clearOverlays(surfaces);
        zoneQuery(session.state.routes, session.state.routeIndex, session.state.settings,
                  session.state.candidates, presenter, view.start);
        circles = {view.start};
    } else {
        // "Маршруты", then the choice of the record's line, which stands for slot *record.
        listAllRoutes(session.state.routes, session.state.candidates, presenter,
                      session.state.flags);
        // Cleared between the listing and the drawing, so that the picture shows the chosen route
        // alone.
        clearOverlays(surfaces);
        drawer.drawWholeRoute(
            session.state.candidates.slots[static_cast<size_t>(*record)].routeIndex);
    }

    QRect drawn;
    QImage picture = composeRendering(surfaces, circles, drawn);
    // Released only now, because composing needs the surfaces both as the picture's source and as
    // the clean map it is compared with.
    releaseMapSurfaces(surfaces);
    QRect area = picture.rect();
    // With --crop and nothing drawn the whole map is kept, since an empty area would leave no
    // picture.
    if (request.crop && !drawn.isEmpty()) {
        // The intersection cuts off a margin that would reach past the map's edge, as it does for
        // a mark at x = 0, where the left side would become -kCropMargin.
        area =
            drawn.adjusted(-kCropMargin, -kCropMargin, kCropMargin, kCropMargin) & picture.rect();
    }
    // Computed in 64 bits, because a product such as 60000 x 60000 = 3600000000 does not fit in
    // 32. The limits are tested before scaling, so an oversized picture is refused without being
    // allocated.
    const int64_t width = static_cast<int64_t>(area.width()) * request.scale;
    const int64_t height = static_cast<int64_t>(area.height()) * request.scale;
    if (width > kMaxMapSide || height > kMaxMapSide || width * height > kMaxMapPixels) {
        err << "render: a picture of " << width << " x " << height
            << " pixels is too large; crop it or choose a smaller --scale\n";
        return kExitFailed;
    }
    if (area != picture.rect()) {
        // Cropping comes before scaling, so only the wanted part is enlarged.
        picture = picture.copy(area);
    }
    if (request.scale > 1) {
        // Without smoothing every map pixel becomes one solid block of scale x scale pixels.
        picture = picture.scaled(static_cast<int>(width), static_cast<int>(height),
                                 Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    // encodePng also catches a failed copy or scaling, which shows up as a null image.
    const Result<QByteArray> png = encodePng(picture);
    if (!png) {
        err << "render: the picture could not be encoded as PNG (" << png.reason() << ")\n";
        return kExitFailed;
    }
    // A folder named wrong is a typing slip to be told about, not a folder to make.
    const std::filesystem::path outFolder = std::filesystem::path(request.outFile).parent_path();
    std::error_code folderError;
    // A bare file name has an empty parent and skips the test, as it means the working folder.
    // With folderError passed, a failed lookup does not throw and counts as no folder.
    if (!outFolder.empty() && !std::filesystem::is_directory(outFolder, folderError)) {
        err << "render: " << request.outFile << " could not be written: there is no folder "
            << outFolder.string() << "\n";
        return kExitFailed;
    }
    std::string reason;
    // The length is passed along because PNG data holds zero bytes, at which a plain C string
    // would end.
    if (!atomicWriteFile(request.outFile, std::string_view(png->constData(), png->size()),
                         &reason)) {
        err << "render: " << request.outFile << " could not be written (" << reason << ")\n";
        return kExitFailed;
    }

    JsonWriter json;
    json.beginObject();
    json.key("file").string(request.outFile);
    // left and top are map pixels, width and height are pixels of the saved picture. A crop 40
    // wide at left 100 with scale 3 gives left 100 and width 120, and picture column 60 shows map
    // column 100 + 60 / 3 = 120.
    json.key("left").integer(area.left());
    json.key("top").integer(area.top());
    json.key("width").integer(width);
    json.key("height").integer(height);
    json.key("scale").integer(request.scale);
    // record has a value only for a route query; trip and zone answer with the collected list
    // lines, an empty array if there were none.
    if (record) {
        json.key("record").integer(*record);
        json.key("number").integer(
            session.state.routes.records[static_cast<size_t>(*record)].number);
    } else {
        json.key("lines").beginArray();
        for (const std::string& line : presenter.lines()) {
            json.string(line);
        }
        json.endArray();
    }
    json.endObject();
    out << json.text() << '\n';
    return kExitOk;
}

}  // namespace korvane::cli
