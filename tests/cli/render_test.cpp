/*
 * Runs the render command in process and checks the pictures it writes, pixel by pixel, together
 * with its JSON answer and its errors. The first fixture writes a one-colour map and three
 * straight routes, so that the place of each line is known beforehand. The second uses the demo
 * city: it asks the trip and change commands for their answers, works out from these and the route
 * points where the pens must run, and then looks for the pen colours there. It also looks along a
 * trip that must not be drawn, keeping clear of everything that is.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>
#include <QPointF>
#include <QString>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "cli/render_command.h"
#include "routes/route_table.h"
#include "tests/cli/cli_support.h"

using namespace korvane::cli;
using namespace korvane::routes;

namespace {

// The bare map's colour, then the pens of rides and walks. The tests tell drawing from map by
// colour alone, so the ground must differ from both pens.
constexpr QRgb kGround = qRgb(230, 230, 210);
constexpr QRgb kRideGreen = qRgb(0, 128, 0);
constexpr QRgb kWalkRed = qRgb(255, 0, 0);

// Text that is not a JSON object gives an empty object here, so later lookups yield zeros and
// empty arrays and the expectations on them fail without a crash.
QJsonObject parseObject(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// True if at least one pixel of the area has the colour. The area is first cut to the image,
// because pixel() needs valid coordinates; an area wholly outside gives false. QRect's bottom and
// right are the last row and column inside it, hence <=. The mask leaves alpha out of the
// comparison.
bool hasColour(const QImage& image, const QRect& area, QRgb colour) {
    const QRect clipped = area & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                return true;
            }
        }
    }
    return false;
}

// A plain 300 x 200 map and three routes on it:
//
//   y = 50   route 5   (20,50) -> (280,50)
//   y = 60   route 5   (280,60) -> (20,60)      the way back
//   x = 150  route 8   (150,100) -> (150,190)
class Render : public testing::Test {
protected:
    // The member initialisers have run by now, so m_map already holds the path to save to. The
    // format is named because the suffix .dat does not tell Qt which one to write.
    Render() {
        QImage map(300, 200, QImage::Format_Indexed8);
        map.setColorTable({kGround});
        map.fill(0);
        EXPECT_TRUE(map.save(QString::fromStdString(m_map), "BMP"));
    }

    // Puts the global option and the command before the given words, and adds the plain map unless
    // the test names a map itself.
    CliRun render(std::vector<std::string> args) {
        args.insert(args.begin(), {"--routes", m_routes, "render"});
        if (std::find(args.begin(), args.end(), "--map") == args.end()) {
            args.insert(args.end(), {"--map", m_map});
        }
        return runInProcess(args);
    }

    // Reads a written picture back as RGB32, whose pixels have full alpha and so can be compared
    // directly with qRgb values.
    QImage picture(const std::string& name) const {
        return QImage(QString::fromStdString(m_config.file(name).string()))
            .convertToFormat(QImage::Format_RGB32);
    }

    std::string out(const std::string& name) const { return m_config.file(name).string(); }

    // Must stay declared before m_routes and m_map: members are initialised in this order, and
    // both of them use the folder it provides.
    TempConfig m_config;
    std::string m_routes = writeRoutes(m_config, "Bus.tx2",
                                       {{5, 0, {{20, 50}, {280, 50}}},
                                        {5, 0, {{280, 60}, {20, 60}}},
                                        {8, 0, {{150, 100}, {150, 190}}}});
    std::string m_map = m_config.file("ff1.dat").string();
};

TEST_F(Render, TripDrawsTheShownTripsAndCirclesTheTwoPoints) {
    const CliRun run = render({"trip", "40", "45", "250", "45", "--out", out("trip.png")});
    ASSERT_EQ(run.code, kExitOk) << run.err;
    EXPECT_EQ(run.out, R"({"file":")" + out("trip.png") +
                           R"(","left":0,"top":0,"width":300,"height":200,"scale":1,)"
                           R"("lines":["5"]})"
                           "\n");
    const QImage image = picture("trip.png");
    ASSERT_EQ(image.size(), QSize(300, 200));
    // The ride along y = 50 in green, a circle filled white at each point, nothing elsewhere.
    EXPECT_TRUE(hasColour(image, QRect(100, 49, 100, 2), kRideGreen));
    // The circles are drawn over the map at the query points themselves, not at the stops on the
    // line, which lie at y = 50.
    EXPECT_EQ(image.pixel(40, 45), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(250, 45), qRgb(255, 255, 255));
    EXPECT_TRUE(hasColour(image, QRect(32, 37, 17, 17), kRideGreen));
    // Route 8 runs through this lower half, from (150,100) to (150,190), so it would be found here
    // if it were drawn.
    EXPECT_FALSE(hasColour(image, QRect(0, 100, 300, 100), kRideGreen));
}

TEST_F(Render, CropKeepsTheDrawingAndItsMarginAndScaleMakesBlocks) {
    // The same query without crop or scale gives the reference picture, whose pixels are map
    // pixels.
    ASSERT_EQ(render({"zone", "150", "140", "--out", out("whole.png")}).code, kExitOk);
    const CliRun cropped =
        render({"zone", "150", "140", "--crop", "--out", out("crop.png"), "--scale", "3"});
    ASSERT_EQ(cropped.code, kExitOk) << cropped.err;
    const QJsonObject answer = parseObject(cropped.out);
    EXPECT_EQ(answer[u"lines"].toArray(), QJsonArray({QStringLiteral("8")}));
    // left and top are in map pixels, but width and height are those of the enlarged picture, so
    // they are divided by the scale to get the cropped part of the map.
    const QRect area(answer[u"left"].toInt(), answer[u"top"].toInt(), answer[u"width"].toInt() / 3,
                     answer[u"height"].toInt() / 3);
    EXPECT_EQ(answer[u"scale"].toInt(), 3);
    // Everything that is not bare map (route 8, its square, the circle), 20 pixels more on each
    // side, cut at the map's bottom edge.
    const QImage whole = picture("whole.png");
    // Starts as a null rectangle; uniting that with a first pixel gives just the pixel, so this
    // grows into the smallest rectangle around the drawing.
    QRect drawn;
    for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x) {
            if (whole.pixel(x, y) != kGround) {
                drawn |= QRect(x, y, 1, 1);
            }
        }
    }
    EXPECT_EQ(drawn.bottom(), 190);  // the line down to (150,190)
    // A QRect made from two points includes both corners. At the bottom the margin would reach 190
    // + 20 = 210, past the map's last row, 199, so it ends there.
    EXPECT_EQ(area,
              QRect(QPoint(drawn.left() - 20, drawn.top() - 20), QPoint(drawn.right() + 20, 199)));

    const QImage enlarged = picture("crop.png");
    ASSERT_EQ(enlarged.size(), area.size() * 3);
    for (int y = 0; y < enlarged.height(); ++y) {
        for (int x = 0; x < enlarged.width(); ++x) {
            // Integer division maps 3 x 3 blocks to one map pixel: columns 0, 1 and 2 show
            // area.left(), column 3 the next one. Exact equality also rules out smoothing between
            // neighbours.
            ASSERT_EQ(enlarged.pixel(x, y), whole.pixel(area.left() + x / 3, area.top() + y / 3))
                << x << "," << y;
        }
    }
}

TEST_F(Render, RouteDrawsOneRecordAsTheRouteListChoiceDoes) {
    // Two records share the number 5. The plain number picks the first of them, while # gives a
    // record's index counted from 0, so #1 is the way back at y = 60. The rectangles are two rows
    // high, 49 to 50 and 59 to 60, and so do not touch the other record's line.
    struct Case {
        const char* route;
        int record;
        QRect green;   // a part of that record's line
        QRect absent;  // a part of the other record of number 5
    };
    const Case cases[] = {
        {"5", 0, QRect(100, 49, 50, 2), QRect(100, 59, 50, 2)},
        {"#1", 1, QRect(100, 59, 50, 2), QRect(100, 49, 50, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        const CliRun run = render({"route", c.route, "--out", out("route.png")});
        ASSERT_EQ(run.code, kExitOk) << run.err;
        const QJsonObject answer = parseObject(run.out);
        EXPECT_EQ(answer[u"record"].toInt(), c.record);
        EXPECT_EQ(answer[u"number"].toInt(), 5);
        const QImage image = picture("route.png");
        EXPECT_TRUE(hasColour(image, c.green, kRideGreen));
        EXPECT_FALSE(hasColour(image, c.absent, kRideGreen));
    }
}

TEST_F(Render, BadRequestsAndFailures) {
    // All rows but the last two that name an output share this path, so one check after the loop
    // shows that no refused request has written it.
    const std::string png = out("x.png");
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after render (no --map: the map is read last)
        int code;
        const char* message;
    };
    // The table has three records, so index 3 is the first one past the end. The unwritable output
    // uses the routes file as if it were a folder, which fails whatever the permissions are. The
    // last two rows name a real map, since otherwise the run would fail on reading the map before
    // it came to writing.
    const Case cases[] = {
        {"no query", {}, kExitBadUsage, "missing query"},
        {"unknown query", {"map", "--out", png}, kExitBadUsage, "trip, zone or route"},
        {"no --out", {"zone", "1", "2"}, kExitBadUsage, "--out FILE.png is required"},
        {"--out twice", {"zone", "1", "2", "--out", png, "--out", png}, kExitBadUsage, "twice"},
        {"--out without a file", {"zone", "1", "2", "--out"}, kExitBadUsage, "needs a value"},
        {"scale 0", {"zone", "1", "2", "--out", png, "--scale", "0"}, kExitBadUsage, "--scale"},
        {"scale 9", {"zone", "1", "2", "--out", png, "--scale", "9"}, kExitBadUsage, "--scale"},
        {"unknown option", {"zone", "1", "2", "--out", png, "--big"}, kExitBadUsage, "--big"},
        {"trip missing", {"trip", "1", "2", "3", "--out", png}, kExitBadUsage, "missing"},
        {"zone surplus", {"zone", "1", "2", "3", "--out", png}, kExitBadUsage, "surplus"},
        {"coordinate", {"zone", "1", "y", "--out", png}, kExitBadUsage, "Y must"},
        {"route index", {"route", "#3", "--out", png}, kExitBadUsage, "from 0 to"},
        {"route word", {"route", "five", "--out", png}, kExitBadUsage, "R must"},
        {"no such number", {"route", "7", "--out", png}, kExitFailed, "no route has the number 7"},
        {"no map", {"zone", "1", "2", "--out", png, "--map", png + ".none"}, kExitFailed, ".none"},
        {"an unwritable file",
         {"zone", "1", "2", "--out", m_routes + "/x.png", "--map", m_map},
         kExitFailed,
         "could not be written"},
        {"a folder that is not there",
         {"zone", "1", "2", "--out", out("no-such-folder/x.png"), "--map", m_map},
         kExitFailed,
         "could not be written: there is no folder "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The arguments are put together here and not by render(), which would add a map to the
        // rows that leave it out.
        std::vector<std::string> args = {"--routes", m_routes, "render"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = runInProcess(args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(png));
    EXPECT_FALSE(std::filesystem::exists(out("no-such-folder")));
}

// The demo city's trips with one change, rendered as the window shows them after the query.
// The expected drawing is worked out from the route points and the answers of change and trip,
// which give the captures the pens run between; the demo map has neither pen's colour, so every
// pixel of those colours is drawing.
class RenderDemoCity : public testing::Test {
protected:
    // A skip or a failed ASSERT in SetUp keeps the test body from running, so the tests can rely
    // on a loaded table and on a map free of the pen colours.
    void SetUp() override {
        if (!std::filesystem::exists(m_demo / "ff1.dat") ||
            !std::filesystem::exists(m_demo / "Bus.tx2")) {
            GTEST_SKIP() << "no demo city in " << m_demo;
        }
        loadRouteTable(*m_routes, m_demo / "Bus.tx2");
        const QImage map = QImage(QString::fromStdString((m_demo / "ff1.dat").string()), "BMP")
                               .convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(map.isNull());
        ASSERT_FALSE(hasColour(map, map.rect(), kRideGreen));
        ASSERT_FALSE(hasColour(map, map.rect(), kWalkRed));
    }

    // Runs a command with the numbers as its arguments and returns its answer. If the run fails,
    // the failure is recorded and the test goes on with whatever object the output gives.
    QJsonObject query(const std::string& command, const std::vector<int>& numbers) {
        std::vector<std::string> args = {"--routes", (m_demo / "Bus.tx2").string(), command};
        for (const int n : numbers) {
            args.push_back(std::to_string(n));
        }
        const CliRun run = runInProcess(args);
        EXPECT_EQ(run.code, kExitOk) << run.err;
        return parseObject(run.out);
    }

    // render trip, and the picture it wrote, uncropped so that map and picture pixels agree.
    QJsonObject renderTrip(const std::vector<int>& numbers, QImage& image) {
        const std::string png = m_config.file("trip.png").string();
        std::vector<std::string> args = {"--routes", (m_demo / "Bus.tx2").string(), "render",
                                         "trip"};
        for (const int n : numbers) {
            args.push_back(std::to_string(n));
        }
        // The same map file as SetUp has checked for the pen colours.
        args.insert(args.end(), {"--out", png, "--map", (m_demo / "ff1.dat").string()});
        const CliRun run = runInProcess(args);
        EXPECT_EQ(run.code, kExitOk) << run.err;
        image = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
        return parseObject(run.out);
    }

    // The ride pen's path on a route from boarding to alighting: B, the route's points after
    // B's segment up to A's segment, A; the captures truncated to whole pixels as the drawing
    // truncates them.
    std::vector<QLineF> ride(const QJsonValue& route, const QJsonValue& boarding,
                             const QJsonValue& alighting) const {
        // The answer's route index is used directly on the table loaded in SetUp, so both must
        // come from the same Bus.tx2.
        const RouteRecord& record = m_routes->records[static_cast<size_t>(route.toInt())];
        std::vector<QPointF> points = {pixel(boarding)};
        // Segment k runs from point k to point k + 1. Boarding on segment 2 and alighting on
        // segment 4 puts points 3 and 4 between the captures; on one and the same segment the loop
        // adds nothing and the ride is a single straight piece.
        for (int k = boarding[u"segment"].toInt() + 1; k <= alighting[u"segment"].toInt(); ++k) {
            points.emplace_back(record.x[static_cast<size_t>(k)], record.y[static_cast<size_t>(k)]);
        }
        points.push_back(pixel(alighting));
        std::vector<QLineF> pieces;
        for (size_t k = 1; k < points.size(); ++k) {
            pieces.emplace_back(points[k - 1], points[k]);
        }
        return pieces;
    }

    // Drops the fraction, so 250.9 becomes 250 and not 251.
    static QPointF pixel(const QJsonValue& capture) {
        return {std::trunc(capture[u"x"].toDouble()), std::trunc(capture[u"y"].toDouble())};
    }

    // Both rides of a trip of the change answer.
    std::vector<QLineF> changeRides(const QJsonValue& trip) const {
        // The two rides are kept as separate pieces. The walk from changeOff to changeOn is not
        // among them, as the ride pen does not draw it.
        std::vector<QLineF> pieces =
            ride(trip[u"first"][u"routeIndex"], trip[u"boarding"], trip[u"changeOff"]);
        const std::vector<QLineF> second =
            ride(trip[u"second"][u"routeIndex"], trip[u"changeOn"], trip[u"alighting"]);
        pieces.insert(pieces.end(), second.begin(), second.end());
        return pieces;
    }

    // Points every pixel along pieces that lie further than clearance from all of drawn and from
    // the two query circles: where nothing of the drawing can reach.
    static std::vector<QPoint> awayFrom(const std::vector<QLineF>& pieces,
                                        const std::vector<QLineF>& drawn,
                                        const std::vector<QPointF>& circles) {
        // Besides the pen's width this takes up the rounding: toPoint() moves a point by up to
        // about 0.7 pixels, and the 3 x 3 square looked at later reaches about 1.4 further at its
        // corners.
        constexpr double kClearance = 5.0;
        std::vector<QPoint> points;
        for (const QLineF& piece : pieces) {
            // The length is cut to whole steps, so a piece of 3.6 pixels gives 3 steps and 4
            // points, both ends included. A piece shorter than one pixel gives 0 steps, and the
            // test below then avoids dividing 0 by 0.
            const int steps = static_cast<int>(piece.length());
            for (int k = 0; k <= steps; ++k) {
                const QPointF p = piece.pointAt(steps == 0 ? 0.0 : double(k) / steps);
                const bool clear =
                    std::all_of(
                        drawn.begin(), drawn.end(),
                        [&](const QLineF& line) { return distance(p, line) > kClearance; }) &&
                    std::all_of(circles.begin(), circles.end(), [&](const QPointF& c) {
                        // Measured from the circle's centre, so the radius is added to the
                        // clearance.
                        return QLineF(p, c).length() > kQueryCircleRadius + kClearance;
                    });
                if (clear) {
                    points.push_back(p.toPoint());
                }
            }
        }
        return points;
    }

    // Distance from a point to a segment, not to the endless line through it. t is where the point
    // projects onto the segment, held between 0 and 1: from (0,0) to (10,0), the point (13,4)
    // gives 1.3, becomes 1, and is measured from (10,0) as 5. A segment without length is treated
    // as its first point.
    static double distance(const QPointF& p, const QLineF& line) {
        const QPointF d = line.p2() - line.p1();
        const double length2 = QPointF::dotProduct(d, d);
        const double t =
            length2 == 0 ? 0
                         : std::clamp(QPointF::dotProduct(p - line.p1(), d) / length2, 0.0, 1.0);
        return QLineF(p, line.p1() + t * d).length();
    }

    // The 3 x 3 pixels centred on the rounded point, so a line one pixel off the computed place is
    // still found.
    static QRect around(const QPointF& p) { return {p.toPoint() - QPoint(1, 1), QSize(3, 3)}; }

    const std::filesystem::path m_demo = KORVANE_DEMO_DIR;
    std::unique_ptr<RouteTable> m_routes = std::make_unique<RouteTable>();
    TempConfig m_config;
};

TEST_F(RenderDemoCity, NoDirectTripDrawsTheBestChangeTripAndListsThemAll) {
    // No single route goes all the way: 91 → 96 is the best change, and the next, 91 → 84,
    // rides its second route elsewhere, so it would show if it were drawn too.
    const std::vector<int> numbers = {341, 1538, 2063, 1185};
    // The premise of this test: with a direct trip on show, no change trip would be drawn.
    ASSERT_EQ(query("trip", numbers)[u"table"].toObject()[u"shownCount"].toInt(), 0);
    const QJsonArray trips = query("change", numbers)[u"trips"].toArray();
    // The second trip is needed further down as the one that must not appear.
    ASSERT_GE(trips.size(), 2);
    QImage image;
    const QJsonObject answer = renderTrip(numbers, image);
    // The full map size shows that nothing was cropped, so map coordinates can be used as picture
    // coordinates.
    ASSERT_EQ(image.size(), QSize(2400, 1800));

    QJsonArray lines;
    // The expected entries follow the order of the change answer, so the comparison checks the
    // order of the list as well as its content.
    for (const QJsonValue& trip : trips) {
        lines.append(QString(QString::number(trip[u"first"][u"routeNumber"].toInt()) +
                             QStringLiteral(" \u2192 ") +
                             QString::number(trip[u"second"][u"routeNumber"].toInt())));
    }
    EXPECT_EQ(answer[u"lines"].toArray(), lines);
    EXPECT_EQ(lines.first().toString(), QStringLiteral("91 \u2192 96"));

    // The best trip: the ride pen along both rides, the walk pen on the walks to the first route
    // and from the second, outside the circles drawn over their ends.
    const QJsonValue best = trips.first();
    const std::vector<QLineF> rides = changeRides(best);
    for (const QLineF& piece : rides) {
        if (piece.length() >= 4) {
            EXPECT_TRUE(hasColour(image, around(piece.center()), kRideGreen))
                << piece.center().x() << "," << piece.center().y();
        }
    }
    const QPointF start(numbers[0], numbers[1]);
    const QPointF destination(numbers[2], numbers[3]);
    // Both outer walks start at a query point, the last one against the direction of travel, so
    // that one pointAt() below measures outwards from the circle for either. The middle walk,
    // between the two routes, is not looked for; it is here to be kept clear of.
    const std::vector<QLineF> walks = {QLineF(start, pixel(best[u"boarding"])),
                                       QLineF(pixel(best[u"changeOff"]), pixel(best[u"changeOn"])),
                                       QLineF(destination, pixel(best[u"alighting"]))};
    for (const QLineF& walk : {walks[0], walks[2]}) {
        // The point looked at lies 4 pixels outside the circle. Asking for 8 leaves at least 4
        // more before the stop, where the ride pen begins.
        ASSERT_GT(walk.length(), kQueryCircleRadius + 8);
        // pointAt() takes a fraction of the length, hence the division.
        const QPointF beyondCircle = walk.pointAt((kQueryCircleRadius + 4) / walk.length());
        EXPECT_TRUE(hasColour(image, around(beyondCircle), kWalkRed));
    }

    // The second trip is listed but not drawn: nothing green where only it would run.
    std::vector<QLineF> drawn = rides;
    drawn.insert(drawn.end(), walks.begin(), walks.end());
    const std::vector<QPoint> onlySecond =
        awayFrom(changeRides(trips[1]), drawn, {start, destination});
    // Without enough points the loop below would pass while checking next to nothing.
    ASSERT_GT(onlySecond.size(), 50U);
    for (const QPoint p : onlySecond) {
        ASSERT_FALSE(hasColour(image, around(p), kRideGreen)) << p.x() << "," << p.y();
    }
}

TEST_F(RenderDemoCity, ADirectTripDrawsNoChangeTrip) {
    // Route 84 goes the whole way; the best change, 10 → 84, would ride route 10 where 84 does
    // not run.
    const std::vector<int> numbers = {170, 1017, 1845, 1048};
    const QJsonObject table = query("trip", numbers)[u"table"].toObject();
    const QJsonArray trips = query("change", numbers)[u"trips"].toArray();
    // The test means something only if there is a change trip that could have been drawn; first()
    // below also needs an entry.
    ASSERT_FALSE(trips.isEmpty());
    QImage image;
    const QJsonObject answer = renderTrip(numbers, image);

    QJsonArray lines;
    std::vector<QLineF> drawn;
    const QPointF start(numbers[0], numbers[1]);
    const QPointF destination(numbers[2], numbers[3]);
    // Gathers, for all trips on show, the ride and the straight walks at its two ends. These are
    // the places where colour is allowed.
    for (int k = 0; k < table[u"shownCount"].toInt(); ++k) {
        const QJsonValue slot = table[u"slots"][k];
        lines.append(QString::number(slot[u"routeNumber"].toInt()));
        const std::vector<QLineF> pieces =
            ride(slot[u"routeIndex"], slot[u"boarding"], slot[u"alighting"]);
        drawn.insert(drawn.end(), pieces.begin(), pieces.end());
        drawn.emplace_back(start, pixel(slot[u"boarding"]));
        drawn.emplace_back(destination, pixel(slot[u"alighting"]));
    }
    EXPECT_EQ(answer[u"lines"].toArray(), lines);
    // Ties the demo data to the comment above: if another line were shown too, the points chosen
    // below might no longer test what they should.
    EXPECT_EQ(lines, QJsonArray({QStringLiteral("84")}));

    // Route 84 is also the second ride of the change trip, so the places it shares with the direct
    // trip drop out and what remains is the part that the change trip alone would colour.
    const std::vector<QPoint> onlyChange =
        awayFrom(changeRides(trips.first()), drawn, {start, destination});
    ASSERT_GT(onlyChange.size(), 50U);
    for (const QPoint p : onlyChange) {
        ASSERT_FALSE(hasColour(image, around(p), kRideGreen)) << p.x() << "," << p.y();
    }
}

}  // namespace
