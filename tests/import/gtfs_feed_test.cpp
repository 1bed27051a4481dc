// Reading a feed: one budget for all its tables, archives that are damaged or lie about their
// entries, folders with other things than files in a table's place, and what messages show.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "import/gtfs_feed.h"
#include "tests/import/gtfs_fixture.h"
#include "tests/support/temp_folder.h"

using namespace korvane::files;
using namespace korvane::gtfs;

namespace {

// The order in which the tables are read.
const char* const kReadOrder[] = {"feed_info.txt", "agency.txt", "routes.txt",    "shapes.txt",
                                  "trips.txt",     "stops.txt",  "stop_times.txt"};

struct Entry {
    std::string name;
    std::string text;
    bool stored = false;  // deflated otherwise
};

// The text is copied, so the entries do not depend on the fixture afterwards. inner is put
// straight before the table's name and must bring its own slash, as "gtfs/" does.
std::vector<Entry> entriesOf(const FeedFixture& feed, const std::string& inner = "",
                             bool stored = false) {
    std::vector<Entry> entries;
    for (const auto& [name, text] : feed.tables) {
        entries.push_back({inner + name, text, stored});
    }
    return entries;
}

void writeZip(const std::filesystem::path& file, const std::vector<Entry>& entries) {
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const Entry& entry : entries) {
        // The last 0 means that libzip does not take over the buffer and will not free it. The
        // text is read only in zip_close, so entries must stay alive until then.
        zip_source_t* source = zip_source_buffer(archive, entry.text.data(), entry.text.size(), 0);
        ASSERT_NE(source, nullptr);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, 0);
        ASSERT_GE(index, 0) << zip_strerror(archive);
        ASSERT_EQ(zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                           entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0),
                  0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Makes the archive's central directory claim another uncompressed size for the entry.
void claimSize(const std::filesystem::path& file, const std::string& name, uint32_t size) {
    // A central directory record starts with PK 01 02 and has, counted from there, the
    // uncompressed size at 24, the length of the name at 28 and the name at 46. The entry's local
    // header is left alone, so the archive then contradicts itself.
    std::string zip = bytesOf(file);
    bool found = false;
    for (size_t at = zip.find("PK\x01\x02"); at != std::string::npos;
         at = zip.find("PK\x01\x02", at + 4)) {
        // char may be signed, and a byte from 0x80 up would then turn negative and spoil the
        // number built from two bytes.
        const auto byte = [&zip](size_t i) { return static_cast<uint8_t>(zip[i]); };
        // The low byte comes first, and << binds tighter than |: the name "gtfs/stops.txt" gives
        // 14 | (0 << 8), which is 14.
        const size_t nameLength = byte(at + 28) | byte(at + 29) << 8;
        if (zip.compare(at + 46, nameLength, name) == 0) {
            for (int i = 0; i < 4; ++i) {
                // Lowest byte first: 2 GiB, 0x80000000, is written as 00 00 00 80, and 10 as 0A 00
                // 00 00.
                zip[at + 24 + static_cast<size_t>(i)] = static_cast<char>(size >> (8 * i));
            }
            found = true;
        }
    }
    ASSERT_TRUE(found) << name;
    writeBytes(file, zip);
}

// Changes a byte of a stored entry's data, which its CRC then no longer matches.
void damage(const std::filesystem::path& file, const std::string& text) {
    // The entry must be stored, not deflated, for its text to be found in the archive's bytes.
    std::string zip = bytesOf(file);
    const size_t at = zip.find(text);
    ASSERT_NE(at, std::string::npos);
    // Flips the case of an ASCII letter: "Cross Roads" becomes "cross Roads". The length stays the
    // same and the row is still well formed, so it is the CRC that has to tell.
    zip[at] ^= 0x20;
    writeBytes(file, zip);
}

// Rows of stop_times.txt of a trip no trips.txt lists, about the given size of them.
std::string callsElsewhere(size_t bytes) {
    std::string text;
    while (text.size() < bytes) {
        // A row is 32 bytes, so 4 << 20 bytes are exactly 131072 rows. For a size that is no
        // multiple of 32 the text runs over by less than a row.
        text += "elsewhere,08:00:00,08:00:00,A,1\n";
    }
    return text;
}

TEST(GtfsFeed, OneBudgetCoversAllTheTablesTogether) {
    const FeedFixture feed = FeedFixture::twoRoutes();
    uint64_t total = 0;
    // With the largest table's size as the budget, each table fits alone. A reader that began a
    // new budget for each table would accept the feed, and the last case below would fail.
    uint64_t largest = 0;
    for (const auto& [name, text] : feed.tables) {
        total += text.size();
        largest = std::max<uint64_t>(largest, text.size());
    }
    // With a budget each table fits on its own, the table where the sum passes it.
    const char* passing = nullptr;
    // Follows the reading order and takes the first table at which the running sum exceeds the
    // largest size. With sizes 30, 50 and 40 and so a budget of 50, the sums are 30, 80 and 120,
    // and the second table passes it.
    uint64_t sum = 0;
    for (const char* name : kReadOrder) {
        sum += feed.tables.at(name).size();
        if (passing == nullptr && sum > largest) {
            passing = name;
        }
    }
    ASSERT_NE(passing, nullptr);
    struct Case {
        uint64_t maxBytes;
        const char* passing;  // null: the feed is read
    };
    // The budget is inclusive: exactly total is enough, one byte less is not, and then the last
    // table read, stop_times.txt, is the one named.
    const Case cases[] = {
        {total, nullptr},
        {total - 1, "stop_times.txt"},
        {largest, passing},
    };
    TempFolder folder;
    const std::filesystem::path zip = folder.file("feed.zip");
    feed.writeFolder(folder.file("feed"));
    writeZip(zip, entriesOf(feed));
    for (const std::filesystem::path& path : {folder.file("feed"), zip}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(path.filename().string() + " within " + std::to_string(c.maxBytes));
            const Result<GtfsFeed> parse = loadGtfsFeed(path, FeedLimits{c.maxBytes});
            if (c.passing == nullptr) {
                ASSERT_TRUE(parse.ok()) << parse.reason();
                EXPECT_EQ(parse->trips.size(), 4u);
                continue;
            }
            EXPECT_EQ(parse.reason(), path.string() + ": the feed's tables are larger than " +
                                          std::to_string(c.maxBytes) + " bytes together (" +
                                          c.passing + " passed it); nothing read beyond");
        }
    }
}

