// korvane-cli runs the planning itself and hands the commands that need more to its helper
// programs. Through the real program each such command answers as it does with every command in
// one process: the same standard output, standard error, exit code and files. A helper that is
// missing or cannot be started is named, and the planning goes on without it.
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "tests/cli/cli_support.h"

#ifndef KORVANE_CLI_MAP
#error "KORVANE_CLI_MAP names the map helper as built"
#endif

using namespace korvane::cli;

namespace {

namespace fs = std::filesystem;

const fs::path kDemo = KORVANE_DEMO_DIR;

CliRun runProgram(const fs::path& program, const std::vector<std::string>& args,
                  const std::string& input = "") {
    QStringList arguments;
    for (const std::string& arg : args) {
        arguments.append(QString::fromStdString(arg));
    }
    QProcess process;
    process.start(QString::fromStdString(program.string()), arguments);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input.data(), static_cast<qint64>(input.size()));
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(-1));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

TEST(HelperPrograms, CommandsThatNeedMoreAnswerThroughKorvaneCliAsInOneProcess) {
    TempConfig config;
    const std::string map = (kDemo / "ff1.dat").string();
    const std::string routes = (kDemo / "Bus.tx2").string();
    const std::string picture = config.file("trip.png").string();
    const std::string written = config.file("Bus.tx2").string();
    const std::string text = config.file("routes.txt").string();
    config.write(text, runInProcess({"--routes", routes, "export"}).out);
    config.write(config.file("bad.txt"), "27 0 10,10 99999,5\n");

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string file;  // a file the command writes, compared too
    };
    const Case cases[] = {
        {"map", {"map", map}, "", ""},
        {"map refused", {"map", routes}, "", ""},
        {"map without its file", {"map"}, "", ""},
        {"check with --map", {"--routes", routes, "check", "--map", map}, "", ""},
        {"check with --map but no file", {"--routes", routes, "check", "--map"}, "", ""},
        {"import with --map", {"import", text, written, "--map", map}, "", written},
        {"import with --map, a point outside",
         {"import", config.file("bad.txt").string(), written, "--map", map},
         "",
         written},
        {"render",
         {"--routes", routes, "render", "trip", "386", "628", "955", "796", "--out", picture,
          "--crop", "--map", map},
         "",
         picture},
        {"render with a bad setting", {"--K1", "x", "render", "zone", "1", "2"}, "", ""},
        {"gtfs without its feed", {"gtfs", config.file("none.zip").string(), "out"}, "", ""},
        {"places", {"--routes", routes, "places", "рынок"}, "", ""},
        {"places without words", {"--routes", routes, "places"}, "", ""},
        {"batch with a places line",
         {"--routes", routes, "batch"},
         "places рынок\ntrip 386 628 955 796\nmap ff1.dat\nzone 1323 512\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each run starts without the file it may write.
        if (!c.file.empty()) {
            fs::remove(c.file);
        }
        const CliRun expected = runInProcess(c.args, c.input);
        const std::string expectedFile = c.file.empty() ? "" : config.read(c.file);
        if (!c.file.empty()) {
            fs::remove(c.file);
        }
        const CliRun run = runProgram(KORVANE_CLI, c.args, c.input);
        EXPECT_EQ(run.code, expected.code);
        EXPECT_EQ(run.out, expected.out);
        EXPECT_EQ(run.err, expected.err);
        if (!c.file.empty()) {
            EXPECT_TRUE(config.read(c.file) == expectedFile) << c.file;
        }
    }
}

// korvane-cli copied to a folder of its own, with its helpers' folder beside it as the build
// lays it out, empty or holding a helper of the test's.
class MovedCli : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_cli.parent_path());
        fs::copy_file(KORVANE_CLI, m_cli);
        // The helpers' folder is found from korvane-cli's as in the build.
        const fs::path helpers = fs::path(KORVANE_CLI_MAP)
                                     .parent_path()
                                     .lexically_relative(fs::path(KORVANE_CLI).parent_path());
        m_helpers = (m_cli.parent_path() / helpers).lexically_normal();
        fs::create_directories(m_helpers);
    }

    TempConfig m_config;
    fs::path m_cli = m_config.file("bin/korvane-cli");
    fs::path m_helpers;
};

TEST_F(MovedCli, AMissingHelperIsNamedAndThePlanningGoesOn) {
    const std::string routes = (kDemo / "Bus.tx2").string();
    struct Case {
        std::vector<std::string> args;
        const char* helper;
    };
    const Case cases[] = {
        {{"map", (kDemo / "ff1.dat").string()}, "korvane-cli-map"},
        {{"--routes", routes, "check", "--map", "ff1.dat"}, "korvane-cli-map"},
        {{"render", "zone", "1", "2", "--out", "x.png"}, "korvane-cli-map"},
        {{"--routes", routes, "places", "рынок"}, "korvane-cli-places"},
        {{"--routes", routes, "batch"}, "korvane-cli-places"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[c.args.size() > 2 ? 2 : 0]);
        const CliRun run = runProgram(m_cli, c.args, "trip 1 2 3 4\n");
        EXPECT_EQ(run.code, kExitFailed);
        EXPECT_EQ(run.out, "");
        const std::string command = c.args[0] == "--routes" ? c.args[2] : c.args[0];
        EXPECT_EQ(run.err, "korvane-cli: " + command + " needs korvane-cli's helper program " +
                               (m_helpers / c.helper).string() +
                               ", which is missing; it is installed with korvane-cli\n");
    }
    // The planning, help and the check without a map need no helper.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--routes", routes, "trip", "386", "628", "955", "796"},
          {"--routes", routes, "check"},
          {"--routes", routes, "explain", "24", "386", "628", "955", "796"},
          {"--help"}}) {
        SCOPED_TRACE(args.back());
        const CliRun expected = runInProcess(args);
        const CliRun run = runProgram(m_cli, args);
        EXPECT_EQ(run.code, expected.code);
        EXPECT_EQ(run.out, expected.out);
        EXPECT_EQ(run.err, expected.err);
    }
}

TEST_F(MovedCli, AHelperThatCannotBeStartedIsNamedWithTheReason) {
    const fs::path helper = m_helpers / "korvane-cli-map";
    m_config.write(helper, "not a program\n");
    fs::permissions(helper, fs::perms::owner_read | fs::perms::owner_write);
    const CliRun run = runProgram(m_cli, {"map", "ff1.dat"});
    EXPECT_EQ(run.code, kExitFailed);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "korvane-cli: map needs korvane-cli's helper program " + helper.string() +
                           ", which cannot be started: Permission denied\n");
}

// The helpers are found from where korvane-cli itself lies, not from the name it was started
// by: a link to it elsewhere finds them as korvane-cli does.
TEST_F(MovedCli, ALinkToKorvaneCliFindsItsHelpers) {
    fs::remove(m_cli);
    fs::create_symlink(KORVANE_CLI, m_cli);
    const std::vector<std::string> args = {"map", (kDemo / "ff1.dat").string()};
    const CliRun run = runProgram(m_cli, args);
    EXPECT_EQ(run.code, kExitOk);
    EXPECT_EQ(run.out, runInProcess(args).out);
    EXPECT_EQ(run.err, "");
}

}  // namespace
