// Another city than the one in the working folder: started on its folder, or opened from the
// recent cities of the File menu, it opens with the map pixel its city.ini names at the middle
// of the view; the folder given is remembered; and the last city is looked for after the working
// folder and before the fallbacks. Each test keeps the screenshots it looked at.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "settings/profile_file.h"
#include "tests/e2e/desktop.h"
#include "tests/e2e/korvane_run.h"

using namespace korvane::planning;
using namespace korvane::settings;

namespace {

// The map pixel the second city opens at: in the middle of a detailed part of the demo map (the
// name of a district over a street), so that no other place of the screen matches its patch.
constexpr MapPoint kView{1700, 1250};

std::string testName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

void keep(const QImage& screen, const char* what) {
    screen.save(QString::fromStdString("e2e-" + testName() + "-" + what + ".png"));
}

bool writeFile(const QString& file, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

QString settingsFile(const KorvaneRun& run) {
    return QDir(run.configFolder()).filePath(QStringLiteral("korvane/korvane.ini"));
}

// The recent cities as the program keeps them, most recent first.
bool writeRecentCities(const KorvaneRun& run, const QStringList& folders) {
    QByteArray text = "[recent]\n";
    for (qsizetype k = 0; k < folders.size(); ++k) {
        text += "city" + QByteArray::number(k + 1) + "=\"" + folders[k].toUtf8() + "\"\n";
    }
    return writeFile(settingsFile(run), text);
}

// The program on the demo city in its working folder, beside a second city: a copy of the demo
// city whose city.ini names an opening view.
class CityDesktop : public Desktop {
protected:
    void SetUp() override {
        const QString missing = XSession::missingTools();
        if (!missing.isEmpty()) {
            GTEST_SKIP() << "end-to-end tests need Xvfb, openbox, xdotool and x11-utils; "
                         << missing.toStdString();
        }
        if (KorvaneRun::demoFolder().isEmpty()) {
            GTEST_SKIP() << "the demo city (ff1.dat, Bus.tx2) is not built";
        }
        ASSERT_TRUE(oracle.made);
        session = std::make_unique<XSession>();
        ASSERT_TRUE(session->started()) << session->failure().toStdString();
        run = std::make_unique<KorvaneRun>();
        second = QDir::cleanPath(run->folder() + QStringLiteral("/../second"));
        const QDir demo(KorvaneRun::demoFolder());
        QDir().mkpath(second);
        for (const char* file : {"ff1.dat", "Bus.tx2"}) {
            ASSERT_TRUE(QFile::copy(demo.filePath(QString::fromLatin1(file)),
                                    QDir(second).filePath(QString::fromLatin1(file))));
        }
        ASSERT_TRUE(
            writeFile(QDir(second).filePath(QStringLiteral("city.ini")),
                      "[city]\nname=Второй город\n[view]\nx=" + QByteArray::number(kView.x) +
                          "\ny=" + QByteArray::number(kView.y) + "\n"));
        prepare();
        run->start(programEnvironment(), arguments());
        waitThroughSplash();
        ASSERT_FALSE(mapWindow.isEmpty()) << "no window \"Bus\" came up";
        ASSERT_TRUE(waitForKeyboard()) << "the map window did not get the keyboard";
        parkPointer();
        client = session->geometryOf(mapWindow);
    }

    virtual void prepare() {}
    virtual QStringList arguments() const { return {}; }

    // Where the screen shows the map pixel p, looked for around the middle of the window's
    // inside: the place where a patch of the map around p matches the screen.
    std::optional<QPoint> shownAt(const QImage& screen, MapPoint p) const {
        const QRect patch(p.x - 100, p.y - 80, 200, 160);
        const QPoint middle = client.center();
        for (int dy = -60; dy <= 60; ++dy) {
            for (int dx = -60; dx <= 60; ++dx) {
                const QPoint at = middle + QPoint(dx, dy);
                if (sameRegion(screen, at - QPoint(p.x, p.y), oracle.surfaces.clean, patch)) {
                    return at;
                }
            }
        }
        return std::nullopt;
    }

    // Waits until the view's middle shows the map pixel p: within the room the menu bar and the
    // scroll bars take from the window's inside, the pixel is at its middle.
    bool waitCentredOn(MapPoint p, const char* what) {
        QImage screen;
        std::optional<QPoint> at;
        const bool shown = waitFor([&] {
            screen = session->screenshot();
            at = shownAt(screen, p);
            return at.has_value();
        });
        keep(screen, what);
        if (!shown) {
            ADD_FAILURE() << "the map pixel " << p.x << "," << p.y << " is not near the middle";
            return false;
        }
        const QPoint off = *at - client.center();
        EXPECT_LE(std::abs(off.x()), 20) << "at " << at->x() << "," << at->y();
        EXPECT_LE(std::abs(off.y()), 20) << "at " << at->x() << "," << at->y();
        return true;
    }

    QString second;
};

class StartedOnAFolder : public CityDesktop {
protected:
    QStringList arguments() const override { return {second}; }
};

TEST_F(StartedOnAFolder, OpensAtItsViewAndRemembersIt) {
    EXPECT_TRUE(waitCentredOn(kView, "opening-view"));
    const std::optional<std::string> text = readProfileFile(settingsFile(*run).toStdString());
    ASSERT_TRUE(text) << "no settings file";
    EXPECT_EQ(findProfileString(*text, "recent", "city1", kProfileValueWhole),
              QDir(second).canonicalPath().toStdString())
        << *text;
}

class WithARecentCity : public CityDesktop {
protected:
    void prepare() override { ASSERT_TRUE(writeRecentCities(*run, {second})); }
};

TEST_F(WithARecentCity, TheWorkingFolderOpensFirstAndTheMenuOpensTheRecentCity) {
    // The working folder's city comes before the last one, at its top-left corner.
    locateMap();
    keep(session->screenshot(), "working-folder");

    ASSERT_TRUE(openPopup(QStringLiteral("alt+f"))) << "the File menu did not open";
    keep(session->screenshot(), "file-menu");
    session->keys(QStringLiteral("1"));
    EXPECT_TRUE(waitCentredOn(kView, "recent-city"));
    EXPECT_TRUE(run->running());
}

// Which city the program opens, told without a display: a run that finds a map it can show goes
// on to look for a display and ends with 3; one whose map is refused ends with 1 and names the
// map; one that finds none ends with 2 and names every folder tried.
TEST(StartUpWithRecentCities, TheLastCityComesAfterTheWorkingFolderAndBeforeTheFallbacks) {
    enum Folder { refused, noMap, gone };  // what a recent city's folder holds
    struct Case {
        const char* name;
        KorvaneRun::City working;
        bool userCity;  // a map in XDG_DATA_HOME/korvane/city
        std::vector<Folder> recent;
        int exitCode;
        const char* message;  // part of the one line on standard error; "recentN": that folder
    };
    const Case cases[] = {
        {"the working folder's map first",
         KorvaneRun::City::small,
         true,
         {refused},
         3,
         "no display"},
        {"no map here: the last city before the user's",
         KorvaneRun::City::noMap,
         true,
         {refused},
         1,
         "recent1/ff1.dat"},
        {"the most recent city that still holds its map",
         KorvaneRun::City::noMap,
         true,
         {gone, noMap, refused},
         1,
         "recent3/ff1.dat"},
        {"no recent city there: the user's city",
         KorvaneRun::City::noMap,
         true,
         {gone, noMap},
         3,
         "no display"},
        {"no map anywhere: the recent cities are named",
         KorvaneRun::City::noMap,
         false,
         {noMap},
         2,
         "recent1, nor in"},
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KorvaneRun run(c.working);
        if (c.userCity) {
            ASSERT_TRUE(KorvaneRun::writeSmallMap(
                QDir(run.dataFolder()).filePath(QStringLiteral("korvane/city/ff1.dat"))));
        }
        QStringList folders;
        for (size_t k = 0; k < c.recent.size(); ++k) {
            const QString folder =
                QDir::cleanPath(run.folder() + QStringLiteral("/../recent%1").arg(k + 1));
            folders << folder;
            if (c.recent[k] == refused) {
                ASSERT_TRUE(writeFile(folder + QStringLiteral("/ff1.dat"), "not a bitmap"));
                ASSERT_TRUE(writeFile(folder + QStringLiteral("/Bus.tx2"), QByteArray(2, '\0')));
            } else if (c.recent[k] == noMap) {
                ASSERT_TRUE(QDir().mkpath(folder));
            }
        }
        ASSERT_TRUE(writeRecentCities(run, folders));
        run.start(environment);
        ASSERT_TRUE(run.waitForEnd(20000));
        EXPECT_FALSE(run.crashed());
        EXPECT_EQ(run.exitCode(), c.exitCode);
        const QString message = run.standardError();
        EXPECT_EQ(message.count(QLatin1Char('\n')), 1) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.message))) << message.toStdString();
    }
}

}  // namespace
