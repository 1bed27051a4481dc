/*
 * Checks the four search settings on their way between memory and the [options] section of a file,
 * and where that file lies. Loading overwrites only the keys it finds and can show each value to a
 * view; saving changes or adds the four keys and leaves all other bytes alone. A save that fails
 * must leave the old file whole, which is tried by making the write itself fail. The tests that
 * change process-wide state, such as the file size limit or HOME, put it back before they end.
 */
#include "settings/search_settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <string>
#include <vector>

#include "tests/settings/settings_values.h"
#include "tests/settings/temp_config.h"

using namespace korvane::settings;

namespace {

TEST(LoadSettings, FromFile) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: no file at all
        SettingsValues expected;
    };
    // A key with an empty or wordy value counts as present and gives 0, unlike a missing key,
    // which keeps its default. 4294967296 is 2 to the power of 32 and would wrap round to 0 in 32
    // bits, so the case tells clamping from wrapping.
    const Case cases[] = {
        {"no file", nullptr, {300, 40, 7, 9}},
        {"only skor", "[options]\nskor=5\n", {300, 40, 7, 5}},
        {"key under another section", "[other]\nK1=1\n[options]\n", {300, 40, 7, 9}},
        {"blank before, negative, empty", "[options]\nK2= 25\nK3=-3\nskor=\n", {300, 25, -3, 0}},
        {"not numbers", "[options]\nK1=abc\nK2=12abc\n", {0, 12, 7, 9}},
        {"saturation",
         "[options]\nK1=4294967296\nK2=-4294967296\n",
         {2147483647, -2147483647 - 1, 7, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempConfig config;
        const auto file = config.file("korvane.ini");
        if (c.text != nullptr) {
            config.write(file, c.text);
        }
        SearchSettings settings;
        setDefaultSettings(settings);
        loadSettings(settings, file);
        EXPECT_EQ(valuesOf(settings), c.expected);
    }
}

TEST(LoadSettings, MissingKeysKeepTheValuesInForce) {
    TempConfig config;
    const auto file = config.file("korvane.ini");
    config.write(file, "[options]\nK1=111\n");
    // None of these values is a default, so a load that reset the missing keys would show 40, 7
    // and 9 instead of 2, 3 and 4.
    SearchSettings settings{1, 2, 3, 4};
    loadSettings(settings, file);
    EXPECT_EQ(valuesOf(settings), (SettingsValues{111, 2, 3, 4}));
}

TEST(LoadSettings, ShowsEachValueInItsField) {
    // The map ties each value to its field but sorts by field number, so the order of the calls,
    // and a field shown twice, can be seen only in the vector.
    struct Recorder final : SettingsView {
        std::map<int, int32_t> shown;
        std::vector<int> order;
        void showSetting(int field, int32_t value) override {
            shown[field] = value;
            order.push_back(field);
        }
    } view;
    TempConfig config;
    const auto file = config.file("korvane.ini");
    config.write(file, "[options]\nK1=1\nK2=-2\nK3=3\nskor=4\n");
    SearchSettings settings;
    loadSettings(settings, file, &view);
    EXPECT_EQ(view.shown, (std::map<int, int32_t>{{1003, 1}, {1004, -2}, {1005, 3}, {1006, 4}}));
    EXPECT_EQ(view.order, (std::vector<int>{1003, 1004, 1005, 1006}));
}

TEST(SaveSettings, NewFileInKeyOrder) {
    TempConfig config;
    const auto file = config.dir() / "korvane" / "korvane.ini";  // the folder does not exist yet
    SearchSettings settings{300, 40, -7, 9};
    EXPECT_TRUE(saveSettings(settings, file));
    EXPECT_EQ(config.read(file), "[options]\nK1=300\nK2=40\nK3=-7\nskor=9\n");
}

TEST(SaveSettings, KeepsCommentsAndOtherSectionsByteForByte) {
    TempConfig config;
    const auto file = config.file("korvane.ini");
    // The existing skor line keeps its place and its blanks around "=", so the three missing keys
    // follow it instead of standing in the usual order, and they take over the file's CR LF.
    config.write(file, "; hand written\r\n[view]\r\nzoom=2\r\n\r\n[options]\r\nskor = 5\r\n");
    SearchSettings settings{1, 2, 3, 4};
    EXPECT_TRUE(saveSettings(settings, file));
    EXPECT_EQ(config.read(file),
              "; hand written\r\n[view]\r\nzoom=2\r\n\r\n[options]\r\nskor = 4\r\nK1=1\r\nK2=2\r\n"
              "K3=3\r\n");
    // Starts from the defaults, all of which differ from 1, 2, 3 and 4, so each matching value
    // must have come from the file.
    SearchSettings again;
    loadSettings(again, file);
    EXPECT_EQ(valuesOf(again), (SettingsValues{1, 2, 3, 4}));
}

TEST(SaveSettings, FailedWriteLeavesTheOldFileWhole) {
    TempConfig config;
    const auto file = config.file("korvane.ini");
    const std::string old = "[options]\nK1=300\nK2=40\nK3=7\nskor=9\n; " + std::string(200, 'x');
    config.write(file, old);

    // Let no file grow past 16 bytes while saving: the write of the new contents fails the way
    // it does on a full disk.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write returns an error that the save can handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be set
    // again without special rights.
    limit.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The result is kept and checked only after the limit and the signal handler are restored,
    // since the limit holds for every file this process writes, test output included.
    const bool written = saveSettings(SearchSettings{1, 2, 3, 4}, file);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(config.read(file), old);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(config.dir())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".korvane.ini.lock", "korvane.ini"}))
        << "the temporary file was left behind";
}

TEST(SettingsFilePath, FollowsXdgConfigHomeThenHome) {
    TempConfig config;
    EXPECT_EQ(settingsFilePath(), config.dir() / "korvane" / "korvane.ini");
    const char* home = std::getenv("HOME");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::string savedHome = home != nullptr ? home : "";
    ::setenv("HOME", "/home/passenger", 1);
    ::setenv("XDG_CONFIG_HOME", "", 1);
    // An XDG_CONFIG_HOME that is set but empty counts as not set, so the path falls back to
    // .config under HOME. These checks use EXPECT, which does not leave the test, so HOME is
    // restored even after a failure.
    EXPECT_EQ(settingsFilePath(),
              std::filesystem::path("/home/passenger/.config/korvane/korvane.ini"));
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    // A relative path is ignored in the same way; otherwise the place of the settings would depend
    // on the working directory.
    EXPECT_EQ(settingsFilePath(),
              std::filesystem::path("/home/passenger/.config/korvane/korvane.ini"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settingsFilePath(),
              std::filesystem::path("/home/passenger/.config/korvane/korvane.ini"));
    ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
