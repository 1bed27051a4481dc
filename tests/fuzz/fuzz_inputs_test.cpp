// Each fuzz target on its seeds and on the inputs that once made it fail. A target that finds a
// fault aborts with the property it checked, which fails the test.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_targets.h"

namespace {

namespace fs = std::filesystem;

struct Target {
    const char* name;  // the folder of its seeds and regressions
    int (*run)(const uint8_t* data, size_t size);
};

constexpr Target kTargets[] = {
    {"route_table", fuzzRouteTable},     {"map_image", fuzzMapImage},
    {"settings_file", fuzzSettingsFile}, {"route_text", fuzzRouteText},
    {"cli_batch", fuzzCliBatch},         {"gtfs_feed", fuzzGtfsFeed},
};

std::vector<fs::path> inputsOf(const char* target) {
    std::vector<fs::path> files;
    for (const fs::path& base :
         {fs::path(KORVANE_FUZZ_SEEDS), fs::path(KORVANE_FUZZ_REGRESSIONS)}) {
        if (!fs::is_directory(base / target)) {
            continue;
        }
        for (const auto& entry : fs::directory_iterator(base / target)) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FuzzInputs, SeedsAndPastFailuresPassEveryCheck) {
    int argc = 0;
    const QGuiApplication application(argc, nullptr);
    int inputs = 0;
    for (const Target& target : kTargets) {
        for (const fs::path& file : inputsOf(target.name)) {
            SCOPED_TRACE(file.string());
            std::ifstream in(file, std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
            EXPECT_EQ(target.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
            ++inputs;
        }
    }
    EXPECT_GT(inputs, 0) << "no seeds found";
}

}  // namespace
