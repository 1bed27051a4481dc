/*
 * Checks the check command on route files built word by word, so that each kind of damage can be
 * placed exactly. The fixture writes the bytes to a temporary file and runs the command line on it
 * in this process. Findings about the routes or the map go to standard output, one JSON line each,
 * followed by a summary line. A file that cannot be read at all, or a wrong command line, gives
 * one line on standard error and nothing on standard output.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QColor>
#include <QImage>
#include <QString>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "tests/cli/cli_support.h"
#include "tests/routes/route_bytes.h"

using namespace korvane::cli;
using namespace korvane::routes;

namespace {

// A route of two points, (1,1) to (2,2): sound in itself.
std::string sound(int number, int kind = 0) {
    // The words are number, kind, point count, then x and y of each point: 7 words, 14 bytes. The
    // sizes expected in the cases below are built from this.
    return words({number, kind, 2, 1, 1, 2, 2});
}

// A record number of 0 ends the table. It adds one word, 2 bytes, to the file.
const std::string kEnd = words({0});

class Check : public testing::Test {
protected:
    TempConfig m_config;

    // Each call overwrites the same Bus.tx2, so one test can check several files in turn. The
    // extra arguments land after the word check, where --map belongs.
    CliRun check(const std::string& bytes, std::vector<std::string> args = {}) {
        const std::string file = m_config.file("Bus.tx2").string();
        m_config.write(file, bytes);
        args.insert(args.begin(), {"--routes", file, "check"});
        return runInProcess(args);
    }

    // A 100 x 80 map, 8 bits a pixel, as the program reads them.
    std::string writeMap() {
        QImage map(100, 80, QImage::Format_Indexed8);
        // Pixels of an indexed image are places in this colour table, so the fill with 0 below
        // needs entry 0 to exist.
        map.setColorTable({qRgb(230, 230, 210)});
        map.fill(0);
        const std::string file = m_config.file("ff1.dat").string();
        EXPECT_TRUE(map.save(QString::fromStdString(file), "BMP"));
        return file;
    }
};

TEST_F(Check, EachProblemIsOneLineThenTheSummary) {
    std::string full;
    for (int i = 0; i < kMaxRoutes; ++i) {
        // The numbers run from 1 to 400 and then once more, so each is used exactly twice. That
        // fills all 800 slots without a number out of range or on more than two records.
        full += sound(1 + i % 400);
    }
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> findings;  // the lines before the summary
        // Only a piece of the summary line, searched for anywhere in the output, so a case can
        // leave out members it does not care about.
        std::string summary;                // its members after routeCount
    };
    // Sizes follow from 2 bytes a word. In the case of number 401, 7 words of the sound record and
    // the bad number make 8 words read, 16 bytes, which leaves 14 of the 30. The full table is 800
    // * 14 + 2 = 11202 bytes. Kind 1 is reported only when the next record has the same number, so
    // of the three such records just the first is named. A half word at the end counts in
    // fileBytes but not in wordsRead.
    const Case cases[] = {
        {"a sound file", sound(27) + kEnd, {}, R"("fileBytes":16,"wordsRead":8,"findings":0)"},
        {"the end of the file ends the table too",
         sound(27),
         {},
         R"("fileBytes":14,"wordsRead":7,"findings":0)"},
        {"a full table and its end mark", full + kEnd, {}, R"("fileBytes":11202,)"},
        {"fewer than 2 points",
         words({5, 0, 1, 3, 3, 7, 0, 0}) + kEnd,
         {R"({"record":0,"number":5,"problem":"too-few-points","pointCount":1})",
          R"({"record":1,"number":7,"problem":"too-few-points","pointCount":0})"},
         R"("fileBytes":18,)"},
        {"a zero-length segment",
         words({5, 0, 4, 1, 1, 1, 1, 4, 4, 4, 4}) + kEnd,
         {R"({"record":0,"number":5,"problem":"repeated-point","point":0,"x":1,"y":1})",
          R"({"record":0,"number":5,"problem":"repeated-point","point":2,"x":4,"y":4})"},
         R"("fileBytes":24,)"},
        {"a kind other than 0 or 1",
         sound(5, 2) + sound(6, 65535) + kEnd,
         {R"({"record":0,"number":5,"problem":"unknown-kind","kind":2})",
          R"({"record":1,"number":6,"problem":"unknown-kind","kind":65535})"},
         R"("fileBytes":30,)"},
        {"kind 1 before its own number",
         sound(5, 1) + sound(5, 1) + sound(9, 1) + kEnd,
         {R"({"record":0,"number":5,"problem":"unrepairable-reverse","followingNumber":5})"},
         R"("fileBytes":44,)"},
        {"a number on three records",
         sound(5) + sound(6) + sound(5) + sound(5) + kEnd,
         {R"({"record":3,"number":5,"problem":"number-used-more-than-twice","records":[0,2,3]})"},
         R"("fileBytes":58,)"},
        {"a number above 400 ends the table",
         sound(5) + sound(401) + kEnd,
         {R"({"record":1,"number":401,"problem":"number-out-of-range"})",
          R"({"record":1,"number":401,"problem":"padded","wordsRead":8,"fileBytes":30,)"
          R"("bytesLeft":14})"},
         R"("fileBytes":30,"wordsRead":8,"findings":2)"},
        {"the end of the file inside a record",
         sound(5) + words({9, 0, 3, 1, 1}),
         {R"({"record":1,"number":9,"problem":"cut-short","wordsRead":12,"fileBytes":24})"},
         R"("fileBytes":24,"wordsRead":12,"findings":1)"},
        {"half a word inside a record is cut short, not padded",
         sound(5) + words({9, 0, 3, 1}) + "\x01",
         {R"({"record":1,"number":9,"problem":"cut-short","wordsRead":11,"fileBytes":23})"},
         R"("fileBytes":23,)"},
        {"bytes after the end mark",
         sound(5) + kEnd + words({7, 7}),
         {R"({"record":1,"number":0,"problem":"padded","wordsRead":8,"fileBytes":20,)"
          R"("bytesLeft":4})"},
         R"("fileBytes":20,)"},
        {"a lone byte at the end",
         sound(5) + "\x07",
         {R"({"record":1,"number":65535,"problem":"padded","wordsRead":7,"fileBytes":15,)"
          R"("bytesLeft":1})"},
         R"("fileBytes":15,)"},
        {"a word after the 800th route",
         full + words({5}),
         {R"({"record":800,"number":0,"problem":"padded","wordsRead":5600,"fileBytes":11202,)"
          R"("bytesLeft":2})"},
         R"("fileBytes":11202,"wordsRead":5600,"findings":1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = check(c.bytes);
        std::string expected;
        for (const std::string& finding : c.findings) {
            expected += finding + "\n";
        }
        // The findings must open the output, in this order and to the byte.
        EXPECT_EQ(run.out.substr(0, expected.size()), expected);
        // One line more than the findings, the summary, so an unexpected finding fails here even
        // when the expected ones are all present.
        EXPECT_EQ(lineCount(run.out), static_cast<int>(c.findings.size()) + 1) << run.out;
        EXPECT_NE(run.out.find(c.summary), std::string::npos) << run.out;
        // A single finding is enough to make the exit code a failure, though the check itself ran
        // to its end.
        EXPECT_EQ(run.code, c.findings.empty() ? kExitOk : kExitFailed);
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(Check, MapFindsPointsOutsideItAndAMapItRefuses) {
    // Point 0 lies on the last pixel and must pass. Points 1 and 2 each leave the map along one
    // axis only, so both bounds are tried separately.
    const std::string map = writeMap();
    // (99,79) is the map's last pixel; x 100 and y 80 lie outside.
    const std::string bytes = words({5, 0, 3, 99, 79, 100, 5, 5, 80}) + kEnd;
    const CliRun run = check(bytes, {"--map", map});
    EXPECT_EQ(run.code, kExitFailed);
    EXPECT_EQ(run.out,
              R"({"record":0,"number":5,"problem":"point-outside-map","point":1,"x":100,"y":5,)"
              R"("width":100,"height":80})"
              "\n"
              R"({"record":0,"number":5,"problem":"point-outside-map","point":2,"x":5,"y":80,)"
              R"("width":100,"height":80})"
              "\n"
              R"({"routeCount":1,"fileBytes":20,"wordsRead":10,"findings":2})"
              "\n");
    // The same map with points inside it gives no finding, so the failure above came from the
    // points and not from the map.
    EXPECT_EQ(check(sound(5) + kEnd, {"--map", map}).code, kExitOk);

    const std::string junk = m_config.file("junk.dat").string();
    m_config.write(junk, "not a bitmap");
    const CliRun refused = check(sound(5) + kEnd, {"--map", junk});
    EXPECT_EQ(refused.code, kExitFailed);
    // A search from position 0 that must match at 0 tests how the output begins. The text of the
    // reason is left open.
    EXPECT_EQ(
        refused.out.rfind(R"({"map":")" + junk + R"(","problem":"map-refused","reason":")", 0), 0u)
        << refused.out;
    // The refusal and the summary: a map that cannot be used does not stop the check of the
    // routes.
    EXPECT_EQ(lineCount(refused.out), 2);
}

TEST_F(Check, ErrorsGoToStandardError) {
    struct Case {
        const char* name;
        std::vector<std::string> args;  // the whole command line
        int code;
        std::string message;
    };
    const std::string folder = m_config.dir().string();
    // Nothing ever writes to this pipe, so a plain open for reading would block and the test would
    // hang. The case passes only if the file's type is looked at before it is opened.
    ASSERT_EQ(::mkfifo((folder + "/pipe.tx2").c_str(), 0600), 0);
    // The first four fail on the file and give kExitFailed. The last two fail on the arguments,
    // name no route file and give kExitBadUsage.
    const Case cases[] = {
        {"no route file",
         {"--routes", folder + "/none.tx2", "check"},
         kExitFailed,
         "check: " + folder + "/none.tx2: there is no such file"},
        {"a folder",
         {"--routes", folder, "check"},
         kExitFailed,
         "check: " + folder + ": it is a folder, not a regular file"},
        {"a FIFO",
         {"--routes", folder + "/pipe.tx2", "check"},
         kExitFailed,
         "check: " + folder + "/pipe.tx2: it is a FIFO, not a regular file"},
        {"a device",
         {"--routes", "/dev/zero", "check"},
         kExitFailed,
         "check: /dev/zero: it is a device, not a regular file"},
        {"a word", {"check", "now"}, kExitBadUsage, "check: takes only --map"},
        {"--map without its file", {"check", "--map"}, kExitBadUsage, "check: takes only --map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = runInProcess(c.args);
        EXPECT_EQ(run.code, c.code);
        // Standard output stays empty, without even a summary, so a reader of the JSON lines never
        // meets half a report.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

}  // namespace
