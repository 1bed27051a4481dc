/*
 * Follows the list of recently opened city folders from memory to disk: a folder is put at its
 * front, the list is parsed out of settings text, folders without a map are dropped, and the list
 * is saved to the settings file and read back. The last test goes through rememberCity, which does
 * all of this in one call on real folders. The tests that touch the disk each make their own
 * TempConfig, so they share no state and can run in any order.
 */
#include "shell/recent_cities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/profile_file.h"
#include "tests/settings/temp_config.h"

using namespace korvane::settings;
using namespace korvane::shell;

namespace {

namespace fs = std::filesystem;

// Comparing strings checks the exact spelling of a folder: as fs::path values "/a//b" and "/a/b"
// are equal, as strings they are not.
std::vector<std::string> names(const std::vector<fs::path>& list) {
    std::vector<std::string> out;
    for (const fs::path& folder : list) {
        out.push_back(folder.string());
    }
    return out;
}

std::vector<fs::path> paths(const std::vector<std::string>& list) {
    // The braces pick the vector's range constructor, which makes one path of each string. An
    // iterator over strings cannot itself become a path, so the pair is not taken for two
    // elements.
    return {list.begin(), list.end()};
}

TEST(RecentCities, MostRecentFirstWithoutRepeatsAtMostFive) {
    struct Case {
        const char* name;
        std::vector<std::string> before;
        const char* opened;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"the first", {}, "/a", {"/a"}},
        {"a new one goes first", {"/a", "/b"}, "/c", {"/c", "/a", "/b"}},
        {"one listed further down moves up", {"/a", "/b", "/c"}, "/c", {"/c", "/a", "/b"}},
        {"the first opened again", {"/a", "/b"}, "/a", {"/a", "/b"}},
        {"the sixth pushes out the oldest",
         {"/a", "/b", "/c", "/d", "/e"},
         "/f",
         {"/f", "/a", "/b", "/c", "/d"}},
        {"a full list reordered",
         {"/a", "/b", "/c", "/d", "/e"},
         "/e",
         {"/e", "/a", "/b", "/c", "/d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With five folders listed, opening "/f" would make six, so "/e" at the end falls off.
        // Opening "/e" instead takes it out of its old place first, and nothing is lost.
        EXPECT_EQ(names(withRecentCity(paths(c.before), c.opened)), c.after);
    }
}

TEST(RecentCities, ReadFromTheSettingsText) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> list;
    };
    const Case cases[] = {
        {"none", "[options]\nK1=300\n", {}},
        {"in order of the keys, quotes taken off",
         "[recent]\ncity1=\"/home/a/town\"\ncity2=/srv/cities/b\n",
         {"/home/a/town", "/srv/cities/b"}},
        {"gaps and empty keys passed over",
         "[recent]\ncity1=\ncity3=\"/c\"\ncity5=/e\n",
         {"/c", "/e"}},
        {"keys past the fifth are not read", "[recent]\ncity1=/a\ncity6=/f\n", {"/a"}},
        {"relative paths are not cities", "[recent]\ncity1=town\ncity2=/b\n", {"/b"}},
        {"one folder written twice is one city",
         "[recent]\ncity1=/a/town/\ncity2=/a/./town\ncity3=/b\n",
         {"/a/town", "/b"}},
        {"a blank inside the quotes is part of the name",
         "[recent]\ncity1=\"/a/town \"\n",
         {"/a/town "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result holds no gaps: city3 and city5 come back as its first and second entries.
        // Repeats are found after tidying the path, so "/a/town/" and "/a/./town" both become
        // "/a/town" and only one stays.
        EXPECT_EQ(names(recentCitiesIn(c.text)), c.list);
    }
}

TEST(RecentCities, FoldersWithoutAMapAreDropped) {
    TempConfig temp;
    for (const char* city : {"kept", "also-kept"}) {
        temp.write(temp.file(city) / "ff1.dat", "a map");
    }
    // This folder exists and even holds a route file, but without ff1.dat it does not count as a
    // city. "removed" below is never created at all.
    temp.write(temp.file("emptied") / "Bus.tx2", "");
    const std::vector<fs::path> list = {temp.file("kept"), temp.file("emptied"),
                                        temp.file("removed"), temp.file("also-kept")};
    EXPECT_EQ(citiesStillThere(list),
              (std::vector<fs::path>{temp.file("kept"), temp.file("also-kept")}));
}

// The list goes through korvane.ini with the settings writer: every other byte of the file is
// kept, the list reads back as it was written, and a shorter list leaves no old entry behind.
TEST(RecentCities, KeptInTheSettingsFile) {
    TempConfig temp;
    const fs::path settings = temp.file("korvane/korvane.ini");
    const std::string before = "; mine\n[options]\nK1=250\n\n[transfer]\npenalty=70\n";
    temp.write(settings, before);
    const std::string longName = "/home/a/" + std::string(150, 'x') + "/town";
    // Names that are hard to carry through a line of settings: one of 163 characters, one ending
    // in a blank and one with quotes inside. Each must read back unchanged.
    const std::vector<fs::path> list = {"/a/b", longName, "/a blank at the end ", "/c\"q\""};
    ASSERT_TRUE(saveRecentCities(list, settings));
    const std::string text = temp.read(settings);
    // The file had no [recent] section, so the new one has to come after the old text, which must
    // still be the file's first bytes.
    EXPECT_EQ(text.substr(0, before.size()), before);
    EXPECT_EQ(readRecentCities(settings), list);
    EXPECT_EQ(findProfileString(text, "options", "K1"), "250");

    // Four entries give way to one. A key left over from the longer list would be read back here
    // as a second city.
    ASSERT_TRUE(saveRecentCities({"/only"}, settings));
    EXPECT_EQ(names(readRecentCities(settings)), std::vector<std::string>{"/only"});
    EXPECT_EQ(temp.read(settings).substr(0, before.size()), before);

    // A folder whose name holds a line feed would break the file's lines: it is left out.
    ASSERT_TRUE(saveRecentCities({"/a\nb", "/c"}, settings));
    EXPECT_EQ(names(readRecentCities(settings)), std::vector<std::string>{"/c"});

    EXPECT_TRUE(readRecentCities(temp.file("korvane/none.ini")).empty()) << "no file";
}

TEST(RecentCities, RememberingACityPutsItFirstAndDropsTheGoneOnes) {
    TempConfig temp;
    const fs::path settings = temp.file("korvane/korvane.ini");
    for (const char* city : {"a", "b", "c"}) {
        temp.write(temp.file(city) / "ff1.dat", "a map");
    }
    // Canonical paths are absolute, with links and dots resolved. The temporary folder may itself
    // be reached through a link, and its plain name would then differ from the stored one.
    const fs::path a = fs::canonical(temp.file("a"));
    const fs::path b = fs::canonical(temp.file("b"));
    const fs::path c = fs::canonical(temp.file("c"));
    ASSERT_TRUE(rememberCity(a, settings));
    ASSERT_TRUE(rememberCity(b, settings));
    // Named another way, one folder is still one city.
    ASSERT_TRUE(rememberCity(temp.dir() / "c" / ".." / "a" / "", settings));
    // The list was b, a. The roundabout name resolves to a, which moves to the front instead of
    // becoming a third entry.
    EXPECT_EQ(readRecentCities(settings), (std::vector<fs::path>{a, b}));
    ASSERT_TRUE(rememberCity(c, settings));
    EXPECT_EQ(readRecentCities(settings), (std::vector<fs::path>{c, a, b}));

    // Only the map goes, the folder stays. The list was c, a, b, and remembering a must both move
    // it up and drop b.
    fs::remove(b / "ff1.dat");
    ASSERT_TRUE(rememberCity(a, settings));
    EXPECT_EQ(readRecentCities(settings), (std::vector<fs::path>{a, c}));

    // Remembered by its full path, wherever the program was started from.
    const fs::path here = fs::current_path();
    fs::current_path(temp.dir());
    // The result is kept and checked later, because a failed ASSERT returns at once and would
    // leave the whole test process in the temporary folder.
    const bool remembered = rememberCity("c", settings);
    fs::current_path(here);
    ASSERT_TRUE(remembered);
    EXPECT_EQ(readRecentCities(settings), (std::vector<fs::path>{c, a}));
}

}  // namespace
