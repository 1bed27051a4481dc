/*
 * Runs the render command in process on a one-colour map with three known routes, then checks the
 * exit code, the JSON answer and the pixels of the PNG it wrote. The fixture makes the map and the
 * route file in a temporary folder, render() adds the arguments that the drawing tests share, and
 * picture() loads the result. Because the ground has a single colour, a pixel that differs from it
 * was drawn by the command.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/cli_support.h"
#include "tools/cli/command_table.h"
#include "tools/cli/render_command.h"

namespace {

constexpr QRgb kGround = qRgb(230, 230, 210);
constexpr QRgb kRideGreen = qRgb(0, 128, 0);

// Text that is not valid JSON gives an empty object, so the checks on its values fail instead of
// the parsing.
QJsonObject parseObject(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// The area is cut to the image first, so one that lies wholly outside reads as not having the
// colour. The mask leaves alpha out of the comparison.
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
    Render() {
        QImage map(300, 200, QImage::Format_Indexed8);
        map.setColorTable({kGround});
        map.fill(0);
        // An EXPECT, since the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(map.save(QString::fromStdString(m_map), "BMP"));
    }

    CliRun render(std::vector<std::string> args) {
        args.insert(args.begin(), {"--routes", m_routes, "render"});
        // A test that brings its own --map keeps it; otherwise the fixture's map goes at the end,
        // after the query and its options.
        if (std::find(args.begin(), args.end(), "--map") == args.end()) {
            args.insert(args.end(), {"--map", m_map});
        }
        return runInProcess(args);
    }

    // RGB32 makes the pixels opaque, so they compare equal to qRgb values. A file that cannot be
    // loaded gives a null image, which fails the size checks.
    QImage picture(const std::string& name) const {
        return QImage(QString::fromStdString(m_config.file(name).string()))
            .convertToFormat(QImage::Format_RGB32);
    }

    std::string out(const std::string& name) const { return m_config.file(name).string(); }

    // Must stay the first member: the initialisers of the two paths below use it, and the
    // constructor body needs m_map.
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
    // Compared as text, so the order of the keys, the absence of blanks and the final line end are
    // checked too. Number 5 appears once although two records carry it.
    EXPECT_EQ(run.out, R"({"file":")" + out("trip.png") +
                           R"(","left":0,"top":0,"width":300,"height":200,"scale":1,)"
                           R"("lines":["5"]})"
                           "\n");
    const QImage image = picture("trip.png");
    ASSERT_EQ(image.size(), QSize(300, 200));
    // The ride along y = 50 in green, a circle filled white at each point, nothing elsewhere.
    EXPECT_TRUE(hasColour(image, QRect(100, 49, 100, 2), kRideGreen));
    EXPECT_EQ(image.pixel(40, 45), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(250, 45), qRgb(255, 255, 255));
    EXPECT_TRUE(hasColour(image, QRect(32, 37, 17, 17), kRideGreen));
    // Route 8 runs from y = 100 to 190, within these rows, and is no part of this trip.
    EXPECT_FALSE(hasColour(image, QRect(0, 100, 300, 100), kRideGreen));
}

TEST_F(Render, CropKeepsTheDrawingAndItsMarginAndScaleMakesBlocks) {
    ASSERT_EQ(render({"zone", "150", "140", "--out", out("whole.png")}).code, kExitOk);
    const CliRun cropped =
        render({"zone", "150", "140", "--crop", "--out", out("crop.png"), "--scale", "3"});
    ASSERT_EQ(cropped.code, kExitOk) << cropped.err;
    const QJsonObject answer = parseObject(cropped.out);
    EXPECT_EQ(answer[u"lines"].toArray(), QJsonArray({QStringLiteral("8")}));
    // left and top are in map pixels, but width and height are those of the enlarged picture, so
    // they are divided by the scale of 3 to get the area on the map.
    const QRect area(answer[u"left"].toInt(), answer[u"top"].toInt(), answer[u"width"].toInt() / 3,
                     answer[u"height"].toInt() / 3);
    EXPECT_EQ(answer[u"scale"].toInt(), 3);
    // Everything that is not bare map (route 8, its square, the circle), 20 pixels more on each
    // side, cut at the map's bottom edge.
    const QImage whole = picture("whole.png");
    // Starts as a null rectangle, which uniting with the first drawn pixel replaces, so (0, 0) is
    // not drawn in by mistake.
    QRect drawn;
    for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x) {
            if (whole.pixel(x, y) != kGround) {
                drawn |= QRect(x, y, 1, 1);
            }
        }
    }
    EXPECT_EQ(drawn.bottom(), 190);  // the line down to (150,190)
    // Both corners are inclusive. At the bottom 190 + 20 = 210 would leave the map, whose last row
    // is 199.
    EXPECT_EQ(area,
              QRect(QPoint(drawn.left() - 20, drawn.top() - 20), QPoint(drawn.right() + 20, 199)));

    const QImage enlarged = picture("crop.png");
    ASSERT_EQ(enlarged.size(), area.size() * 3);
    for (int y = 0; y < enlarged.height(); ++y) {
        for (int x = 0; x < enlarged.width(); ++x) {
            // Whole-number division maps each 3 x 3 block to one map pixel: columns 0 to 2 show
            // area.left(), columns 3 to 5 the next one. An ASSERT stops at the first difference
            // instead of reporting thousands.
            ASSERT_EQ(enlarged.pixel(x, y), whole.pixel(area.left() + x / 3, area.top() + y / 3))
                << x << "," << y;
        }
    }
}

TEST_F(Render, RouteDrawsOneRecordAsTheRouteListChoiceDoes) {
    struct Case {
        const char* route;
        int record;
        QRect green;   // a part of that record's line
        QRect absent;  // a part of the other record of number 5
    };
    // A plain number picks the first record that has it, while # gives the index of a record,
    // counted from 0. Both cases answer number 5, so the index and the row of the line (y = 50 or
    // 60) tell them apart.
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
    const std::string png = out("x.png");
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after render (no --map: the map is read last)
        int code;
        const char* message;
    };
    // With three records the indexes run from 0 to 2, so #3 is the first one out of range. The
    // unwritable path treats the route file as a folder, which makes opening it fail; that case
    // needs a real map to get as far as writing.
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built here rather than with render(), which would add --map. The usage errors are thus
        // expected with no map named, so a command that read the map before checking its arguments
        // could fail with another message.
        std::vector<std::string> args = {"--routes", m_routes, "render"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = runInProcess(args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Once after the loop is enough: the cases share this path and nothing removes it in between.
    EXPECT_FALSE(std::filesystem::exists(png));
}

}  // namespace
