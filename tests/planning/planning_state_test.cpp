#include "planning/planning_state.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <ostream>

#include "tests/routes/route_bytes.h"
#include "tests/settings/temp_config.h"

using namespace korvane::planning;
using namespace korvane::routes;
using namespace korvane::settings;

namespace {

// The seven settings as one value that tests compare whole: K1, K2, K3, skor, then the
// transfer's penalty, walk and ride.
struct SettingValues {
    int32_t K1, K2, K3, skor, penalty, walk, ride;
    bool operator==(const SettingValues&) const = default;
};

void PrintTo(const SettingValues& v, std::ostream* os) {
    *os << v.K1 << "," << v.K2 << "," << v.K3 << "," << v.skor << " / " << v.penalty << ","
        << v.walk << "," << v.ride;
}

SettingValues valuesOf(const PlanningState& state) {
    const SearchSettings& s = state.settings;
    const TransferSettings& t = state.transfer;
    return {s.K1, s.K2, s.K3, s.skor, t.penalty, t.walk, t.ride};
}

constexpr SettingValues kBuiltIn{300, 40, 7, 9, 60, 40, 40};

TEST(LoadPlanningState, ReadsTheRoutesAndBothSectionsOfTheSettingsFile) {
    TempConfig config;
    const auto routes = config.file("Bus.tx2");
    const auto settings = config.file("korvane.ini");
    config.write(routes, words({27, 0, 2, 10, 20, 30, 40, 44, 1, 1, 5, 6, 0}));
    config.write(settings, "[options]\nK1=500\nskor=4\n[transfer]\npenalty=-5\nride=12\n");
    const auto state = std::make_unique<PlanningState>();
    const PlanningLoadReport report = loadPlanningState(*state, routes, settings);
    EXPECT_FALSE(report.routeFile.found());
    EXPECT_EQ(valuesOf(*state), (SettingValues{500, 40, 7, 4, 0, 40, 12}));
    ASSERT_EQ(state->routes.routeCount, 2);
    EXPECT_EQ(state->routes.records[0].number, 27);
    EXPECT_EQ(state->routes.records[0].x[1], 30);
    EXPECT_EQ(state->routes.records[1].number, 44);
    EXPECT_EQ(state->routes.records[1].kind, 1);
}

// Whatever stands in the way of the route database, the run goes on with one empty route and
// the report says why; a settings file that is not there gives the built-in values.
TEST(LoadPlanningState, ARouteFileThatCannotBeReadGivesOneEmptyRouteAndSaysWhy) {
    struct Case {
        const char* name;
        void (*make)(const TempConfig&, const std::filesystem::path&);
        RouteFileFault fault;
    };
    const Case cases[] = {
        {"missing", [](const TempConfig&, const std::filesystem::path&) {},
         RouteFileFault::missing},
        {"a folder",
         [](const TempConfig&, const std::filesystem::path& f) {
             std::filesystem::create_directory(f);
         },
         RouteFileFault::folder},
        {"a FIFO",
         [](const TempConfig&, const std::filesystem::path& f) {
             ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
         },
         RouteFileFault::fifo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempConfig config;
        const auto routes = config.file("Bus.tx2");
        c.make(config, routes);
        const auto state = std::make_unique<PlanningState>();
        state->routes.routeCount = 5;  // what an earlier load left
        const PlanningLoadReport report =
            loadPlanningState(*state, routes, config.file("korvane.ini"));
        EXPECT_EQ(report.routeFile.fault, c.fault);
        EXPECT_EQ(state->routes.routeCount, 1);
        EXPECT_EQ(state->routes.records[0].pointCount, 0);
        EXPECT_EQ(valuesOf(*state), kBuiltIn);
    }
}

TEST(LoadPlanningSettings, StartsFromTheBuiltInValues) {
    TempConfig config;
    const auto settings = config.file("korvane.ini");
    config.write(settings, "[options]\nK3=12\n[transfer]\nwalk=-3\n");
    const auto state = std::make_unique<PlanningState>();
    state->settings = {1, 2, 3, 4};
    state->transfer = {5, 6, 7};
    state->flags.holdWholeRoutes();
    loadPlanningSettings(*state, settings);
    // Keys the file lacks get the built-in values, not those the state held.
    EXPECT_EQ(valuesOf(*state), (SettingValues{300, 40, 12, 9, 60, -3, 40}));
    // Only the settings are loaded.
    EXPECT_EQ(state->flags.contents, RouteListContents::wholeRoutes);
}

}  // namespace
