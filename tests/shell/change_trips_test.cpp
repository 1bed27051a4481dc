#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>
#include <string>
#include <vector>

#include "map_fixture.h"
#include "planning/change_search.h"
#include "shell/map_window.h"

namespace {

// The fixture's city with route 3 moved so that it crosses route 27:
//
//        x = 600 route 3 (600,200)-(600,350)-(600,500), southward
//              |
//   S  27======+======  y = 400, eastward
//              |
//              v D
class ChangeTripsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        RouteRecord& crossing = fixture.routes.records[3];
        crossing.number = 3;
        crossing.pointCount = 3;
        crossing.x = {600, 600, 600};
        crossing.y = {200, 350, 500};
        window = fixture.makeWindow();
        ASSERT_NE(window, nullptr);
    }
    void leftClick(QPoint at) { QTest::mouseClick(window->mapView(), Qt::LeftButton, {}, at); }
    void tripQuery(QPoint start, QPoint destination) {
        leftClick(start);
        leftClick(destination);
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        const QListWidget* list = window->routeList()->listBox();
        for (int i = 0; i < list->count(); ++i) {
            out.push_back(list->item(i)->text().toStdString());
        }
        return out;
    }
    void choose(int line) {
        QListWidget* list = window->routeList()->listBox();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(line)).center());
    }

    MapFixture fixture;
    std::unique_ptr<MapWindow> window;
};

constexpr QRgb kRide = qRgb(0, 128, 0);
constexpr QRgb kWalk = qRgb(255, 0, 0);
constexpr QRgb kBlack = qRgb(0, 0, 0);

TEST_F(ChangeTripsWindow, NoDirectTripListsAndDrawsTheChanges) {
    tripQuery(QPoint(100, 405), QPoint(605, 490));
    EXPECT_EQ(window->candidates().shownCount, 0);
    ASSERT_TRUE(window->listShowsChanges());
    ASSERT_EQ(window->changeTrips().count, 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"27 \u2192 3"}));
    const MapSurfaces& surfaces = window->surfaces();
    // Two rides: along route 27 to the crossing, down route 3 towards the destination.
    EXPECT_TRUE(colourIn(surfaces, QRect(300, 399, 3, 3), kRide));
    EXPECT_TRUE(colourIn(surfaces, QRect(599, 450, 3, 3), kRide));
    // The walks at both ends; no whole route yet.
    EXPECT_TRUE(colourIn(surfaces, QRect(98, 401, 4, 3), kWalk));
    EXPECT_TRUE(colourIn(surfaces, QRect(601, 487, 4, 4), kWalk));
    EXPECT_FALSE(colourIn(surfaces, QRect(0, 0, 800, 600), kBlack));

    // The chosen line: that trip alone, both whole routes, black outside the rides.
    choose(0);
    EXPECT_TRUE(colourIn(surfaces, QRect(300, 399, 3, 3), kRide));
    EXPECT_TRUE(colourIn(surfaces, QRect(700, 399, 3, 3), kBlack));   // route 27 after X
    EXPECT_TRUE(colourIn(surfaces, QRect(599, 250, 3, 3), kBlack));   // route 3 before Y
    EXPECT_TRUE(colourIn(surfaces, QRect(45, 395, 10, 10), kBlack));  // route 27's square

    // A query with a direct trip lists it as before, and the changes are gone.
    tripQuery(QPoint(100, 406), QPoint(700, 406));
    EXPECT_GT(window->candidates().shownCount, 0);
    EXPECT_FALSE(window->listShowsChanges());
    EXPECT_EQ(lines(), (std::vector<std::string>{"27"}));
}

TEST_F(ChangeTripsWindow, TransferSettingsComeFromTheSettingsFile) {
    // No walking to spare: K2 + walk leaves nothing for the three walks.
    fixture.config.write(fixture.config.file("korvane/korvane.ini"), "[transfer]\nwalk=-40\n");
    window = fixture.makeWindow();
    ASSERT_NE(window, nullptr);
    tripQuery(QPoint(100, 405), QPoint(605, 490));
    EXPECT_FALSE(window->listShowsChanges());
    EXPECT_TRUE(lines().empty());
}

}  // namespace