TEST(GtfsFeed, AHostileOrDamagedArchiveIsRefusedNamingTheEntry) {
    const FeedFixture plain = FeedFixture::twoRoutes();
    const uint64_t stopsSize = plain.tables.at("stops.txt").size();
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        void (*change)(const std::filesystem::path&);
        uint64_t maxBytes;
        std::string message;  // after "feed.zip: "; for a table's own line, the whole message
    };
    FeedFixture commas = plain;
    // 8 << 20 commas with no line end are one header line of 8388609 columns. The table has to be
    // refused for its columns, not for its size, which the default budget admits.
    commas.tables["routes.txt"] = std::string(8 << 20, ',');
    FeedFixture rows = plain;
    rows.tables["stop_times.txt"] += callsElsewhere(4 << 20);
    // In the two cases that claim 2 GiB the budget is 64 KiB, yet the expected message speaks of
    // damage and not of the budget: the directory's claim alone must not count as bytes read. For
    // the deflated entry the message gives the true length beside the claimed one, 1U << 31 =
    // 2147483648.
    const Case cases[] = {
        {"a header of millions of commas, deflated to a few kilobytes", entriesOf(commas), nullptr,
         FeedLimits{}.maxBytes, "routes.txt:1: a header of more than 1000 columns"},
        {"megabytes of rows, deflated to kilobytes, past the budget", entriesOf(rows), nullptr,
         1 << 20,
         "the feed's tables are larger than 1 MiB together (stop_times.txt passed it); nothing "
         "read beyond"},
        {"a CRC that does not match", entriesOf(plain, "", true),
         [](const std::filesystem::path& zip) { damage(zip, "Cross Roads"); },
         FeedLimits{}.maxBytes, "stops.txt in the archive: damaged archive (CRC error)"},
        {"a directory that claims 2 GiB for a deflated entry, with a budget of 64 KiB",
         entriesOf(plain),
         [](const std::filesystem::path& zip) { claimSize(zip, "stops.txt", 1U << 31); }, 64 << 10,
         "stops.txt in the archive: damaged archive (it holds " + std::to_string(stopsSize) +
             " bytes, the archive's directory says 2147483648)"},
        {"a directory that claims 2 GiB for a stored entry", entriesOf(plain, "", true),
         [](const std::filesystem::path& zip) { claimSize(zip, "stops.txt", 1U << 31); }, 64 << 10,
         "stops.txt in the archive: damaged archive (Zip archive inconsistent)"},
        {"a directory that claims less than the entry holds", entriesOf(plain, "gtfs/"),
         [](const std::filesystem::path& zip) { claimSize(zip, "gtfs/stops.txt", 10); },
         FeedLimits{}.maxBytes,
         "gtfs/stops.txt in the archive: damaged archive (it holds " + std::to_string(stopsSize) +
             " bytes, the archive's directory says 10)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::filesystem::path zip = folder.file("feed.zip");
        writeZip(zip, c.entries);
        if (c.change != nullptr) {
            c.change(zip);
        }
        const Result<GtfsFeed> parse = loadGtfsFeed(zip, FeedLimits{c.maxBytes});
        // A message about a table's line, such as "routes.txt:1: ...", stands alone, while the
        // others begin with the archive's path. "stops.txt in the archive: ..." has no colon right
        // after .txt and so belongs to the others.
        const bool tableLine = c.message.find(".txt:") != std::string::npos;
        EXPECT_EQ(parse.reason(), tableLine ? c.message : zip.string() + ": " + c.message);
    }
}

