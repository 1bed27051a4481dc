/*
 * Checks the change command by running the command line in this process on a small two-route
 * database and comparing the JSON text it prints. A fixture builds the database in a temporary
 * configuration folder. Tests that need other settings write korvane.ini into that folder before
 * the run that is to read it. Most checks compare two runs that differ in one thing, such as a
 * setting or the use of batch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_table.h"
#include "tests/cli/cli_support.h"

using namespace korvane::cli;

namespace {

class ChangeCli : public testing::Test {
protected:
    // Declared before m_routes, whose initializer already writes a file through it.
    TempConfig m_config;
    // Route 1 runs east along y = 0, route 2 south along x = 200 from where route 1 ends.
    std::string m_routes = writeRoutes(
        m_config, "Bus.tx2", {{1, 0, {{0, 0}, {200, 0}}}, {2, 0, {{200, 0}, {200, 200}}}});
};

TEST_F(ChangeCli, PrintsTheTripsAsOneLine) {
    const CliRun run = runInProcess({"--routes", m_routes, "change", "2", "3", "203", "198"});
    EXPECT_EQ(run.code, kExitOk);
    EXPECT_EQ(run.err, "");
    // The rides are 199 - 2 = 197 and 198 - 0 = 198. With skor at 9 the trip's time is 3 + 1 + 3 +
    // 395 / 9 + 60, about 110.9. The score of 0.279 reads 279 per mille, under the K1 of 300.
    EXPECT_EQ(run.out, R"({"trips":[{"first":{"routeIndex":0,"routeNumber":1},)"
                       R"("second":{"routeIndex":1,"routeNumber":2},"start":{"x":2,"y":3},)"
                       R"("boarding":{"x":2,"y":0,"walk":3,"sample":5,"segment":0},)"
                       R"("changeOff":{"x":199,"y":0,"walk":1,"sample":400,"segment":0},)"
                       R"("changeOn":{"x":200,"y":0,"walk":1,"sample":0,"segment":0},)"
                       R"("alighting":{"x":200,"y":198,"walk":3,"sample":398,"segment":0},)"
                       R"("destination":{"x":203,"y":198},"walks":[3,1,3],"rides":[197,198],)"
                       R"("penalty":60,"score":0.27931710047579067}]})"
                       "\n");
}

TEST_F(ChangeCli, TransferSettingsComeFromTheirOwnSection) {
    m_config.write(m_config.dir() / "korvane" / "korvane.ini",
                   "[transfer]\npenalty = 25\nwalk=-3\nride=-7\n[options]\nK3=5\n");
    const CliRun run = runInProcess({"settings"});
    // A negative ride reads back as 0, while a negative walk keeps its sign. K1, K2 and skor are
    // not in the file and show their defaults.
    EXPECT_EQ(run.out, R"({"K1":300,"K2":40,"K3":5,"skor":9,)"
                       R"("transfer":{"penalty":25,"walk":-3,"ride":0}})"
                       "\n");
    // A walk allowance of -3 leaves K2 + walk = 37 for the three walks: still a trip here.
    const CliRun change = runInProcess({"--routes", m_routes, "change", "2", "3", "203", "198"});
    // The walks add up to 3 + 1 + 3 = 7, within the 37. An empty trip list has no penalty member,
    // so finding it proves both the trip and the setting.
    EXPECT_NE(change.out.find(R"("penalty":25,)"), std::string::npos);
}

// A change must ride each route at least the ride setting: from (190, 3) route 1 has 9 pixels
// left to ride.
TEST_F(ChangeCli, TheFirstRideMustReachTheMinimum) {
    const CliRun strict =
        runInProcess({"--routes", m_routes, "--K1", "1000", "change", "190", "3", "203", "198"});
    EXPECT_EQ(strict.out, "{\"trips\":[]}\n");
    // Only this setting changes between the two runs, so the 9 pixels from x = 190 to x = 199 must
    // be what decided the first one.
    m_config.write(m_config.dir() / "korvane" / "korvane.ini", "[transfer]\nride=5\n");
    const CliRun loose =
        runInProcess({"--routes", m_routes, "--K1", "1000", "change", "190", "3", "203", "198"});
    EXPECT_NE(loose.out.find(R"("rides":[9,198])"), std::string::npos) << loose.out;
}

TEST_F(ChangeCli, BadArgumentsAndBatch) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* err;
    };
    // No route file is named here, so the usage error has to come from the arguments alone. The
    // second case expects the message to name the argument that failed.
    const Case cases[] = {
        {"too few", {"change", "1", "2", "3"}, "change: missing argument"},
        {"not an integer", {"change", "1", "2", "3", "x"}, "DY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = runInProcess(c.args);
        EXPECT_EQ(run.code, kExitBadUsage);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    const CliRun alone = runInProcess({"--routes", m_routes, "change", "2", "3", "203", "198"});
    const CliRun batch =
        runInProcess({"--routes", m_routes, "batch"}, "change 2 3 203 198\nchange 0 0 0 0\n");
    EXPECT_EQ(batch.code, kExitOk);
    // A batch line prints the same bytes as the command run alone. A search that finds no trip is
    // an answer, not an error, so the exit code stays kExitOk.
    EXPECT_EQ(batch.out, alone.out + "{\"trips\":[]}\n");
}

}  // namespace
