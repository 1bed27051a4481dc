// Runs the korvane-cli program itself: its exit codes and streams as a shell sees them, and the
// long batch on the largest table.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <random>
#include <string>
#include <vector>

#include "bench/worst_case_routes.h"
#include "tests/cli/cli_support.h"

using namespace korvane::cli;
using namespace korvane::routes;

namespace {

// A QProcess cannot be copied, so the caller owns this object and startProgram fills it in place.
// It must live until finishProgram has waited for it.
struct ProgramRun {
    QProcess process;
    std::filesystem::path out, err;
};

// Starts the program in folder with its standard input from a file (or nothing) and its output
// to files, so that several runs can go on at once.
void startProgram(ProgramRun& run, const TempConfig& config, const std::string& name,
                  const std::vector<std::string>& args, const std::filesystem::path& input = {}) {
    QStringList arguments;
    for (const std::string& arg : args) {
        arguments.append(QString::fromStdString(arg));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Settings are looked for in the temporary folder, so those of the user who runs the tests
    // cannot change the answers.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QString::fromStdString(config.dir().string()));
    run.out = config.file(name + ".out");
    run.err = config.file(name + ".err");
    run.process.setProcessEnvironment(environment);
    run.process.setWorkingDirectory(QString::fromStdString(config.dir().string()));
    run.process.setProgram(QStringLiteral(KORVANE_CLI));
    run.process.setArguments(arguments);
    // With the null device a command that reads its input meets the end at once instead of
    // waiting.
    run.process.setStandardInputFile(input.empty() ? QProcess::nullDevice()
                                                   : QString::fromStdString(input.string()));
    run.process.setStandardOutputFile(QString::fromStdString(run.out.string()));
    run.process.setStandardErrorFile(QString::fromStdString(run.err.string()));
    // Returns without waiting for the program. A failure to start shows only in finishProgram.
    run.process.start();
}

CliRun finishProgram(ProgramRun& run, const TempConfig& config) {
    // -1 waits without a limit in place of QProcess's default of 30 seconds, which a long batch
    // could exceed.
    EXPECT_TRUE(run.process.waitForFinished(-1));
    // The exit code means something only after a normal exit, and the output files are complete
    // only once the program has ended.
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    return {run.process.exitCode(), config.read(run.out), config.read(run.err)};
}

CliRun runProgram(const TempConfig& config, const std::vector<std::string>& args) {
    ProgramRun run;
    // Every call uses the name run and so overwrites the last call's output files. Their text is
    // already in the CliRun by then.
    startProgram(run, config, "run", args);
    return finishProgram(run, config);
}

TEST(CliProgram, ExitCodesAndStreams) {
    TempConfig config;
    // Bus.tx2 in the working folder is the default route database.
    writeRoutes(config, "Bus.tx2", {{12, 0, {{0, 0}, {10, 0}}}, {7, 1, {{5, 5}, {9, 9}}}});
    // The exit codes are compared with plain numbers here, not the program's own constants, since
    // these numbers are what a shell sees.
    const CliRun table = runProgram(config, {"table"});
    EXPECT_EQ(table.code, 0);
    EXPECT_EQ(table.out.rfind(R"({"routeCount":2,)", 0), 0u);
    EXPECT_EQ(table.err, "");

    // The table has two routes, with indexes 0 and 1, so index 2 is the first one past the end.
    const CliRun bad = runProgram(config, {"capture", "2", "0", "0", "boarding"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(lineCount(bad.err), 1);

    const CliRun help = runProgram(config, {"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("| korvane-cli batch\n"), std::string::npos);
}

// A thousand mixed lines, most of them valid, some of each kind of mistake.
std::string mixedCommands(int lines, std::vector<bool>& isError) {
    // The seed is fixed, so the commands are the same each time the test runs and a failure can be
    // repeated.
    std::mt19937_64 engine(99);
    const auto uniform = [&engine](int32_t low, int32_t high) {
        // Both bounds are included: uniform(0, 99) takes the remainder by 100, which gives 0 to
        // 99.
        return low + static_cast<int32_t>(engine() % static_cast<uint64_t>(high - low + 1));
    };
    const auto point = [&] {
        return std::to_string(uniform(0, kWorstCaseMapSize - 1)) + " " +
               std::to_string(uniform(0, kWorstCaseMapSize - 1));
    };
    // Each of these must give exactly one error line, the empty line included. Index 800 is one
    // past the largest table's last route, 799.
    const char* const mistakes[] = {"",           "frobnicate 1", "capture 800 1 1 boarding",
                                    "zone 1",     "trip 1 2 3 x", "capture 0 1 1 sideways",
                                    "batch",      "routes 1",     "zone 1 99999999999",
                                    "settings x", "table table",  "capture -1 0 0 alighting"};
    std::string text;
    for (int i = 0; i < lines; ++i) {
        // Of 100 values, 45 give a capture, 6 a trip, 6 a zone, 8 settings, 8 routes, 3 a table
        // and the remaining 24 a mistake.
        const int kind = uniform(0, 99);
        bool error = false;
        if (kind < 45) {
            text += "capture " + std::to_string(uniform(0, kMaxRoutes - 1)) + " " + point() +
                    (uniform(0, 1) == 0 ? " boarding" : " alighting");
        } else if (kind < 51) {
            text += "trip " + point() + " " + point();
        } else if (kind < 57) {
            text += "zone " + point();
        } else if (kind < 65) {
            text += "settings";
        } else if (kind < 73) {
            text += "routes";
        } else if (kind < 76) {
            text += "table";
        } else {
            text += mistakes[uniform(0, static_cast<int32_t>(std::size(mistakes)) - 1)];
            error = true;
        }
        text += '\n';
        // One entry for each line, in order. The vector must come in empty, as the caller matches
        // entry i with output line i.
        isError.push_back(error);
    }
    return text;
}

TEST(CliProgram, BatchOfAThousandCommandsOnTheLargestTableRepeatsItself) {
    TempConfig config;
    config.write(config.file("Bus.tx2"), encodeRouteDatabase(*makeWorstCaseRoutes()));
    std::vector<bool> isError;
    const std::filesystem::path input = config.file("commands.txt");
    config.write(input, mixedCommands(1000, isError));

    // Thresholds that show trips on this table, so that the ranking moves slots around.
    const std::vector<std::string> args = {"--K1", "1500", "--K2", "400", "--K3", "30", "batch"};
    ProgramRun first;
    ProgramRun second;
    // Both programs run at the same time in the same folder. The different names keep their output
    // files apart.
    startProgram(first, config, "first", args, input);
    startProgram(second, config, "second", args, input);
    const CliRun a = finishProgram(first, config);
    const CliRun b = finishProgram(second, config);

    EXPECT_EQ(a.code, 1);  // some lines are mistakes
    EXPECT_EQ(a.err, "");
    // Stops the test on any other count, since the loop below uses the line's index to look into
    // isError.
    ASSERT_EQ(lineCount(a.out), 1000);
    // Comparing inside EXPECT_TRUE keeps a failure short, where EXPECT_EQ would print both outputs
    // in full.
    EXPECT_TRUE(a.out == b.out) << "the second run printed other bytes";
    EXPECT_EQ(b.code, a.code);

    std::istringstream lines(a.out);
    std::string line;
    int shownTrips = 0;
    for (size_t i = 0; std::getline(lines, line); ++i) {
        SCOPED_TRACE(i);
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line));
        ASSERT_TRUE(document.isObject()) << line.substr(0, 200);
        // Checks both ways: a mistake must give an error, and a valid command must not.
        EXPECT_EQ(document.object().contains(QStringLiteral("error")), isError[i])
            << line.substr(0, 200);
        // Only answers holding both members are counted. A missing shownCount would read as 0 and
        // add nothing.
        if (document.object().contains(QStringLiteral("calls")) &&
            document.object().contains(QStringLiteral("search"))) {
            shownTrips += document.object()[u"table"].toObject()[u"shownCount"].toInt();
        }
    }
    // Without a single shown trip the two runs could agree without the ranking having had anything
    // to order.
    EXPECT_GT(shownTrips, 0);
}

// The literal sampling defines the answers; the program's own path must print the same bytes.
TEST(CliProgram, LiteralPathPrintsTheSameBytes) {
    TempConfig config;
    config.write(config.file("Bus.tx2"), encodeRouteDatabase(*makeWorstCaseRoutes()));
    std::vector<bool> isError;
    const std::filesystem::path input = config.file("commands.txt");
    // isError is filled but not needed here, because only the two outputs are compared with each
    // other.
    config.write(input, mixedCommands(60, isError));
    const std::vector<std::string> args = {"--K1", "1500", "--K2", "400", "--K3", "30"};
    std::vector<std::string> fastArgs = args;
    fastArgs.push_back("batch");
    std::vector<std::string> literalArgs = args;
    // The option goes before the command, like the thresholds, and is the only difference between
    // the two runs.
    literalArgs.push_back("--literal");
    literalArgs.push_back("batch");
    ProgramRun fast;
    ProgramRun literal;
    startProgram(fast, config, "fast", fastArgs, input);
    startProgram(literal, config, "literal", literalArgs, input);
    const CliRun a = finishProgram(fast, config);
    const CliRun b = finishProgram(literal, config);
    // Two empty outputs would also be equal, so the count makes sure that all 60 commands were
    // answered.
    ASSERT_EQ(lineCount(a.out), 60);
    EXPECT_TRUE(a.out == b.out) << "the literal path printed other bytes";
    EXPECT_EQ(a.code, b.code);
    EXPECT_EQ(b.err, "");
}

}  // namespace
