// The map window's city: another one opened in its place (by folder, by the chooser of
// «Открыть город…», from the recent cities of the File menu, dropped onto the window), what
// stays when one cannot be opened, and the view a city opens at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/profile_file.h"
#include "shell/map_window.h"
#include "shell/recent_cities.h"
#include "tests/shell/city_folder.h"
#include "tests/shell/map_fixture.h"

using namespace korvane::display;
using namespace korvane::planning;
using namespace korvane::routes;
using namespace korvane::settings;
using namespace korvane::shell;

namespace {

namespace fs = std::filesystem;

constexpr QRgb kTownColour = qRgb(200, 230, 200);

std::vector<std::string> lines(const MapWindow& window) {
    std::vector<std::string> out;
    if (window.routeList() != nullptr) {
        const QListWidget* list = window.routeList()->listBox();
        for (int i = 0; i < list->count(); ++i) {
            out.push_back(list->item(i)->text().toStdString());
        }
    }
    return out;
}

// The text of the modal message box the action brings up, or nothing when none comes.
std::optional<QString> messageOf(const std::function<void()>& action) {
    std::optional<QString> text;
    QTimer::singleShot(0, [&] {
        if (auto* box = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->done(0);
        }
    });
    action();
    QApplication::processEvents();
    return text;
}

QAction* fileCommand(const MapWindow& window, const QString& text) {
    for (QAction* action : window.fileMenu()->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    ADD_FAILURE() << "no command " << text.toStdString();
    return nullptr;
}

std::vector<std::string> recentEntries(MapWindow& window) {
    Q_EMIT window.fileMenu()->aboutToShow();
    std::vector<std::string> out;
    for (const QAction* action : window.recentCityActions()) {
        out.push_back(action->text().toStdString());
    }
    return out;
}

class CityWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = fixture.makeWindow();
        ASSERT_NE(window, nullptr);
        view = window->mapView();
    }

    fs::path settingsFile() const { return fixture.config.file("korvane/korvane.ini"); }

    // A town of 1500 x 1200 pixels with route 44 along y = 300, and the city.ini given.
    fs::path writeTown(const char* name, const char* cityIni = "[city]\nname=Town\n") {
        const fs::path folder = fs::canonical(fixture.config.dir()) / name;
        const auto routes = std::make_unique<RouteTable>(oneRoute(44, 100, 300, 1300, 300));
        EXPECT_TRUE(writeCityFolder(folder, 1500, 1200, kTownColour, routes.get(), cityIni));
        return folder;
    }

    void leftClick(QPoint at) { QTest::mouseClick(view, Qt::LeftButton, {}, at); }

    QPoint scroll() const { return {window->viewState().scrollX, window->viewState().scrollY}; }
    // Where the view's middle is on the map.
    QPoint middle() const {
        const MapViewState& state = window->viewState();
        return {state.scrollX + state.viewWidth / 2, state.scrollY + state.viewHeight / 2};
    }

    MapFixture fixture;
    std::unique_ptr<MapWindow> window;
    MapView* view = nullptr;
};

