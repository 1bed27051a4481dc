// Saves killed at random moments: the settings file is always the old or the new version, whole,
// and what the killed saves leave behind is cleared by the next one.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "settings/profile_file.h"
#include "settings/search_settings.h"
#include "tests/settings/temp_config.h"

using namespace korvane::settings;

namespace {

constexpr int kKills = 200;

// The file as a save of K1 = k leaves it: other sections before and after, and a long comment so
// that a save takes more than one write.
std::string versionOf(int32_t k) {
    return "; kept\n[colours]\nsea=blue\n\n[options]\nK1=" + std::to_string(k) +
           "\nK2=40\nK3=7\nskor=9\n[after]\nx=1\n; " + std::string(256 * 1024, 'c') + "\n";
}

TEST(KilledSave, LeavesTheOldOrTheNewFileWhole) {
    TempConfig config;
    const std::filesystem::path file = config.file("korvane.ini");
    config.write(file, versionOf(0));
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pause(0, 4000);  // microseconds before the kill
    int32_t last = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves K1 = last + 1, last + 2, ... until it is killed.
            for (int32_t k = last + 1;; ++k) {
                saveSettings(SearchSettings{k, 40, 7, 9}, file);
            }
        }
        ::usleep(static_cast<useconds_t>(pause(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        const std::string text = config.read(file);
        const auto k1 = findProfileString(text, "options", "K1");
        ASSERT_TRUE(k1.has_value()) << text.substr(0, 80);
        const int32_t k = parseProfileInt(*k1);
        ASSERT_GE(k, last);
        ASSERT_EQ(text, versionOf(k));
        last = k;
    }
    ASSERT_TRUE(saveSettings(SearchSettings{last + 1, 40, 7, 9}, file));
    EXPECT_EQ(config.read(file), versionOf(last + 1));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(config.dir())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".korvane.ini.lock", "korvane.ini"}))
        << "temporary files of killed saves were left behind";
    EXPECT_GT(last, 0) << "no save was ever finished";
}

}  // namespace
