// korvane-cli export and import: the route data as text through the command line.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>

#include "tests/cli/cli_support.h"

using namespace korvane::cli;

namespace {

// Runs the command line in-process on a small route database and checks exit code, output and
// error text together. Each test gets its own temporary folder and a freshly written database of
// three routes, so an import may overwrite it without touching another test. Exit code 1 goes with
// input that cannot be read or accepted, 2 with wrong arguments.
class RouteTextCli : public testing::Test {
protected:
    // Must stay declared before m_routes: members are initialised in declaration order, and the
    // initialiser of m_routes writes through this one.
    TempConfig m_config;
    std::string m_routes = writeRoutes(
        m_config, "Bus.tx2",
        {{27, 0, {{120, 340}, {180, 340}}}, {27, 0, {{180, 340}, {120, 340}}}, {9, 1, {}}});
};

TEST_F(RouteTextCli, ExportPrintsOneLinePerRoute) {
    // The route without points still gets its line, just number and kind: 9 1.
    const std::string body = "27 0 120,340 180,340\n27 0 180,340 120,340\n9 1\n";
    for (const auto& args : {std::vector<std::string>{"--routes", m_routes, "export"},
                             std::vector<std::string>{"export", "--routes", m_routes}}) {
        const CliRun run = runInProcess(args);
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.err, "");
        ASSERT_EQ(run.out.substr(0, 2), "# ");
        // Skips the leading # line. Without a line break, npos + 1 wraps to 0 and the whole output
        // is compared, which fails.
        EXPECT_EQ(run.out.substr(run.out.find('\n') + 1), body);
    }
    EXPECT_EQ(runInProcess({"export", "extra"}).code, 2);
}

TEST_F(RouteTextCli, ImportWritesTheDatabaseOrListsEveryFault) {
    const std::string out = m_config.file("out/Bus.tx2").string();
    const std::string text = m_config.file("routes.txt").string();

    // The export of a file the writer wrote imports to the same bytes.
    m_config.write(text, runInProcess({"--routes", m_routes, "export"}).out);
    CliRun run = runInProcess({"import", text, out});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(m_config.read(out), m_config.read(m_routes));

    m_config.write(text, "# two faults\n27 0 1,1\n401 0\n27 0 1,x\n");
    run = runInProcess({"import", text, m_routes});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "korvane-cli: " + text + ":3: route number 401 is outside 1 to 400\n" +
                           "korvane-cli: " + text + ":4: point 1 '1,x' is not x,y\n" +
                           "korvane-cli: import: " + m_routes + " not written\n");
    // Works as a before-and-after check only because the first import left out with the same bytes
    // as m_routes.
    EXPECT_EQ(m_config.read(m_routes), m_config.read(out));  // the old database stays

    run = runInProcess({"import", m_config.file("none.txt").string(), out});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("cannot read"), std::string::npos);
    EXPECT_EQ(runInProcess({"import", text}).code, 2);
    EXPECT_EQ(runInProcess({"import", text, out, "more"}).code, 2);
}

// With --map every point must lie inside that map, as the program loads it.
TEST_F(RouteTextCli, ImportChecksPointsAgainstTheMap) {
    QImage image(100, 80, QImage::Format_Indexed8);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // A new QImage has uninitialised pixels; this sets them all to index 1, white.
    image.fill(1);
    const std::string map = m_config.file("ff1.dat").string();
    // The format is named because Qt cannot tell it from the .dat ending.
    ASSERT_TRUE(image.save(QString::fromStdString(map), "BMP"));
    const std::string text = m_config.file("routes.txt").string();
    const std::string out = m_config.file("new.tx2").string();

    // Coordinates start at 0, so 99,79 is the last pixel of a 100 x 80 map and x = 100 is the
    // first one outside.
    m_config.write(text, "27 0 0,0 99,79\n28 0 100,5\n");
    CliRun run = runInProcess({"import", text, out, "--map", map});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "korvane-cli: " + text +
                           ":2: point 1 '100,5' lies outside the map of 100 x 80 pixels\n"
                           "korvane-cli: import: " +
                           out + " not written\n");
    // Holds only while nothing earlier in this test has written out.
    EXPECT_FALSE(std::filesystem::exists(out));

    m_config.write(text, "27 0 0,0 99,79\n");
    run = runInProcess({"import", "--map", map, text, out});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(out));

    run = runInProcess({"import", text, out, "--map", m_config.file("none.dat").string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("none.dat: "), std::string::npos);
    // An option without its value, or given twice, is an argument error (2), unlike the unreadable
    // map above (1).
    EXPECT_EQ(runInProcess({"import", text, out, "--map"}).code, 2);
    EXPECT_EQ(runInProcess({"import", text, out, "--map", map, "--map", map}).code, 2);
}

}  // namespace
