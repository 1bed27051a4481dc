// The things to try that the README names, run through the real korvane-cli on the demo city with
// the default settings: each gives the routes the README lists, in its order.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "tests/settings/temp_config.h"

using namespace korvane::files;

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
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QString::fromStdString(config.dir().string()));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(kDemoDir.string()));
    process.start(QStringLiteral(KORVANE_CLI), args);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(-1));
    return {process.exitCode(), process.readAllStandardOutput()};
}

// The route numbers the query added to the route list, in order.
std::string listedRoutes(const QByteArray& json) {
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    std::string lines;
    for (const QJsonValue& call : object.value(QStringLiteral("calls")).toArray()) {
        const QJsonArray c = call.toArray();
        if (c.at(0).toString() == QStringLiteral("addRouteLine")) {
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
         {QStringLiteral("trip"), QStringLiteral("386"), QStringLiteral("628"),
          QStringLiteral("955"), QStringLiteral("796")},
         "244 13 73 37 91 97 36"},
        {"trip from Парк Победы across the river to the station",
         {QStringLiteral("trip"), QStringLiteral("1773"), QStringLiteral("1448"),
          QStringLiteral("660"), QStringLiteral("491")},
         "64 67 375 48"},
        {"zone at the university corner",
         {QStringLiteral("zone"), QStringLiteral("1323"), QStringLiteral("512")},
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

// The README's trip that no single route serves: no trip is shown, and the trips with one
// change are the README's, best first.
TEST(DemoExamples, TripWithoutADirectRouteListsTheReadmesChanges) {
    TempConfig config;
    const CliResult trip =
        runCli(config, {QStringLiteral("trip"), QStringLiteral("200"), QStringLiteral("300"),
                        QStringLiteral("2000"), QStringLiteral("1500")});
    EXPECT_EQ(trip.code, 0);
    EXPECT_EQ(listedRoutes(trip.out), "");
    const CliResult change =
        runCli(config, {QStringLiteral("change"), QStringLiteral("200"), QStringLiteral("300"),
                        QStringLiteral("2000"), QStringLiteral("1500")});
    EXPECT_EQ(change.code, 0);
    std::string lines;
    for (const QJsonValue& t :
         QJsonDocument::fromJson(change.out).object().value(QStringLiteral("trips")).toArray()) {
        const QJsonObject o = t.toObject();
        lines += (lines.empty() ? "" : ", ") +
                 std::to_string(o.value(QStringLiteral("first"))
                                    .toObject()
                                    .value(QStringLiteral("routeNumber"))
                                    .toInt()) +
                 " \u2192 " +
                 std::to_string(o.value(QStringLiteral("second"))
                                    .toObject()
                                    .value(QStringLiteral("routeNumber"))
                                    .toInt());
    }
    EXPECT_EQ(lines, "19 \u2192 96, 19 \u2192 66, 19 \u2192 355, 19 \u2192 73, 19 \u2192 84");
}

// The demo database was written by the route database writer, so its text form imports to the
// very same bytes; and every point lies inside the demo map as the program loads it.
TEST(DemoExamples, ExportAndImportGiveTheSameDatabase) {
    TempConfig config;
    const CliResult exported = runCli(config, {QStringLiteral("export")});
    ASSERT_EQ(exported.code, 0);
    const std::filesystem::path text = config.file("routes.txt");
    const std::filesystem::path copy = config.file("Bus.tx2");
    config.write(text, exported.out.toStdString());
    const CliResult imported =
        runCli(config, {QStringLiteral("import"), QString::fromStdString(text.string()),
                        QString::fromStdString(copy.string()), QStringLiteral("--map"),
                        QStringLiteral("ff1.dat")});
    ASSERT_EQ(imported.code, 0);
    EXPECT_TRUE(readWholeFile(copy) == readWholeFile(kDemoDir / "Bus.tx2"));
}

// The data keeper's commands as docs/cli.md shows them on the README's first trip.
TEST(DemoExamples, ExplainCheckAndRenderAsTheDocsShowThem) {
    TempConfig config;
    // Route 10 rides well enough but needs too much walking; its way back runs the wrong way.
    const CliResult explained =
        runCli(config, {QStringLiteral("explain"), QStringLiteral("10"), QStringLiteral("386"),
                        QStringLiteral("628"), QStringLiteral("955"), QStringLiteral("796")});
    ASSERT_EQ(explained.code, 0);
    QStringList verdicts;
    for (const QJsonValue& record : QJsonDocument::fromJson(explained.out)
                                        .object()
                                        .value(QStringLiteral("records"))
                                        .toArray()) {
        verdicts.append(record[u"verdict"].toString());
    }
    EXPECT_EQ(verdicts, QStringList({QStringLiteral("K2"), QStringLiteral("reversed-kind")}));

    const CliResult checked = runCli(
        config, {QStringLiteral("check"), QStringLiteral("--map"), QStringLiteral("ff1.dat")});
    EXPECT_EQ(checked.code, 0);
    EXPECT_EQ(checked.out, R"({"routeCount":110,"fileBytes":5658,"wordsRead":2829,"findings":0})"
                           "\n");

    // The picture in the README is the one render draws today.
    const std::filesystem::path png = config.file("trip.png");
    const CliResult rendered =
        runCli(config, {QStringLiteral("render"), QStringLiteral("trip"), QStringLiteral("386"),
                        QStringLiteral("628"), QStringLiteral("955"), QStringLiteral("796"),
                        QStringLiteral("--out"), QString::fromStdString(png.string()),
                        QStringLiteral("--crop")});
    ASSERT_EQ(rendered.code, 0);
    const QJsonObject answer = QJsonDocument::fromJson(rendered.out).object();
    QStringList lines;
    for (const QJsonValue& line : answer[u"lines"].toArray()) {
        lines.append(line.toString());
    }
    EXPECT_EQ(lines.join(u' '), QStringLiteral("244 13 73 37 91 97 36"));
    const QImage picture(QString::fromStdString(png.string()));
    const QImage readme(QStringLiteral(KORVANE_README_PICTURE));
    ASSERT_FALSE(readme.isNull());
    EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32),
              readme.convertToFormat(QImage::Format_RGB32));
}

}  // namespace
