// korvane-cli gtfs: its arguments, its messages and what it leaves on the disk.
#include <gtest/gtest.h>
#include <QImage>
#include <QProcess>

#include <functional>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "tests/cli/cli_support.h"
#include "tests/import/gtfs_fixture.h"

using namespace korvane::cli;

namespace {

// The error_code overloads report trouble through error instead of throwing. A folder that cannot
// be examined makes exists() return false and so counts as missing.
bool isEmptyOrMissing(const std::filesystem::path& folder) {
    std::error_code error;
    return !std::filesystem::exists(folder, error) || std::filesystem::is_empty(folder, error);
}

TEST(GtfsCli, WritesTheCityFilesAndSaysWhatItDid) {
    TempConfig config;
    FeedFixture::twoRoutes().writeFolder(config.file("feed"));
    const std::string out = config.file("city").string();
    // The real program, so that standard error is what a shell sees.
    QProcess program;
    program.setProgram(QStringLiteral(KORVANE_CLI));
    program.setArguments({QStringLiteral("gtfs"),
                          QString::fromStdString(config.file("feed").string()),
                          QString::fromStdString(out), QStringLiteral("--attribution"),
                          QString::fromUtf8("© OpenStreetMap contributors")});
    program.start();
    // -1 waits without a time limit. The wait fails when the program could not be started, and the
    // exit code and streams read below would then tell nothing, hence the ASSERT.
    ASSERT_TRUE(program.waitForFinished(-1));
    const std::string err = program.readAllStandardError().toStdString();
    const std::string summary = program.readAllStandardOutput().toStdString();
    EXPECT_EQ(program.exitCode(), kExitOk) << err;
    // Two routes, each run in both directions, make the four records: 2 x 2 = 4.
    EXPECT_NE(err.find("korvane-cli: gtfs: records 4 of 4\n"), std::string::npos) << err;
    // Qt prints a warning that names this variable when it is not set. Such a line must not turn
    // up among the program's own messages.
    EXPECT_EQ(err.find("XDG_RUNTIME_DIR"), std::string::npos) << err;
    EXPECT_NE(err.find("korvane-cli: gtfs: drawing the map"), std::string::npos) << err;
    EXPECT_NE(summary.find("Imported 2 routes into " + out), std::string::npos) << summary;
    EXPECT_NE(summary.find("records:    4 (2 routes both ways, 0 one way"), std::string::npos)
        << summary;
    EXPECT_NE(summary.find("numbers:    2 from route_short_name, 0 assigned"), std::string::npos);
    EXPECT_NE(summary.find("15.00 m per pixel"), std::string::npos);
    EXPECT_NE(summary.find("deviation:  largest"), std::string::npos);
    for (const char* name : {"Bus.tx2", "ff1.dat", "ff1.wld", "ff1.prj", "routes-mapping.csv",
                             "places.csv", "city.ini", "skipped.csv"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(out) / name)) << name;
    }
    // Nothing else is left in the folder: no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out),
                            std::filesystem::directory_iterator()),
              8);

    // The route database and the map are the program's own: korvane-cli reads them back.
    const CliRun table = runInProcess({"--routes", out + "/Bus.tx2", "table"});
    // rfind with position 0 can match at the very start only, so a result of 0 means that the
    // output begins with this text.
    EXPECT_EQ(table.out.rfind("{\"routeCount\":4,", 0), 0u) << table.out;
    const CliRun map = runInProcess({"map", out + "/ff1.dat"});
    EXPECT_EQ(map.code, kExitOk) << map.err;
}

