// The things to try that the README names, run through the real korvane-cli on the demo city with
// the default settings: each gives the routes the README lists, in its order.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/atomic_file.h"
#include "tests/settings/temp_config.h"

namespace {

const std::filesystem::path kDemoDir = KORVANE_DEMO_DIR;

struct CliResult {
    int code = -1;
    QByteArray out;
};

// korvane-cli in the demo folder, with an empty configuration folder so that the defaults
// (K1 300, K2 40, K3 7, skor 9) apply.
CliResult runCli(const TempConfig& config, const QStringList& args) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config.dir().string()));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(kDemoDir.string()));
    process.start(KORVANE_CLI, args);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(-1));
    return {process.exitCode(), process.readAllStandardOutput()};
}

// The route numbers the query added to the route list, in order.
std::string listedRoutes(const QByteArray& json) {
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    std::string lines;
    for (const QJsonValue& call : object.value("calls").toArray()) {
        const QJsonArray c = call.toArray();
        if (c.at(0).toString() == "addRouteLine") {
            lines += (lines.empty() ? "" : " ") + c.at(1).toString().toStdString();
        }
    }
    return lines;
}

TEST(DemoExamples, QueriesListTheRoutesTheReadmeNames) {
    struct Case {
        const char* name;
        QStringList args;
        std::string routes;
    };
    const Case cases[] = {
        {"trip from the market to пл. Свободы",
         {"trip", "386", "628", "955", "796"},
         "244 13 73 37 91 97 36"},
        {"trip from Парк Победы across the river to the station",
         {"trip", "1773", "1448", "660", "491"},
         "64 67 375 48"},
        {"zone at the university corner",
         {"zone", "1323", "512"},
         "9 24 24 54 54 62 62 70 70 78 78 92 216 216"},
    };
    TempConfig config;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult run = runCli(config, c.args);
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(listedRoutes(run.out), c.routes);
    }
}

// The demo database was written by the route database writer, so its text form imports to the
// very same bytes; and every point lies inside the demo map as the program loads it.
TEST(DemoExamples, ExportAndImportGiveTheSameDatabase) {
    TempConfig config;
    const CliResult exported = runCli(config, {"export"});
    ASSERT_EQ(exported.code, 0);
    const std::filesystem::path text = config.file("routes.txt");
    const std::filesystem::path copy = config.file("Bus.tx2");
    config.write(text, exported.out.toStdString());
    const CliResult imported =
        runCli(config, {"import", QString::fromStdString(text.string()),
                        QString::fromStdString(copy.string()), "--map", "ff1.dat"});
    ASSERT_EQ(imported.code, 0);
    EXPECT_TRUE(readWholeFile(copy) == readWholeFile(kDemoDir / "Bus.tx2"));
}

}  // namespace