TEST_F(CityWindowTest, OpeningACitySwitchesMapAndRoutesAndClearsTheQuery) {
    // A trip drawn and listed on the first city, the start of the next one placed, the view
    // scrolled away from the corner.
    leftClick(QPoint(100, 106));
    leftClick(QPoint(700, 106));
    ASSERT_FALSE(lines(*window).empty());
    leftClick(QPoint(300, 300));
    ASSERT_TRUE(window->listFlags().awaitingDestination);
    QTest::keyClick(window.get(), Qt::Key_End, Qt::ControlModifier);
    ASSERT_NE(scroll(), QPoint(0, 0));
    const int32_t k2 = window->planning().settings.K2;
    // The settings file says otherwise by now; the settings in force stay.
    fixture.config.write(settingsFile(), "[options]\nK2=1\n");

    const fs::path town = writeTown("town");
    ASSERT_TRUE(window->openCityFolder(town));

    const MapSurfaces& surfaces = window->surfaces();
    EXPECT_EQ(surfaces.width, 1500);
    EXPECT_EQ(surfaces.height, 1200);
    EXPECT_EQ(surfaces.clean.pixel(700, 500) & 0xFFFFFF, kTownColour & 0xFFFFFF);
    EXPECT_FALSE(drawnIn(surfaces, surfaces.clean.rect())) << "nothing drawn";
    EXPECT_EQ(window->planning().routes.routeCount, 1);
    EXPECT_EQ(window->planning().routes.records[0].number, 44);
    EXPECT_EQ(window->planning().settings.K2, k2);
    EXPECT_TRUE(lines(*window).empty());
    EXPECT_FALSE(window->listFlags().awaitingDestination);
    EXPECT_EQ(window->listFlags().contents, RouteListContents::nothing);
    EXPECT_FALSE(view->startMarker());
    EXPECT_EQ(scroll(), QPoint(0, 0));
    const MapViewState& state = window->viewState();
    EXPECT_EQ(window->verticalBar()->maximum(), 1200 - state.viewHeight + 1);
    EXPECT_EQ(window->horizontalBar()->maximum(), 1500 - state.viewWidth + 1);
    EXPECT_EQ(window->cityFolder(), town);
    EXPECT_EQ(window->cityName(), QStringLiteral("Town"));

    // The new city's routes answer the next query, and its end keys reach its own corner.
    leftClick(QPoint(300, 306));
    leftClick(QPoint(700, 306));
    EXPECT_EQ(lines(*window), std::vector<std::string>{"44"});
    QTest::keyClick(window.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(scroll(), QPoint(1500 - state.viewWidth, 1200 - state.viewHeight));
    EXPECT_EQ(readRecentCities(settingsFile()), std::vector<fs::path>{town});
}

// A city that cannot be opened leaves the one shown as it was, its query included, and the
// message names the folder (and the reason, for a map that is refused). A city without its
// route database opens with no routes, as at start-up, and says so.
TEST_F(CityWindowTest, WhatCannotBeOpenedKeepsTheCityShownAndSaysSo) {
    struct Case {
        const char* name;
        const char* folder;
        void (*make)(const TempConfig&, const fs::path&);
        bool opens;
        const char* message;  // part of the message box's text
    };
    const Case cases[] = {
        {"a folder without a map", "routes-only",
         [](const TempConfig& t, const fs::path& f) {
             t.write(f / "Bus.tx2", encodeRouteDatabase(oneRoute(44, 0, 0, 9, 9)));
         },
         false, "нет карты города (файла ff1.dat)"},
        {"no such folder", "gone", [](const TempConfig&, const fs::path&) {}, false,
         "нет карты города"},
        {"a map that is no bitmap", "refused",
         [](const TempConfig& t, const fs::path& f) {
             t.write(f / "Bus.tx2", encodeRouteDatabase(oneRoute(44, 0, 0, 9, 9)));
             t.write(f / "ff1.dat", "not a bitmap at all");
         },
         false, "ff1.dat» не открывается: "},
        {"a map without routes", "no-routes",
         [](const TempConfig&, const fs::path& f) {
             EXPECT_TRUE(writeCityFolder(f, 300, 200, kTownColour));
         },
         true, "Не удалось прочитать файл маршрутов «Bus.tx2»"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window = fixture.makeWindow();
        view = window->mapView();
        leftClick(QPoint(100, 106));
        leftClick(QPoint(700, 106));
        const std::vector<std::string> listed = lines(*window);
        ASSERT_FALSE(listed.empty());
        const fs::path folder = fixture.config.dir() / c.folder;
        c.make(fixture.config, folder);

        bool opened = !c.opens;
        const std::optional<QString> message =
            messageOf([&] { opened = window->openCityFolder(folder); });
        EXPECT_EQ(opened, c.opens);
        ASSERT_TRUE(message) << "no message";
        EXPECT_TRUE(message->contains(QString::fromUtf8(c.message))) << message->toStdString();
        EXPECT_TRUE(message->contains(QString::fromStdString(folder.string())))
            << message->toStdString();
        if (c.opens) {
            EXPECT_EQ(window->surfaces().width, 300);
            EXPECT_EQ(window->planning().routes.routeCount, 1);
            EXPECT_EQ(window->planning().routes.records[0].number, 0) << "one empty route";
            continue;
        }
        EXPECT_EQ(window->surfaces().width, MapFixture::kWidth);
        EXPECT_EQ(window->planning().routes.routeCount, 4);
        EXPECT_EQ(lines(*window), listed);
        EXPECT_TRUE(drawnIn(window->surfaces(), QRect(100, 100, 600, 12)));
        EXPECT_TRUE(window->cityFolder().empty());
        EXPECT_TRUE(readRecentCities(settingsFile()).empty()) << "not remembered";
    }
}

// With [view] the view's middle is that map pixel, as near as the scroll ranges allow; without
// it the view is at the top-left corner.
TEST_F(CityWindowTest, ACityOpensWithItsViewAtTheMiddle) {
    const MapViewState& state = window->viewState();
    const int largestX = 1500 - state.viewWidth;
    const int largestY = 1200 - state.viewHeight;
    struct Case {
        const char* name;
        const char* cityIni;
        QPoint middle;  // the map pixel at the view's middle, where the ranges let it be
        QPoint scroll;  // -1: the largest position
    };
    const Case cases[] = {
        {"no view", "[city]\nname=A\n", {}, {0, 0}},
        {"a bad view", "[view]\nx=700\ny=here\n", {}, {0, 0}},
        {"the middle of the map", "[view]\nx=750\ny=600\n", {750, 600}, {}},
        {"near the top-left corner", "[view]\nx=10\ny=20\n", {}, {0, 0}},
        {"outside the bottom-right corner", "[view]\nx=9000\ny=9000\n", {}, {-1, -1}},
        {"near the right edge, halfway down", "[view]\nx=1450\ny=600\n", {}, {-1, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(window->openCityFolder(writeTown(c.name, c.cityIni)));
        if (!c.middle.isNull()) {
            EXPECT_EQ(middle(), c.middle);
            continue;
        }
        const auto expected = [](int want, int largest, int centred) {
            return want == -1 ? largest : want == -2 ? centred : want;
        };
        EXPECT_EQ(scroll(), QPoint(expected(c.scroll.x(), largestX, 0),
                                   expected(c.scroll.y(), largestY, 600 - state.viewHeight / 2)));
    }
}

// At start-up the window takes its size after it is made (it opens maximised): the view stays
// centred on the city's pixel as it grows, until the passenger moves the map.
TEST_F(CityWindowTest, TheOpeningViewStaysCentredUntilTheMapIsMoved) {
    const fs::path town = writeTown("town", "[view]\nx=800\ny=700\n");
    auto city = std::make_unique<City>();
    ASSERT_TRUE(loadCity(*city, town, settingsFile()).ok());
    std::string failure;
    window = MapWindow::create(std::move(city), fixture.cursors, settingsFile(), failure);
    ASSERT_NE(window, nullptr) << failure;
    view = window->mapView();
    EXPECT_EQ(middle(), QPoint(800, 700));
    EXPECT_EQ(window->cityFolder(), town);

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (const QSize size : {QSize(700, 500), QSize(420, 300), QSize(790, 590)}) {
        window->resize(size);
        QApplication::processEvents();
        EXPECT_EQ(middle(), QPoint(800, 700)) << size.width() << " x " << size.height();
    }
    QTest::keyClick(window.get(), Qt::Key_Down);
    const QPoint moved = scroll();
    window->resize(600, 400);
    QApplication::processEvents();
    EXPECT_EQ(scroll(), moved) << "scrolled, the view keeps its corner";
}

TEST_F(CityWindowTest, OpenCityAsksForAFolderFromBesideTheCityShown) {
    QAction* open = fileCommand(*window, QStringLiteral("Открыть город…"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));

    const fs::path town = writeTown("town");
    std::vector<fs::path> askedFrom;
    fs::path chosen;
    window->setFolderChooser([&](const fs::path& from) {
        askedFrom.push_back(from);
        return chosen;
    });
    open->trigger();  // nothing chosen: nothing changes
    EXPECT_EQ(window->surfaces().width, MapFixture::kWidth);
    chosen = town;
    open->trigger();
    EXPECT_EQ(window->surfaces().width, 1500);
    chosen = writeTown("second");
    open->trigger();
    EXPECT_EQ(window->cityFolder(), chosen);
    ASSERT_EQ(askedFrom.size(), 3u);
    EXPECT_EQ(askedFrom[0], fs::path()) << "a city made in code has no folder";
    EXPECT_EQ(askedFrom[2], town.parent_path());
}

TEST_F(CityWindowTest, TheFileMenuListsTheRecentCities) {
    EXPECT_TRUE(recentEntries(*window).empty());
    const fs::path a = writeTown("a", "[city]\nname=Приреченск\n");
    const fs::path b = writeTown("b & c", "");
    const fs::path c = writeTown("c");
    for (const fs::path& folder : {a, b, c, a}) {
        ASSERT_TRUE(window->openCityFolder(folder));
    }
    // A "&" in a folder's name shows as itself in the menu.
    std::string shownB = b.string();
    shownB.replace(shownB.find('&'), 1, "&&");
    EXPECT_EQ(recentEntries(*window),
              (std::vector<std::string>{"&1 Приреченск — " + a.string(), "&2 Town — " + c.string(),
                                        "&3 " + shownB}));
    // The entries stand between separators, before Exit; built again, they are not doubled.
    std::vector<std::string> menu;
    Q_EMIT window->fileMenu()->aboutToShow();
    for (const QAction* action : window->fileMenu()->actions()) {
        menu.push_back(action->isSeparator() ? "—" : action->text().left(2).toStdString());
    }
    EXPECT_EQ(menu, (std::vector<std::string>{"Пе", "От", "—", "&1", "&2", "&3", "—", "E&"}));

    // A folder that no longer holds its map is not offered; an entry opens its city.
    fs::remove(c / "ff1.dat");
    const std::vector<std::string> entries = recentEntries(*window);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1], "&2 " + shownB);
    window->recentCityActions()[1]->trigger();
    EXPECT_EQ(window->cityFolder(), b);
    EXPECT_EQ(readRecentCities(settingsFile()), (std::vector<fs::path>{b, a}));
}

TEST_F(CityWindowTest, AFolderDroppedOntoTheWindowOpens) {
    const fs::path town = writeTown("town");
    const fs::path file = fixture.config.file("ff1.dat");
    struct Case {
        const char* name;
        QList<QUrl> urls;
        bool taken;
    };
    const Case cases[] = {
        {"a file", {QUrl::fromLocalFile(QString::fromStdString(file.string()))}, false},
        {"two folders",
         {QUrl::fromLocalFile(QString::fromStdString(town.string())),
          QUrl::fromLocalFile(QString::fromStdString(town.string()))},
         false},
        {"a web address", {QUrl(QStringLiteral("https://example.org/town"))}, false},
        {"a folder", {QUrl::fromLocalFile(QString::fromStdString(town.string()))}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        data.setUrls(c.urls);
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.taken);
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
        QApplication::processEvents();
        EXPECT_EQ(window->surfaces().width, c.taken ? 1500 : MapFixture::kWidth);
    }
}

}  // namespace