// The feed folder is not written here, so a run that went on to read it would fail with another
// message. Each case has to stop at its arguments.
TEST(GtfsCli, BadArgumentsAreUsageErrors) {
    TempConfig config;
    const std::string feed = config.file("feed").string();
    const std::string out = config.file("out").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    };
    // The scales fail one range check in different ways: 0 is below 0.001, 1e-300 is above zero
    // yet still too small, and "ten" does not parse. A --routes value of "," is present but splits
    // into no ids, unlike --routes with nothing after it.
    const Case cases[] = {
        {"no output folder", {"gtfs", feed}, "gtfs: missing argument; see korvane-cli --help"},
        {"three folders", {"gtfs", feed, out, "x"}, "gtfs: surplus argument"},
        {"unknown option", {"gtfs", feed, out, "--colour", "red"}, "unknown option '--colour'"},
        {"an option without its value", {"gtfs", feed, out, "--routes"}, "--routes needs a value"},
        {"an option twice",
         {"gtfs", feed, out, "--routes", "a", "--routes", "b"},
         "--routes is given twice"},
        {"a map without world file",
         {"gtfs", feed, out, "--map", "m.bmp", "--crs", "EPSG:3857"},
         "--map, --world and --crs go together"},
        {"a scale for a given map",
         {"gtfs", feed, out, "--map", "m", "--world", "w", "--crs", "c", "--metres-per-pixel", "5"},
         "--metres-per-pixel is for the drawn map"},
        {"a scale of zero",
         {"gtfs", feed, out, "--metres-per-pixel", "0"},
         "--metres-per-pixel must be a number from 0.001 to 10000, not '0'"},
        {"a scale too fine for any map",
         {"gtfs", feed, out, "--metres-per-pixel", "1e-300"},
         "--metres-per-pixel must be a number from 0.001 to 10000, not '1e-300'"},
        {"a scale that is no number",
         {"gtfs", feed, out, "--metres-per-pixel", "ten"},
         "--metres-per-pixel must be a number from 0.001 to 10000, not 'ten'"},
        {"an empty route list",
         {"gtfs", feed, out, "--routes", ","},
         "--routes needs at least one route_id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = runInProcess(c.args);
        EXPECT_EQ(run.code, kExitBadUsage);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The message may sit anywhere in the text, so the line count shows that nothing is added
        // to it, such as a help text.
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_TRUE(isEmptyOrMissing(out));
    }
}

