/*
 * Runs korvane-cli inside the test process and compares its exit code, standard output and
 * standard error with expected text. The Cli fixture makes a temporary configuration folder and
 * writes a database of two routes into it; a test hands argument words, and for a batch also the
 * input text, to runInProcess and examines the CliRun that comes back. The expected trip text is
 * put together once from string constants and serves both the single trip and the batch. The main
 * batch test depends on the order of its input lines, because one candidate table lives through
 * the run. Where counts or keys are wanted, parseObject reads the JSON.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "korvane_version.h"
#include "tests/cli/cli_support.h"
#include "tests/support/text_lines.h"

using namespace korvane::cli;
using namespace korvane::routes;

namespace {

// The score example moved 20 pixels right (a route file holds no negative coordinates):
// start (20,0), destination (50,40); route 27 boards at (20,5), rides 90 and lets off at (50,37),
// route 28 runs almost straight there and scores better.
const RouteShape kRoute27{27, 0, {{20, 5}, {6, 5}, {6, 37}, {120, 37}}};
// The ride on this route is the straight distance between its two samples (20,1) and (49,40): the
// root of 29 * 29 + 39 * 39 = 2362, which is 48.6004. The last sample lies one pixel short of the
// end point (50,41) on both axes, so the expected alighting point is (49,40).
const RouteShape kRoute28{28, 0, {{20, 1}, {50, 41}}};

// The ride of 90 is 14 pixels left, 32 down and 44 right, from x 6 to x 50. With the default skor
// of 9 the score agrees with (walks 5 + 3, plus 90 / 9) / 71 = 18 / 71 = 0.2535.
const std::string kTrip27 =
    R"({"routeIndex":0,"routeNumber":27,"boarding":{"x":20,"y":5,"walk":5,"sample":0,"segment":0},)"
    R"("alighting":{"x":50,"y":37,"walk":3,"sample":89,"segment":2},"ride":90,)"
    R"("score":0.2535211267605634})";
// The same sum gives (1 + 1 + 48.6004 / 9) / 71 = 0.1042 here. The lower score is the better one,
// so this trip comes first in the shown table.
const std::string kTrip28 =
    R"({"routeIndex":1,"routeNumber":28,"boarding":{"x":20,"y":1,"walk":1,"sample":0,"segment":0},)"
    R"("alighting":{"x":49,"y":40,"walk":1,"sample":100,"segment":0},)"
    R"("ride":48.60041152089147,"score":0.10422599612033094})";
// Calls follow the ranking, not the database: route 28 is drawn and listed before route 27, each
// drawTrip directly followed by its line in the list.
const std::string kTripCalls =
    R"([["drawTrip",1,false],["addRouteLine","28"],["drawTrip",0,false],["addRouteLine","27"]])";
// Must stay below the three strings it joins, since globals of one source file are initialized in
// the order of their definition. The search part holds the trips in database order with shownCount
// still 0; the table part holds them best first, after ranking has set shownCount to 2.
const std::string kTripOutput = R"({"search":{"count":2,"shownCount":0,"slots":[)" + kTrip27 + "," +
                                kTrip28 + R"(]},"table":{"count":2,"shownCount":2,"slots":[)" +
                                kTrip28 + "," + kTrip27 + R"(]},"calls":)" + kTripCalls + "}\n";

// Uses EXPECT because an ASSERT cannot return from a function with a result. After a failure it
// still returns an object, an empty one when the text was no JSON object, so callers go on and
// fail at their own checks. The message quotes at most 200 characters of the line.
QJsonObject parseObject(const std::string& line) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.substr(0, 200);
    EXPECT_TRUE(document.isObject());
    return document.object();
}

// GoogleTest builds a new fixture for each test, so a settings or route file written by one test
// does not reach the next.
class Cli : public testing::Test {
protected:
    // Every run reads its settings from an empty configuration folder unless a test writes one.
    TempConfig m_config;
    // Must be declared after m_config: members are initialized in order of declaration, and
    // writing the database needs the folder to exist. Holds the path that the tests pass after
    // --routes.
    std::string m_routes = writeRoutes(m_config, "Bus.tx2", {kRoute27, kRoute28});
};

// A usage fault must leave standard output empty, so that a script reading it never takes a
// message for an answer.
TEST_F(Cli, BadArgumentsGiveOneLineOnStandardErrorAndExitCode2) {
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after --routes FILE
        const char* message;            // a part of the message
    };
    // Many cases sit one step past a limit: 2147483648 and -2147483649 are the first integers
    // outside 32 bits, and route index 2 is the first one refused with two routes loaded. Others
    // have the right value in a form that is refused, such as 0x1 for 1 or a blank before the
    // digit.
    const Case cases[] = {
        {"no command", {}, "no command"},
        {"unknown command", {"frobnicate"}, "unknown command 'frobnicate'"},
        {"unknown option", {"--frob", "table"}, "frob"},
        {"option without its value", {"--K1"}, "K1"},
        {"setting not an integer", {"--K1", "abc", "settings"}, "--K1"},
        {"setting above 32 bits", {"--K2", "2147483648", "settings"}, "--K2"},
        {"setting below 32 bits", {"--K3", "-2147483649", "settings"}, "--K3"},
        {"setting with a fraction", {"--skor", "1.5", "settings"}, "--skor"},
        {"options after the command are its words", {"table", "--K1", "5"}, "surplus"},
        {"table with a word", {"table", "1"}, "table: surplus"},
        {"settings with a word", {"settings", "x"}, "settings: surplus"},
        {"capture missing MODE", {"capture", "0", "1", "2"}, "capture: missing"},
        {"capture surplus", {"capture", "0", "1", "2", "boarding", "x"}, "capture: surplus"},
        {"route index negative", {"capture", "-1", "1", "2", "boarding"}, "R must"},
        {"route index = routeCount", {"capture", "2", "1", "2", "boarding"}, "R must"},
        {"route index not decimal", {"capture", "0x1", "1", "2", "boarding"}, "R must"},
        {"mode in capitals", {"capture", "0", "1", "2", "Boarding"}, "MODE"},
        {"capture coordinate blank", {"capture", "0", " 1", "2", "boarding"}, "QX"},
        {"trip missing", {"trip", "1", "2", "3"}, "trip: missing"},
        {"trip surplus", {"trip", "1", "2", "3", "4", "5"}, "trip: surplus"},
        {"two signs", {"trip", "1", "2", "3", "+-4"}, "DY"},
        {"sign alone", {"trip", "1", "2", "-", "4"}, "DX"},
        {"zone below 32 bits", {"zone", "1", "-2147483649"}, "Y"},
        {"zone empty word", {"zone", "", "1"}, "X"},
        {"routes with a word", {"routes", "now"}, "routes: surplus"},
        {"batch with a word", {"batch", "file"}, "batch: surplus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The options go first because reading them stops at the first positional word; put after
        // the command, --routes would count as one of its arguments.
        std::vector<std::string> args = {"--routes", m_routes};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = runInProcess(args);
        EXPECT_EQ(run.code, kExitBadUsage);
        EXPECT_EQ(run.out, "");
        // Exactly one line, so the full help text may not follow the message.
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        // rfind with start position 0 can match only at the very beginning, which makes it a test
        // for a prefix.
        EXPECT_EQ(run.err.rfind("korvane-cli: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// The counterpart of the refused numbers above: a single sign and leading zeros are accepted, and
// both ends of the 32-bit range are still inside it.
TEST_F(Cli, IntegerForms) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // 007 is read as decimal. The lowest value is written as -2147483647 - 1 because the literal
    // 2147483648 does not fit in a 32-bit int before the minus sign is applied.
    const Case cases[] = {
        {"+5", 5},
        {"-0", 0},
        {"007", 7},
        {"-2147483648", -2147483647 - 1},
        {"2147483647", 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CliRun run = runInProcess({"--K1", c.text, "settings"});
        EXPECT_EQ(run.code, kExitOk);
        // The value is printed from the number and not from the words given, so +5 comes out as 5
        // and -0 as 0. The other settings show their defaults.
        EXPECT_EQ(run.out,
                  R"({"K1":)" + std::to_string(c.value) +
                      R"(,"K2":40,"K3":7,"skor":9,"transfer":{"penalty":60,"walk":40,"ride":40}})" +
                      "\n");
    }
    // "--K1=N" is the same option; a negative value after a blank is a value, not an option.
    EXPECT_EQ(runInProcess({"--K2=-4", "--skor", "-3", "settings"}).out,
              "{\"K1\":300,\"K2\":-4,\"K3\":7,\"skor\":-3,\"transfer\":{\"penalty\":60,\"walk\":40,"
              "\"ride\":40}}\n");
}

// Defaults are overridden by one settings file, and that file by the options on the command line.
TEST_F(Cli, SettingsComeFromDefaultsFileAndOptionsInThatOrder) {
    m_config.write(m_config.dir() / "korvane" / "korvane.ini", "[options]\nK1=111\nK3=3\n");
    const std::string other = m_config.file("other.ini").string();
    m_config.write(other, "[options]\nK2=22\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* out;
    };
    // A file named with --settings replaces the program's own file and is not merged with it: in
    // the second case K1 is back at 300 and K3 at 7, though korvane.ini sets 111 and 3. A missing
    // file counts as an empty one, with exit code 0 and no message. In the last case K2 is 22 in
    // the file, but the option's 5 wins.
    const Case cases[] = {
        {"the program's settings file",
         {"settings"},
         R"({"K1":111,"K2":40,"K3":3,"skor":9,"transfer":{"penalty":60,"walk":40,"ride":40}})"},
        {"--settings instead",
         {"--settings", other, "settings"},
         R"({"K1":300,"K2":22,"K3":7,"skor":9,"transfer":{"penalty":60,"walk":40,"ride":40}})"},
        {"a missing --settings file",
         {"--settings", other + ".none", "settings"},
         R"({"K1":300,"K2":40,"K3":7,"skor":9,"transfer":{"penalty":60,"walk":40,"ride":40}})"},
        {"options last",
         {"--settings", other, "--K2", "5", "--skor", "0", "settings"},
         R"({"K1":300,"K2":5,"K3":7,"skor":0,"transfer":{"penalty":60,"walk":40,"ride":40}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = runInProcess(c.args);
        EXPECT_EQ(run.code, kExitOk);
        EXPECT_EQ(run.out, std::string(c.out) + "\n");
        EXPECT_EQ(run.err, "");
    }
}

// The byte 0xE9 followed by a dot is not valid UTF-8, so a conversion to Unicode and back could
// change the name and miss the file.
TEST_F(Cli, FileNamesAreTakenByteForByte) {
    // A file name need not be valid UTF-8; the file it names must still be the one read.
    const std::string routes = m_config.file("caf\xe9.tx2").string();
    m_config.write(routes, encodeRouteDatabase(std::vector<RouteRecord>{makeRecord(kRoute28)}));
    const std::string settings = m_config.file("caf\xe9.ini").string();
    m_config.write(settings, "[options]\nK1=5\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* outStart;
    };
    // Each expected start differs from what a missing file would give where it can: number 28
    // comes from the written record, and K1 would be 300 by default. The batch case answers the
    // table line of the input.
    const Case cases[] = {
        {"--routes", {"--routes", routes, "table"}, R"({"routeCount":1,"records":[{"number":28,)"},
        {"--settings", {"--settings", settings, "settings"}, R"({"K1":5,"K2":40,)"},
        {"a batch after --routes", {"--routes", routes, "batch"}, R"({"routeCount":1,)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = runInProcess(c.args, "table\n");
        EXPECT_EQ(run.code, kExitOk);
        EXPECT_EQ(run.out.rfind(c.outStart, 0), 0u) << run.out.substr(0, 80);
        EXPECT_EQ(run.err, "");
    }
}

// The table has one record more than there are routes, so that leftover data behind the last route
// can be seen.
TEST_F(Cli, TableListsTheRecordAfterTheLastRoute) {
    // A route cut short by the end of the file is not loaded but stays in its record.
    const std::string cut = m_config.file("cut.tx2").string();
    // The two bytes removed are the end word; with it in place, reading would stop before the
    // record appended next.
    std::string bytes = encodeRouteDatabase(std::vector<RouteRecord>{makeRecord(kRoute28)});
    bytes.pop_back();
    bytes.pop_back();                                             // no end word
    // The words are 16 bits wide, low byte first. The length 8 must be given, because a string
    // built from the bare literal would end at its second byte, a zero. Five points need ten
    // coordinates and only one follows, so the file ends inside the record.
    bytes += std::string("\x09\x00\x01\x00\x05\x00\x07\x00", 8);  // number 9, kind 1, 5 points, 7
    m_config.write(cut, bytes);
    struct Case {
        const char* name;
        std::string file;
        int routeCount;
        int records;
        int lastNumber;
    };
    // The expected number of records is routeCount + 1 throughout. The last record is empty with
    // number 0, except after the cut file, where it keeps the number 9 that was read before the
    // data ran out.
    const Case cases[] = {
        {"two routes", m_routes, 2, 3, 0},
        {"no file: one empty route", m_config.file("none.tx2").string(), 1, 2, 0},
        {"a record cut short", cut, 1, 2, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = runInProcess({"--routes", c.file, "table"});
        ASSERT_EQ(run.code, kExitOk);
        EXPECT_EQ(lineCount(run.out), 1);
        const QJsonObject table = parseObject(run.out);
        // QJsonObject returns its keys sorted, so records comes first here although routeCount is
        // printed first. The order in the text is checked at the end of this test.
        EXPECT_EQ(table.keys(),
                  (QStringList{QStringLiteral("records"), QStringLiteral("routeCount")}));
        EXPECT_EQ(table[u"routeCount"].toInt(), c.routeCount);
        const QJsonArray records = table[u"records"].toArray();
        // ASSERT and not EXPECT, because last() must not be called on an empty array.
        ASSERT_EQ(records.size(), c.records);
        const QJsonObject last = records.last().toObject();
        EXPECT_EQ(last[u"number"].toInt(), c.lastNumber);
        // The coordinate arrays have 30 places whatever the pointCount; unused ones are printed
        // too, as the 0 after the four x values of route 27 shows below.
        EXPECT_EQ(last[u"x"].toArray().size(), 30);
        EXPECT_EQ(last[u"y"].toArray().size(), 30);
    }
    // Member order and form of one record.
    const CliRun run = runInProcess({"--routes", m_routes, "table"});
    EXPECT_EQ(
        run.out.rfind(
            R"({"routeCount":2,"records":[{"number":27,"kind":0,"pointCount":4,"x":[20,6,6,120,0,)",
            0),
        0u);
}

// With kMaxRoutes routes loaded there is no further record behind the last route, so here the
// number of records equals routeCount instead of being one higher.
TEST_F(Cli, TableOfAFullDatabaseHas800Records) {
    std::vector<RouteRecord> records(kMaxRoutes, makeRecord(kRoute28));
    const std::string full = m_config.file("full.tx2").string();
    m_config.write(full, encodeRouteDatabase(records));
    const CliRun run = runInProcess({"--routes", full, "table"});
    ASSERT_EQ(run.code, kExitOk);
    const QJsonObject table = parseObject(run.out);
    EXPECT_EQ(table[u"routeCount"].toInt(), kMaxRoutes);
    EXPECT_EQ(table[u"records"].toArray().size(), kMaxRoutes);
}

TEST_F(Cli, CaptureAndTripOutput) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out;
    };
    // Walks are straight distances: (20,0) to (20,5) is 5, and (50,40) to (50,37) is 3. The far
    // case is the root of 3951 * 3951 + 2960 * 2960, about 4936.8, which shows that capture finds
    // the nearest sample at any of these distances. A trip that finds nothing is still a success:
    // empty tables, no calls and exit code 0.
    const Case cases[] = {
        {"capture boarding",
         {"capture", "0", "20", "0", "boarding"},
         R"({"x":20,"y":5,"walk":5,"sample":0,"segment":0})"
         "\n"},
        {"capture alighting",
         {"capture", "0", "50", "40", "alighting"},
         R"({"x":50,"y":37,"walk":3,"sample":89,"segment":2})"
         "\n"},
        {"capture far away",
         {"capture", "1", "4000", "3000", "alighting"},
         R"({"x":49,"y":40,"walk":4936.800684653979,"sample":100,"segment":0})"
         "\n"},
        {"trip", {"trip", "20", "0", "50", "40"}, kTripOutput},
        {"trip with nothing found",
         {"trip", "20", "0", "20", "0"},
         R"({"search":{"count":0,"shownCount":0,"slots":[]},)"
         R"("table":{"count":0,"shownCount":0,"slots":[]},"calls":[]})"
         "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--routes", m_routes};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = runInProcess(args);
        EXPECT_EQ(run.code, kExitOk);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
}

// JSON has no number for these two values, so they are printed as strings to keep the output
// valid. Such a trip is counted as found but not shown.
TEST_F(Cli, SkorZeroPrintsNotANumberAndInfinityAsStrings) {
    // One segment (20,0)-(30,7): boarding and alighting on one sample ride 0 (0 / 0), on the
    // next one they ride 1 (1 / 0).
    const std::string file = writeRoutes(m_config, "one.tx2", {{3, 0, {{20, 0}, {30, 7}}}});
    const CliRun same =
        runInProcess({"--routes", file, "--skor", "0", "trip", "21", "1", "18", "5"});
    EXPECT_NE(same.out.find(R"("ride":0,"score":"nan"})"), std::string::npos) << same.out;
    // Moving the start from (21,1) to (21,0) shifts boarding one sample back, which turns the ride
    // from 0 into 1 and the score from nan into inf.
    const CliRun onward =
        runInProcess({"--routes", file, "--skor", "0", "trip", "21", "0", "18", "5"});
    EXPECT_NE(onward.out.find(R"("ride":1,"score":"inf"})"), std::string::npos) << onward.out;
    // Neither is shown.
    EXPECT_NE(onward.out.find(R"("table":{"count":1,"shownCount":0)"), std::string::npos);
}

// Only route 27 comes near (100,40): it passes 3 pixels away at (100,37), while route 28 ends
// about 50 pixels to the left.
TEST_F(Cli, ZoneAndRoutes) {
    const CliRun zone = runInProcess({"--routes", m_routes, "zone", "100", "40"});
    EXPECT_EQ(zone.code, kExitOk);
    // A zone query fills in routeIndex and routeNumber and nothing else, so in a fresh table the
    // points, ride and score remain 0.
    const std::string emptySlot =
        R"({"routeIndex":0,"routeNumber":27,)"
        R"("boarding":{"x":0,"y":0,"walk":0,"sample":0,"segment":0},)"
        R"("alighting":{"x":0,"y":0,"walk":0,"sample":0,"segment":0},"ride":0,"score":0})";
    EXPECT_EQ(zone.out, R"({"table":{"count":1,"shownCount":0,"slots":[)" + emptySlot +
                            R"(]},"calls":[["drawWholeRoute",0],["addRouteLine","27"]]})" + "\n");
    const CliRun routes = runInProcess({"--routes", m_routes, "routes"});
    EXPECT_EQ(routes.code, kExitOk);
    const QJsonObject object = parseObject(routes.out);
    // The listing does not touch count, yet it fills one slot for each route, so two slots are
    // printed beside a count of 0.
    EXPECT_EQ(object[u"table"].toObject()[u"count"].toInt(), 0);
    EXPECT_EQ(object[u"table"].toObject()[u"slots"].toArray().size(), 2);
    // Writing the array out again in compact form compares all calls and their order at once: the
    // list is opened, cleared and then filled in database order.
    EXPECT_EQ(
        QJsonDocument(object[u"calls"].toArray()).toJson(QJsonDocument::Compact),
        R"([["openRouteList"],["clearRouteList"],["addRouteLine","27"],["addRouteLine","28"]])");
}

// One CandidateTable for the whole batch: each line shows what the ones before left in it.
TEST_F(Cli, BatchKeepsTheCandidateTableFromLineToLine) {
    const CliRun run = runInProcess({"--routes", m_routes, "batch"},
                                    "trip 20 0 50 40\nzone 100 40\nroutes\ntrip 0 0 0 0\n");
    EXPECT_EQ(run.code, kExitOk);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 4u);
    // linesOf drops the line feeds, so it is added again before comparing with the text of a
    // single trip. The first line of a batch starts from a fresh table and must give the same
    // answer.
    EXPECT_EQ(lines[0] + "\n", kTripOutput);
    // The zone query lists route 27 alone: slot 0 gets its routeIndex and routeNumber over the
    // first shown trip (route 28's), slot 1 still holds the second; shownCount stays 2.
    std::string zoneSlot0 = kTrip28;
    // 31 is the length of the text being replaced. Only the two route fields change; the points,
    // ride and score of route 28's trip stay behind under the number 27.
    zoneSlot0.replace(zoneSlot0.find(R"("routeIndex":1,"routeNumber":28)"), 31,
                      R"("routeIndex":0,"routeNumber":27)");
    EXPECT_EQ(lines[1], R"({"table":{"count":1,"shownCount":2,"slots":[)" + zoneSlot0 + "," +
                            kTrip27 +
                            R"(]},"calls":[["drawWholeRoute",0],["addRouteLine","27"]]})");
    // The listing writes routeIndex and routeNumber of slots 0 and 1; count stays 1.
    std::string routesSlot1 = kTrip27;
    // Slot 1 becomes the mirror image: index 1 and number 28 over the points and score of route
    // 27's trip.
    routesSlot1.replace(routesSlot1.find(R"("routeIndex":0,"routeNumber":27)"), 31,
                        R"("routeIndex":1,"routeNumber":28)");
    // The first 40 characters reach just past both counts, which the listing has to leave as they
    // were.
    EXPECT_EQ(lines[2].substr(0, 40), R"({"table":{"count":1,"shownCount":2,"slot)");
    EXPECT_NE(lines[2].find(zoneSlot0 + "," + routesSlot1), std::string::npos) << lines[2];
    // A search that finds nothing sets count 0; its table still shows the two shown slots until
    // the ranking sets shownCount 0.
    const QJsonObject last = parseObject(lines[3]);
    EXPECT_EQ(last[u"search"].toObject()[u"count"].toInt(), 0);
    // The search part is printed before ranking and the table part after it, so one answer shows
    // two slots and then none.
    EXPECT_EQ(last[u"search"].toObject()[u"slots"].toArray().size(), 2);
    EXPECT_EQ(last[u"table"].toObject()[u"slots"].toArray().size(), 0);
}

// One input line gives one output line, faults included. Errors inside a batch go to standard
// output as JSON, to keep answers and input lines in step, and standard error stays empty.
TEST_F(Cli, BatchAnswersEveryLineAndGoesOnAfterErrors) {
    // The input mixes good and bad lines. Tabs, repeated blanks and a carriage return only
    // separate words, so a line made of them is blank. --K1 250 stands before the batch and must
    // hold for its first and last line alike.
    const CliRun run = runInProcess({"--routes", m_routes, "--K1", "250", "batch"},
                                    "settings\n"
                                    "\n"
                                    " \t \r\n"
                                    "nope\n"
                                    "batch\n"
                                    "capture 0 1\n"
                                    "capture 5 1 1 boarding\n"
                                    "odd\"word\x01\n"
                                    "  capture\t0  20 0   boarding \r\n"
                                    "settings");  // the last line without a line feed
    // A single failed line is enough for this code, even though the last line succeeded.
    EXPECT_EQ(run.code, kExitFailed);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = linesOf(run.out);
    // Ten answers for ten lines, the unfinished last one included. In the unknown command the
    // quote is escaped for JSON and the control byte 0x01 is shown as a question mark. With two
    // routes the highest index is 1, which the message for index 5 names.
    const std::vector<std::string> expected = {
        R"({"K1":250,"K2":40,"K3":7,"skor":9,"transfer":{"penalty":60,"walk":40,"ride":40}})",
        R"({"error":"blank line"})",
        R"({"error":"blank line"})",
        R"({"error":"unknown command 'nope'"})",
        R"({"error":"not a batch command 'batch'"})",
        R"({"error":"capture: missing argument; usage: capture R QX QY MODE"})",
        R"({"error":"capture: R must be a route index from 0 to routeCount - 1 (1), not 5"})",
        R"({"error":"unknown command 'odd\"word?'"})",
        R"({"x":20,"y":5,"walk":5,"sample":0,"segment":0})",
        R"({"K1":250,"K2":40,"K3":7,"skor":9,"transfer":{"penalty":60,"walk":40,"ride":40}})",
    };
    EXPECT_EQ(lines, expected);
    // Every answer, also one with an escaped word, must parse as a JSON object by itself.
    for (const std::string& line : lines) {
        parseObject(line);
    }

    const CliRun good = runInProcess({"--routes", m_routes, "batch"}, "settings\nroutes\n");
    EXPECT_EQ(good.code, kExitOk);
    EXPECT_EQ(lineCount(good.out), 2);
    // No input at all is no blank line: there is nothing to answer and nothing has failed.
    const CliRun empty = runInProcess({"--routes", m_routes, "batch"}, "");
    EXPECT_EQ(empty.code, kExitOk);
    EXPECT_EQ(empty.out, "");
}

// Goes through commandTable(), so a command added there is checked without a change here.
TEST_F(Cli, HelpExplainsEveryCommandWithAnExample) {
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const CliRun run = runInProcess({option});
        EXPECT_EQ(run.code, kExitOk);
        EXPECT_EQ(run.err, "");
        for (const Command& command : commandTable()) {
            // The line feeds on both sides demand that the synopsis has a line to itself, indented
            // by two blanks.
            EXPECT_NE(run.out.find("\n  " + std::string(command.synopsis) + "\n"),
                      std::string::npos)
                << command.name;
            EXPECT_NE(run.out.find("Example: " + std::string(command.example)), std::string::npos)
                << command.name;
        }
        for (const char* name : {"--routes FILE", "--settings FILE", "--K1 N", "--skor N"}) {
            EXPECT_NE(run.out.find(name), std::string::npos) << name;
        }
    }
}

TEST_F(Cli, VersionPrintsTheProgramsVersionWhateverFollows) {
    const std::string expected = "korvane-cli " + std::string(kKorvaneVersion) + "\n";
    // The first list names its type because the element type is deduced from it; the bare braces
    // after it are then converted to that type. In the last case an option with a value comes
    // before --version and changes nothing.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"}, {"-V"}, {"--routes", "none.tx2", "--version"}}) {
        SCOPED_TRACE(args.back());
        const CliRun run = runInProcess(args);
        EXPECT_EQ(run.code, kExitOk);
        EXPECT_EQ(run.out, expected);
        EXPECT_EQ(run.err, "");
    }
}

}  // namespace
