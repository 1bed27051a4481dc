#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "tests/cli/cli_support.h"

using namespace korvane::cli;

namespace {

// A city folder of its own below the configuration folder, so that the places are found beside
// the routes and not in the working directory.
class PlacesCli : public testing::Test {
protected:
    void SetUp() override {
        m_config.write(m_config.file("city/places.csv"),
                       "name,x,y,kind\n"
                       "Центральный рынок,390,536,label\n"
                       "Рыночная ул.,120,40,label\n"
                       "\"Market, Kaneshie\",2009,75,stop\n"
                       "Рынок,7,8,stop\n"
                       "ул. Мира,643,93,label\n"
                       "ул. Мира,1442,193,label\n");
    }
    CliRun places(std::vector<std::string> words, const std::string& input = "") {
        words.insert(words.begin(), {"--routes", m_routes});
        return runInProcess(words, input);
    }

    TempConfig m_config;
    std::string m_routes = writeRoutes(m_config, "city/Bus.tx2", {{1, 0, {{0, 0}, {200, 0}}}});
};

TEST_F(PlacesCli, PrintsTheMatchesBestFirstAsOneLine) {
    const CliRun run = places({"places", "РЫНО"});
    EXPECT_EQ(run.code, kExitOk);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, R"({"places":[{"name":"Рынок","x":7,"y":8,"kind":"stop"},)"
                       R"({"name":"Рыночная ул.","x":120,"y":40,"kind":"label"},)"
                       R"({"name":"Центральный рынок","x":390,"y":536,"kind":"label"}]})"
                       "\n");
    // A name at two points is two places; a name with a comma comes out whole.
    EXPECT_EQ(places({"places", "мира"}).out,
              R"({"places":[{"name":"ул. Мира","x":643,"y":93,"kind":"label"},)"
              R"({"name":"ул. Мира","x":1442,"y":193,"kind":"label"}]})"
              "\n");
    EXPECT_EQ(places({"places", "market,"}).out,
              R"({"places":[{"name":"Market, Kaneshie","x":2009,"y":75,"kind":"stop"}]})"
              "\n");
}

TEST_F(PlacesCli, TheWordsAfterTheCommandAreTheText) {
    const std::string expected =
        R"({"places":[{"name":"Центральный рынок","x":390,"y":536,"kind":"label"}]})"
        "\n";
    EXPECT_EQ(places({"places", "центральный рынок"}).out, expected);
    EXPECT_EQ(places({"places", "центральный", "рынок"}).out, expected);
    // No match, and a blank text, are empty lists and no failure.
    for (const char* text : {"вокзал", "", "  "}) {
        const CliRun run = places({"places", text});
        EXPECT_EQ(run.code, kExitOk) << text;
        EXPECT_EQ(run.out, "{\"places\":[]}\n") << text;
    }
    // The same in a batch, whose lines are split at blanks; a line without text is bad.
    const CliRun batch = places({"batch"}, "places центральный  рынок\nplaces вокзал\nplaces\n");
    EXPECT_EQ(batch.code, kExitFailed);
    EXPECT_EQ(batch.out, expected + "{\"places\":[]}\n" +
                             R"({"error":"places: missing argument; usage: places TEXT"})" + "\n");
    const CliRun bare = places({"places"});
    EXPECT_EQ(bare.code, kExitBadUsage);
    EXPECT_EQ(bare.out, "");
    EXPECT_EQ(bare.err, "korvane-cli: places: missing argument; usage: places TEXT\n");
}

TEST_F(PlacesCli, AListThatCannotBeReadFailsWithItsReason) {
    struct Case {
        const char* name;
        const char* text;  // places.csv, or null for none
        const char* reason;
    };
    const Case cases[] = {
        {"no file", nullptr, "places.csv"},
        {"no columns", "name,kind\nA,stop\n", "no name, x and y"},
        {"damaged", "name,x,y\n\"A,1,2\n", "places.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_config.file("city/places.csv"));
        if (c.text != nullptr) {
            m_config.write(m_config.file("city/places.csv"), c.text);
        }
        const CliRun run = places({"places", "a"});
        EXPECT_EQ(run.code, kExitFailed);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("korvane-cli: places: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        // In a batch the line fails and the run goes on.
        const CliRun batch = places({"batch"}, "places a\nsettings\n");
        EXPECT_EQ(batch.code, kExitFailed);
        EXPECT_EQ(batch.out.rfind("{\"error\":\"places: ", 0), 0u) << batch.out;
        EXPECT_EQ(lineCount(batch.out), 2);
    }
    // Without --routes the routes, and so the places, are those of the working directory, where
    // this test has none.
    const CliRun here = runInProcess({"places", "a"});
    EXPECT_EQ(here.code, kExitFailed);
    EXPECT_NE(here.err.find("places: places.csv: "), std::string::npos) << here.err;
}

TEST_F(PlacesCli, BytesThatAreNoUtf8StillMakeJson) {
    m_config.write(m_config.file("city/places.csv"), "name,x,y,kind\nCaf\xE9 Mo,1,2,st\xFF\n");
    EXPECT_EQ(places({"places", "mo"}).out,
              "{\"places\":[{\"name\":\"Caf\xEF\xBF\xBD Mo\",\"x\":1,\"y\":2,\"kind\":\"st"
              "\xEF\xBF\xBD\"}]}\n");
}

// The example of docs/cli.md, on the demo city: its places are found beside its routes.
TEST(PlacesDemoCity, FindsTheMarketOfTheDocumentation) {
    const std::filesystem::path demo = KORVANE_DEMO_DIR;
    const CliRun run = runInProcess({"--routes", (demo / "Bus.tx2").string(), "places", "рынок"});
    EXPECT_EQ(run.code, kExitOk) << run.err;
    EXPECT_EQ(run.out, R"({"places":[{"name":"Центральный рынок","x":390,"y":536,"kind":"label"}]})"
                       "\n");
}

}  // namespace