TEST(GtfsCli, BadInputNamesTheFileAndLineAndWritesNothing) {
    struct Case {
        const char* name;
        // Runs on the tables in memory, before they are written to the folder. A std::function is
        // needed because some of the lambdas capture replaceIn.
        std::function<void(FeedFixture&)> change;
        std::vector<std::string> extra;  // further arguments
        std::string message;
    };
    // Replaces the first occurrence only, which decides the line the expected message names. The
    // text has to contain from: otherwise find gives npos and replace throws std::out_of_range, so
    // a changed fixture cannot go unnoticed.
    auto replaceIn = [](std::string& text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
    };
    const Case cases[] = {
        {"no routes.txt",
         [](FeedFixture& f) { f.tables.erase("routes.txt"); },
         {},
         "the feed has no routes.txt"},
        {"no trips.txt",
         [](FeedFixture& f) { f.tables.erase("trips.txt"); },
         {},
         "the feed has no trips.txt"},
        {"a row with a field too many",
         [](FeedFixture& f) { f.tables["trips.txt"] += "R7,daily,t9,0,S7E,extra\n"; },
         {},
         "trips.txt:6: 6 fields where the header has 5"},
        {"a latitude that is no number",
         [&](FeedFixture& f) { replaceIn(f.tables["shapes.txt"], "5.6000000", "5.6x"); },
         {},
         "shapes.txt:2: latitude '5.6x' is not a number"},
        {"a latitude out of range",
         [&](FeedFixture& f) { replaceIn(f.tables["stops.txt"], "5.6000000", "95.6"); },
         {},
         "stops.txt:2: latitude 95.6 is outside -90 to 90"},
        {"a longitude that is no number",
         [&](FeedFixture& f) { replaceIn(f.tables["stops.txt"], "-0.2000000", "west"); },
         {},
         "stops.txt:2: longitude 'west' is not a number"},
        {"a direction other than 0 and 1",
         [&](FeedFixture& f) { replaceIn(f.tables["trips.txt"], "t7b,1", "t7b,2"); },
         {},
         "trips.txt:3: direction_id '2' is neither 0 nor 1"},
        {"no route with geometry",
         [](FeedFixture& f) {
             // Both tables have to go, since stops with a position can give a route its geometry
             // when the shapes are missing. The feed still loads without them, and the run fails
             // because no route is left to import.
             f.tables.erase("shapes.txt");
             f.tables.erase("stops.txt");
         },
         {},
         "korvane-cli: gtfs: left out route R7 (7): no geometry (no shape and fewer than two "
         "stops with a position)\n"},
        {"an unknown route in --routes",
         [](FeedFixture&) {},
         {"--routes", "R7,R8"},
         "--routes: routes.txt has no route_id R8"},
        {"an unknown reference system",
         [](FeedFixture&) {},
         {"--map", "MAP", "--world", "WORLD", "--crs", "EPSG:999999"},
         "--crs: unknown coordinate reference system 'EPSG:999999'"},
        {"a world file of five numbers",
         [](FeedFixture&) {},
         {"--map", "MAP", "--world", "SHORT", "--crs", "EPSG:3857"},
         "short.wld:5: a world file holds six numbers, this one has 5"},
        {"a world file with a word",
         [](FeedFixture&) {},
         {"--map", "MAP", "--world", "WORDY", "--crs", "EPSG:3857"},
         "wordy.wld:2: 'zero' is not a number"},
        {"a map that is no bitmap",
         [](FeedFixture&) {},
         {"--map", "WORLD", "--world", "WORLD", "--crs", "EPSG:3857"},
         "not a bitmap file"},
        // A file that cannot be read says why.
        {"a map that is not there",
         [](FeedFixture&) {},
         {"--map", "MISSING", "--world", "WORLD", "--crs", "EPSG:3857"},
         "missing.bmp: cannot read the file (there is no such file)"},
        {"a world file that is a folder",
         [](FeedFixture&) {},
         {"--map", "MAP", "--world", "FOLDER", "--crs", "EPSG:3857"},
         "city: cannot read the file (it is a folder, not a regular file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempConfig config;
        FeedFixture feed = FeedFixture::twoRoutes();
        c.change(feed);
        feed.writeFolder(config.file("feed"));
        QImage map(400, 300, QImage::Format_Indexed8);
        map.setColorCount(256);
        map.fill(0);
        map.save(QString::fromStdString(config.file("map.bmp").string()), "BMP");
        // A world file holds the pixel width, two rotation terms, the pixel height, negative
        // because rows run downwards, and the position of the top left pixel's centre. In
        // EPSG:3857 the feed's first stop, at 5.6 and -0.2 degrees, is near x -22264 and y 624384.
        // That is about column 74 and row 62 of this map of 400 by 300 pixels.
        config.write(config.file("good.wld"), "10\n0\n0\n-10\n-23000\n625000\n");
        config.write(config.file("short.wld"), "10\n0\n0\n-10\n-23000\n");
        config.write(config.file("long.wld"), "10\n0\n0\n-10\n-23000\n625000\n1\n");
        config.write(config.file("wordy.wld"), "10\nzero\n0\n-10\n-23000\n625000\n");
        // An output folder with an older import in it, which must stay as it was.
        const std::filesystem::path out = config.file("city");
        config.write(out / "Bus.tx2", "old");
        std::vector<std::string> args = {"gtfs", config.file("feed").string(), out.string()};
        // Taken by copy because it is overwritten below. Only a whole argument is matched, so
        // --map and EPSG:3857 go through unchanged. FOLDER becomes the output folder itself, which
        // exists since Bus.tx2 was written into it.
        for (std::string arg : c.extra) {
            arg = arg == "MAP"       ? config.file("map.bmp").string()
                  : arg == "WORLD"   ? config.file("good.wld").string()
                  : arg == "SHORT"   ? config.file("short.wld").string()
                  : arg == "WORDY"   ? config.file("wordy.wld").string()
                  : arg == "LONG"    ? config.file("long.wld").string()
                  : arg == "MISSING" ? config.file("missing.bmp").string()
                  : arg == "FOLDER"  ? out.string()
                                     : arg;
            args.push_back(arg);
        }
        const CliRun run = runInProcess(args);
        // An unknown route_id or reference system ends here too and not as a usage error, although
        // it came in as an argument.
        EXPECT_EQ(run.code, kExitFailed);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("korvane-cli: gtfs: nothing written\n"), std::string::npos);
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
        EXPECT_EQ(config.read(out / "Bus.tx2"), "old");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

}  // namespace

namespace {

TEST(GtfsCli, WhatIsLeftOutIsSaidWithTheFilesTextEscaped) {
    // A retired route whose id would turn a terminal red and a stop 300 km out.
    TempConfig config;
    FeedFixture feed = FeedFixture::twoRoutes();
    feed.addRoute("R\x1b[31m9", "9", "Retired");
    // The literal is split because \x takes every hex digit that follows: "\x07Away" would be read
    // as \x07A, the letter z, and then "way".
    feed.addStop("F",
                 "Far\x07"
                 "Away",
                 300000, 0);
    feed.addTrip("R7", "t7f", 0, "S7E", {"A", "X", "B", "F"});
    feed.writeFolder(config.file("feed"));
    const std::filesystem::path out = config.file("city");
    const CliRun run = runInProcess({"gtfs", config.file("feed").string(), out.string()});
    // Leaving out a route is no failure as long as another one is there to be imported.
    EXPECT_EQ(run.code, kExitOk) << run.err;
    EXPECT_NE(run.err.find("korvane-cli: gtfs: left out route R\\x1b[31m9 (9): no trips\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("korvane-cli: gtfs: stop F (Far\\x07Away) at "), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find_first_of("\x1b\x07"), std::string::npos);
    // Only routes are counted. The far stop adds nothing here and has no row in skipped.csv.
    EXPECT_NE(run.out.find("  left out:   1 routes (see skipped.csv)\n"), std::string::npos)
        << run.out;
    // skipped.csv keeps the id as the feed has it: it is data, not a message.
    EXPECT_EQ(config.read(out / "skipped.csv"),
              "route_id,route_short_name,reason\nR\x1b[31m9,9,no trips\n");
}

}  // namespace

namespace {

TEST(GtfsCli, TheCityFolderIsReplacedAllOrNone) {
    TempConfig config;
    FeedFixture::twoRoutes().writeFolder(config.file("feed"));
    const std::filesystem::path out = config.file("city");
    const std::vector<std::string> args = {"gtfs", config.file("feed").string(), out.string()};

    // An earlier import, with a folder where ff1.wld would go and the leftover of a killed
    // import of the kind earlier versions left: nothing is replaced, and the message says why.
    config.write(out / "Bus.tx2", "old routes");
    config.write(out / "ff1.dat", "old map");
    // A regular file cannot take the place of a folder, so this one output is blocked while
    // nothing hinders the others.
    std::filesystem::create_directories(out / "ff1.wld");
    config.write(out / ".ff1.dat.a1b2c3", std::string(1000, 'x'));
    const CliRun blocked = runInProcess(args);
    EXPECT_EQ(blocked.code, kExitFailed);
    EXPECT_NE(blocked.err.find("ff1.wld"), std::string::npos) << blocked.err;
    EXPECT_EQ(config.read(out / "Bus.tx2"), "old routes");
    EXPECT_EQ(config.read(out / "ff1.dat"), "old map");
    // This file had no older version. All or none also means that a file new to the folder must
    // not appear.
    EXPECT_FALSE(std::filesystem::exists(out / "ff1.prj"));

    // With the folder gone the import goes through; the leftover is gone too, and a Bus.tx2 that
    // is a link to a shared database stays a link, the database it names replaced.
    std::filesystem::remove(out / "ff1.wld");
    const std::filesystem::path shared = config.file("shared/Bus.tx2");
    config.write(shared, "shared routes");
    std::filesystem::remove(out / "Bus.tx2");
    std::filesystem::create_symlink(shared, out / "Bus.tx2");
    const CliRun run = runInProcess(args);
    EXPECT_EQ(run.code, kExitOk) << run.err;
    // is_symlink looks at the entry itself and does not follow it, so this would fail if a regular
    // file had been put over the link.
    EXPECT_TRUE(std::filesystem::is_symlink(out / "Bus.tx2"));
    // The length 2 is given because the second byte is zero, and a literal without a length would
    // end there. The old text began with "sh", so these bytes show that the database was replaced
    // through the link.
    EXPECT_EQ(config.read(shared).substr(0, 2), std::string("\x07\0", 2));
    EXPECT_FALSE(std::filesystem::exists(out / ".ff1.dat.a1b2c3"));
    // Looks at each name left, so it also covers temporary files of this run, whatever their
    // ending.
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
}

}  // namespace