TEST(GtfsFeed, AnArchiveTakesEachTableFromItsShallowestEntry) {
    const FeedFixture feed = FeedFixture::twoRoutes();
    std::vector<Entry> entries = entriesOf(feed, "gtfs/");
    // Lies at the same depth as gtfs/routes.txt, so depth alone does not choose between the two.
    // The one under gtfs/ is expected.
    entries.push_back({"__MACOSX/routes.txt", "\x00\x05\x16\x07", false});
    // One level deeper than the wanted table, with a header that names route_id. Were it taken,
    // the first route would not be R7.
    entries.push_back({"gtfs/2016/routes.txt", "route_id\nOLD\n", false});
    entries.push_back({"__MACOSX/gtfs/._stops.txt", "not a table", false});
    TempFolder folder;
    writeZip(folder.file("feed.zip"), entries);
    const Result<GtfsFeed> parse = loadGtfsFeed(folder.file("feed.zip"));
    ASSERT_TRUE(parse.ok()) << parse.reason();
    ASSERT_EQ(parse->routes.size(), 2u);
    EXPECT_EQ(parse->routes[0].id, "R7");
    EXPECT_EQ(parse->stops.size(), 5u);
}

TEST(GtfsFeed, AFolderTableThatIsNoRegularFileIsNamedNotLeftOut) {
    struct Case {
        const char* table;
        const char* what;  // the message after the file's path
        void (*make)(const std::filesystem::path&);
    };
    const Case cases[] = {
        {"shapes.txt", "not a regular file (a FIFO)",
         [](const std::filesystem::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"stop_times.txt", "not a regular file (a FIFO)",
         [](const std::filesystem::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"stop_times.txt", "not a regular file (a device)",
         [](const std::filesystem::path& file) {
             // A link will do, and making a device node would take special rights. Read like a
             // file, /dev/null would pass for an empty table.
             std::filesystem::create_symlink("/dev/null", file);
         }},
        {"stops.txt", "not a regular file (a folder)",
         [](const std::filesystem::path& file) { std::filesystem::create_directory(file); }},
        {"shapes.txt", "a symbolic link to nothing",
         [](const std::filesystem::path& file) {
             // exists() follows links and returns false for this one, so a plain check would take
             // the table for absent, which for shapes.txt is no error.
             std::filesystem::create_symlink(file.parent_path() / "gone.txt", file);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + ": " + c.what);
        TempFolder folder;
        FeedFixture feed = FeedFixture::twoRoutes();
        feed.tables.erase(c.table);
        feed.writeFolder(folder.file("feed"));
        const std::filesystem::path file = folder.file("feed") / c.table;
        c.make(file);
        // Were the FIFO opened to be read, this would wait for a writer for ever.
        const Result<GtfsFeed> parse = loadGtfsFeed(folder.file("feed"));
        EXPECT_EQ(parse.reason(), file.string() + ": " + c.what);
    }

    // A link to a file is the file.
    TempFolder folder;
    const FeedFixture feed = FeedFixture::twoRoutes();
    feed.writeFolder(folder.file("feed"));
    std::filesystem::rename(folder.file("feed/shapes.txt"), folder.file("shapes-2017.txt"));
    std::filesystem::create_symlink("../shapes-2017.txt", folder.file("feed/shapes.txt"));
    const Result<GtfsFeed> parse = loadGtfsFeed(folder.file("feed"));
    ASSERT_TRUE(parse.ok()) << parse.reason();
    EXPECT_EQ(parse->shapes.size(), 4u);
}

TEST(GtfsFeed, MessagesShowTheFeedsTextEscaped) {
    auto replaceIn = [](std::string& text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
    };
    struct Case {
        const char* name;
        std::function<void(FeedFixture&)> change;
        std::string message;
    };
    const Case cases[] = {
        {"a route_id used twice",
         [](FeedFixture& f) {
             f.addRoute("\x1b[2JR9", "9", "");
             f.addRoute("\x1b[2JR9", "9", "");
         },
         "routes.txt:5: route_id '\\x1b[2JR9' is used twice"},
        {"a direction",
         [&](FeedFixture& f) { replaceIn(f.tables["trips.txt"], "t7b,1", "t7b,\x1b]0;owned\x07"); },
         "trips.txt:3: direction_id '\\x1b]0;owned\\x07' is neither 0 nor 1"},
        {"a latitude",
         [&](FeedFixture& f) { replaceIn(f.tables["stops.txt"], "5.6000000", "5.6\x1b[8m"); },
         "stops.txt:2: latitude '5.6\\x1b[8m' is not a number"},
        {"a long stop_sequence, cut short before a UTF-8 character",
         [&](FeedFixture& f) {
             // The 39 sevens are followed by an e with an acute accent, the two bytes C3 A9. A cut
             // after 40 bytes would split it, so the shown text ends before it, with 39 sevens and
             // "...".
             replaceIn(f.tables["stop_times.txt"], "08:00:00,A,1",
                       "08:00:00,A," + std::string(39, '7') + "\xc3\xa9\\");
         },
         "stop_times.txt:2: stop_sequence '" + std::string(39, '7') +
             "...' is not a whole number of 0 or more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        FeedFixture feed = FeedFixture::twoRoutes();
        c.change(feed);
        feed.writeFolder(folder.file("feed"));
        EXPECT_EQ(loadGtfsFeed(folder.file("feed")).reason(), c.message);
    }

    // A path is escaped too. (libzip already shows an archive's entry names in a form without
    // control characters.)
    TempFolder folder;
    const std::filesystem::path feed = folder.file("feed\x1b]0;owned\x07");
    FeedFixture::twoRoutes().writeFolder(feed);
    std::filesystem::remove(feed / "shapes.txt");
    // The FIFO is there to provoke a message that holds the folder's path. The messages about a
    // table's line, as in the cases above, do not name the folder.
    ASSERT_EQ(::mkfifo((feed / "shapes.txt").c_str(), 0600), 0);
    EXPECT_EQ(
        loadGtfsFeed(feed).reason(),
        folder.path().string() + "/feed\\x1b]0;owned\\x07/shapes.txt: not a regular file (a FIFO)");
}

TEST(GtfsFeed, AMissingColumnIsNamedOnTheHeadersOwnLine) {
    struct Case {
        const char* table;
        std::string header;  // in place of the table's first line
        std::string message;
    };
    const Case cases[] = {
        {"trips.txt", "route_id,service_id,trip_headsign", "trips.txt:1: no column trip_id"},
        // Blank lines before the header push it down: the message names the line it is on.
        {"stops.txt", "\n\r\nstop_name,stop_lat,stop_lon", "stops.txt:3: no column stop_id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FeedFixture feed = FeedFixture::twoRoutes();
        std::string& text = feed.tables[c.table];
        text.replace(0, text.find('\n'), c.header);
        TempFolder folder;
        feed.writeFolder(folder.file("feed"));
        EXPECT_EQ(loadGtfsFeed(folder.file("feed")).reason(), c.message);
    }
}

TEST(GtfsFeed, ShapeDistTraveledFollowsThePointsAndCallsIntoTheirOrder) {
    FeedFixture feed = FeedFixture::twoRoutes();
    // The points of S7E are written in the order 20, 10, 30. Sorted by shape_pt_sequence they give
    // the latitudes 5.60, 5.61 and 5.62 and the distances 0, 150.5 and none: each distance has to
    // move with its point.
    feed.tables["shapes.txt"] =
        "shape_id,shape_pt_lat,shape_pt_lon,shape_pt_sequence,shape_dist_traveled\n"
        "S7E,5.61,-0.2,20,150.5\n"
        "S7E,5.60,-0.2,10,0\n"
        "S7E,5.62,-0.2,30,\n"
        "S7W,5.63,-0.2,1,7\n";
    // t7a is written as B, A, X with the sequence numbers 3, 1, 2. It has to come out as A, X, B
    // with the distances none, 1500.25 and 3000. Empty times are accepted.
    feed.tables["stop_times.txt"] =
        "trip_id,arrival_time,departure_time,stop_id,stop_sequence,shape_dist_traveled\n"
        "t7a,,,B,3,3000\n"
        "t7a,,,A,1,\n"
        "t7a,,,X,2,1500.25\n"
        "t7b,,,B,1,0\n";
    TempFolder folder;
    feed.writeFolder(folder.file("feed"));
    const Result<GtfsFeed> parse = loadGtfsFeed(folder.file("feed"));
    ASSERT_TRUE(parse.ok()) << parse.reason();
    const GtfsFeed& read = parse.value();
    ASSERT_EQ(read.shapeIds, (std::vector<std::string>{"S7E", "S7W"}));
    ASSERT_EQ(read.shapes[0].size(), 3u);
    EXPECT_EQ(read.shapes[0][0].lat, 5.60);
    EXPECT_EQ(read.shapes[0][1].lat, 5.61);
    ASSERT_EQ(read.shapeDistances.size(), 2u);
    ASSERT_EQ(read.shapeDistances[0].size(), 3u);
    EXPECT_EQ(read.shapeDistances[0][0], 0);
    EXPECT_EQ(read.shapeDistances[0][1], 150.5);
    // A blank in a column that exists is kept as NaN, so the list stays as long as the points. NaN
    // does not equal itself, hence std::isnan and not EXPECT_EQ.
    EXPECT_TRUE(std::isnan(read.shapeDistances[0][2]));
    EXPECT_EQ(read.shapeDistances[1], std::vector<double>{7});
    ASSERT_EQ(read.trips[0].stops, (std::vector<int>{0, 1, 2}));  // A, X, B
    ASSERT_EQ(read.trips[0].stopDistances.size(), 3u);
    EXPECT_TRUE(std::isnan(read.trips[0].stopDistances[0]));
    EXPECT_EQ(read.trips[0].stopDistances[1], 1500.25);
    EXPECT_EQ(read.trips[0].stopDistances[2], 3000);
    EXPECT_EQ(read.trips[1].stopDistances, std::vector<double>{0});
    EXPECT_TRUE(read.trips[2].stops.empty());
    EXPECT_TRUE(read.trips[2].stopDistances.empty());

    // Without the column, no distances.
    TempFolder plainFolder;
    FeedFixture::twoRoutes().writeFolder(plainFolder.file("feed"));
    const Result<GtfsFeed> plain = loadGtfsFeed(plainFolder.file("feed"));
    ASSERT_TRUE(plain.ok()) << plain.reason();
    // Even without the column there is one entry for each shape, so shapes and shapeDistances can
    // share an index. The entries are empty, unlike those of a column with blanks, which hold NaN.
    ASSERT_EQ(plain->shapeDistances.size(), plain->shapes.size());
    for (const std::vector<double>& distances : plain->shapeDistances) {
        EXPECT_TRUE(distances.empty());
    }
    for (const GtfsTrip& trip : plain->trips) {
        EXPECT_EQ(trip.stops.size(), 3u);
        EXPECT_TRUE(trip.stopDistances.empty());
    }

    // A distance that is no number names its line.
    struct Case {
        const char* table;
        const char* text;
        const char* message;
    };
    // The C library's number parsing accepts nan and turns 1e999 into infinity. Both have to be
    // refused here: a NaN let in would look like a distance left blank.
    const Case cases[] = {
        {"shapes.txt",
         "shape_id,shape_pt_lat,shape_pt_lon,shape_pt_sequence,shape_dist_traveled\n"
         "S7E,5.6,-0.2,1,0\nS7E,5.6,-0.2,2,far\n",
         "shapes.txt:3: shape_dist_traveled 'far' is not a number"},
        {"stop_times.txt", "trip_id,stop_id,stop_sequence,shape_dist_traveled\nt7a,A,1,nan\n",
         "stop_times.txt:2: shape_dist_traveled 'nan' is not a number"},
        {"stop_times.txt", "trip_id,stop_id,stop_sequence,shape_dist_traveled\nt7a,A,1,1e999\n",
         "stop_times.txt:2: shape_dist_traveled '1e999' is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempFolder badFolder;
        FeedFixture bad = FeedFixture::twoRoutes();
        bad.tables[c.table] = c.text;
        bad.writeFolder(badFolder.file("feed"));
        EXPECT_EQ(loadGtfsFeed(badFolder.file("feed")).reason(), c.message);
    }
}

TEST(GtfsFeed, ProgressFollowsEachTableAsItIsRead) {
    FeedFixture feed = FeedFixture::twoRoutes();
    // The rows belong to a trip that trips.txt does not list, so the table grows by 9 MiB without
    // adding calls to the feed's trips. At least four reports are expected for it: the start, the
    // end and two between.
    feed.tables["stop_times.txt"] += callsElsewhere(9 << 20);
    TempFolder folder;
    feed.writeFolder(folder.file("feed"));
    writeZip(folder.file("feed.zip"), entriesOf(feed));
    for (const char* name : {"feed", "feed.zip"}) {
        SCOPED_TRACE(name);
        struct Call {
            std::string table;
            uint64_t bytes, total;
        };
        std::vector<Call> calls;
        const Result<GtfsFeed> parse =
            loadGtfsFeed(folder.file(name), {},
                         [&calls](std::string_view table, uint64_t bytes, uint64_t total) {
                             calls.push_back({std::string(table), bytes, total});
                         });
        ASSERT_TRUE(parse.ok()) << parse.reason();
        std::vector<std::string> tables;
        for (size_t i = 0; i < calls.size(); ++i) {
            const Call& call = calls[i];
            // The total is the size of the text, for the archive as well, and not its compressed
            // size. at() throws for a name that is not one of the feed's tables.
            const uint64_t size = feed.tables.at(call.table).size();
            EXPECT_EQ(call.total, size) << call.table;
            // Consecutive calls for one table form a group. The first has to report 0 bytes, the
            // last the whole size, and those between may not go back.
            if (i == 0 || calls[i - 1].table != call.table) {
                tables.push_back(call.table);
                EXPECT_EQ(call.bytes, 0u) << call.table;
            } else {
                EXPECT_GE(call.bytes, calls[i - 1].bytes) << call.table;
            }
            if (i + 1 == calls.size() || calls[i + 1].table != call.table) {
                EXPECT_EQ(call.bytes, size) << call.table;
            }
        }
        // A table that came up again after another would stand in the list twice, so equality also
        // shows that the reports of two tables are not mixed.
        EXPECT_EQ(tables, std::vector<std::string>(std::begin(kReadOrder), std::end(kReadOrder)));
        // The large table is shown moving on the way.
        EXPECT_GE(std::count_if(calls.begin(), calls.end(),
                                [](const Call& call) { return call.table == "stop_times.txt"; }),
                  4);
    }
}

}  // namespace
