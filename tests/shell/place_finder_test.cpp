#include "shell/place_finder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/map_window.h"
#include "tests/shell/map_fixture.h"

using namespace korvane::display;
using namespace korvane::places;
using namespace korvane::planning;
using namespace korvane::routes;
using namespace korvane::shell;

namespace {

// The fixture's city (routes 5 and 12 along y = 100 and 112, 27 along y = 400, 3 down x = 1000)
// with a few named places beside its routes.
PlaceTable fixturePlaces() {
    PlaceTable table;
    table.places = {
        {"Вокзальная площадь", 100, 405, "label"},  // beside the start of route 27
        {"Завод «Рассвет»", 700, 406, "label"},     // beside its end
        {"Рынок", 100, 106, "stop"},                // between routes 5 and 12
        {"ул. Новосёлов", 1000, 600, "label"},      // on route 3, beyond the first view
        {"ул. Мира", 300, 100, "label"},
        {"ул. Мира", 600, 112, "label"},
        {"Угол", 1995, 1795, "label"},  // at the map's far corner
    };
    return table;
}

std::vector<std::string> listLines(const QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; list != nullptr && i < list->count(); ++i) {
        out.push_back(list->item(i)->text().toStdString());
    }
    return out;
}

std::vector<std::string> routeLines(const MapWindow& window) {
    return listLines(window.routeList() ? window.routeList()->listBox() : nullptr);
}

std::vector<std::string> routeToolTips(const MapWindow& window) {
    std::vector<std::string> out;
    if (const RouteListWindow* list = window.routeList()) {
        for (int i = 0; i < list->listBox()->count(); ++i) {
            out.push_back(list->listBox()->item(i)->toolTip().toStdString());
        }
    }
    return out;
}

// What a query leaves that a second way of making it must leave too.
void expectSameQuery(const MapWindow& found, const MapWindow& clicked) {
    EXPECT_EQ(routeLines(found), routeLines(clicked));
    EXPECT_EQ(routeToolTips(found), routeToolTips(clicked));
    const CandidateTable& a = found.candidates();
    const CandidateTable& b = clicked.candidates();
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(a.shownCount, b.shownCount);
    for (size_t k = 0; k < a.slots.size(); ++k) {
        EXPECT_EQ(a.slots[k].routeIndex, b.slots[k].routeIndex) << k;
        EXPECT_EQ(a.slots[k].score, b.slots[k].score) << k;
        EXPECT_EQ(a.slots[k].boarding.x, b.slots[k].boarding.x) << k;
        EXPECT_EQ(a.slots[k].alighting.x, b.slots[k].alighting.x) << k;
    }
    EXPECT_EQ(found.listFlags().contents, clicked.listFlags().contents);
    EXPECT_EQ(found.listFlags().awaitingDestination, clicked.listFlags().awaitingDestination);
    EXPECT_EQ(found.viewState().start.x, clicked.viewState().start.x);
    EXPECT_EQ(found.viewState().start.y, clicked.viewState().start.y);
    EXPECT_EQ(found.surfaces().working, clicked.surfaces().working);
}

// Types text into a widget key by key. (QTest::keyClicks takes ASCII alone.)
void type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Gives a window the keyboard (Qt counts a window active while a window it owns has it).
bool activate(QWidget* window) {
    window->activateWindow();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

class PlaceFinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = fixture.makeWindow();
        ASSERT_NE(window, nullptr);
        window->setPlaces(fixturePlaces());
        finder = window->placeFinder();
        ASSERT_NE(finder, nullptr);
    }
    // Opens the field and types over what it holds.
    void find(const QString& text) {
        window->findPlaceCommand();
        type(finder->field(), text);
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(finder->field(), key, modifiers);
    }
    std::vector<std::string> lines() const { return listLines(finder->matchList()); }
    bool listShown() const { return finder->matchList()->isVisibleTo(finder); }

    MapFixture fixture;
    std::unique_ptr<MapWindow> window;
    PlaceFinder* finder = nullptr;
};

TEST_F(PlaceFinderTest, TypingListsTheMatchesBestFirst) {
    EXPECT_FALSE(finder->isVisibleTo(window.get()));
    window->findPlaceCommand();
    EXPECT_TRUE(finder->isVisibleTo(window.get()));
    EXPECT_FALSE(listShown()) << "no list before anything is typed";
    EXPECT_EQ(finder->field()->placeholderText(), PlaceFinder::placeholderText());

    // Names that start with the text first (one name at two points shows where each is), then
    // a name where it starts a word.
    type(finder->field(), QStringLiteral("УЛ"));
    EXPECT_TRUE(listShown());
    EXPECT_EQ(lines(), (std::vector<std::string>{"ул. Мира  (300, 100)", "ул. Мира  (600, 112)",
                                                 "ул. Новосёлов"}));
    EXPECT_EQ(finder->matchList()->currentRow(), 0);
    // Up and Down move through the lines and stop at the ends.
    for (const auto& [key, row] : {std::pair{Qt::Key_Down, 1},
                                   {Qt::Key_Down, 2},
                                   {Qt::Key_Down, 2},
                                   {Qt::Key_Up, 1},
                                   {Qt::Key_Up, 0},
                                   {Qt::Key_Up, 0}}) {
        press(key);
        EXPECT_EQ(finder->matchList()->currentRow(), row);
    }
    // ё typed as е, anywhere in the name.
    finder->field()->clear();
    type(finder->field(), QStringLiteral("новосел"));
    EXPECT_EQ(lines(), (std::vector<std::string>{"ул. Новосёлов"}));
    // Nothing found says so, and Enter then does nothing.
    type(finder->field(), QStringLiteral("xyz"));
    EXPECT_EQ(lines(), (std::vector<std::string>{PlaceFinder::nothingFoundText().toStdString()}));
    EXPECT_TRUE(finder->matches().empty());
    press(Qt::Key_Return);
    EXPECT_EQ(window->routeList(), nullptr);
    EXPECT_FALSE(window->listFlags().awaitingDestination);
    // Nothing typed, no list.
    finder->field()->clear();
    EXPECT_FALSE(listShown());

    // At most kShownMatches lines.
    PlaceTable many;
    for (int k = 0; k < 15; ++k) {
        many.places.push_back({"Остановка " + std::to_string(k), k, k, "stop"});
    }
    window->setPlaces(many);
    type(finder->field(), QStringLiteral("останов"));
    EXPECT_EQ(finder->matchList()->count(), PlaceFinder::kShownMatches);
    EXPECT_EQ(lines().front(), "Остановка 0");
}

// Enter on one name and then on another is the same trip query as two left clicks at those
// places' pixels, in a second window.
TEST_F(PlaceFinderTest, EnterTwiceRunsTheTripOfTwoClicks) {
    find(QStringLiteral("вокзальн"));
    press(Qt::Key_Return);
    // The start is placed and marked, the field stays with its text selected for the next name.
    EXPECT_TRUE(window->listFlags().awaitingDestination);
    EXPECT_EQ(window->viewState().start.x, 100);
    EXPECT_EQ(window->viewState().start.y, 405);
    ASSERT_TRUE(window->mapView()->startMarker().has_value());
    ASSERT_TRUE(window->mapView()->placeMarker().has_value());
    EXPECT_EQ(window->mapView()->placeMarker()->y, 405);
    EXPECT_EQ(window->mapView()->cursor().shape(), fixture.cursors.destination.shape());
    EXPECT_TRUE(finder->isVisibleTo(window.get()));
    EXPECT_TRUE(finder->field()->hasSelectedText());
    EXPECT_FALSE(listShown());

    type(finder->field(), QStringLiteral("рассвет"));
    EXPECT_EQ(lines(), (std::vector<std::string>{"Завод «Рассвет»"}));
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(window->listFlags().awaitingDestination);
    EXPECT_EQ(window->viewState().destination.x, 700);
    EXPECT_EQ(window->mapView()->placeMarker()->x, 700);
    EXPECT_FALSE(window->mapView()->startMarker().has_value());
    EXPECT_EQ(routeLines(*window), (std::vector<std::string>{"27"}));

    MapFixture other;
    const std::unique_ptr<MapWindow> clicked = other.makeWindow();
    ASSERT_NE(clicked, nullptr);
    // The same places, which the trip's tooltip names.
    clicked->setPlaces(window->placeTable());
    QTest::mouseClick(clicked->mapView(), Qt::LeftButton, {}, QPoint(100, 405));
    QTest::mouseClick(clicked->mapView(), Qt::LeftButton, {}, QPoint(700, 406));
    expectSameQuery(*window, *clicked);
    EXPECT_EQ(window->viewState().destination.y, clicked->viewState().destination.y);
}

// Shift+Enter, a click on a line with Shift or with the right button: a right click there.
TEST_F(PlaceFinderTest, ShiftEnterIsARightClickAtThePlace) {
    MapFixture other;
    const std::unique_ptr<MapWindow> clicked = other.makeWindow();
    ASSERT_NE(clicked, nullptr);
    clicked->setPlaces(window->placeTable());
    QTest::mouseClick(clicked->mapView(), Qt::RightButton, {}, QPoint(100, 106));
    ASSERT_FALSE(routeLines(*clicked).empty());

    const std::vector<std::function<void()>> ways = {
        [&] { press(Qt::Key_Return, Qt::ShiftModifier); },
        [&] {
            QListWidget* list = finder->matchList();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                              list->visualItemRect(list->item(0)).center());
        },
        [&] {
            QListWidget* list = finder->matchList();
            QTest::mouseClick(list->viewport(), Qt::RightButton, {},
                              list->visualItemRect(list->item(0)).center());
        },
    };
    for (size_t k = 0; k < ways.size(); ++k) {
        SCOPED_TRACE(k);
        window->clearCommand();
        find(QStringLiteral("рынок"));
        ways[k]();
        expectSameQuery(*window, *clicked);
        EXPECT_EQ(window->listFlags().contents, RouteListContents::wholeRoutes);
        ASSERT_TRUE(window->mapView()->placeMarker().has_value());
        EXPECT_EQ(window->mapView()->placeMarker()->x, 100);
    }
    // A plain click on a line is a left click.
    find(QStringLiteral("рынок"));
    QListWidget* list = finder->matchList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    EXPECT_TRUE(window->listFlags().awaitingDestination);
}

TEST_F(PlaceFinderTest, TheViewIsCentredOnThePlaceAsFarAsItScrolls) {
    const MapViewState& state = window->viewState();
    find(QStringLiteral("новосёлов"));
    press(Qt::Key_Return);
    EXPECT_EQ(state.scrollX, 1000 - state.viewWidth / 2);
    EXPECT_EQ(state.scrollY, 600 - state.viewHeight / 2);
    EXPECT_EQ(window->horizontalBar()->value(), state.scrollX);
    EXPECT_EQ(window->verticalBar()->value(), state.scrollY);
    // A place in the far corner: the view goes as far as it can.
    find(QStringLiteral("угол"));
    press(Qt::Key_Return);
    EXPECT_EQ(state.scrollX, MapFixture::kWidth - state.viewWidth);
    EXPECT_EQ(state.scrollY, MapFixture::kHeight - state.viewHeight);
    // The trip query went on from the first place to this one, as two clicks would.
    EXPECT_EQ(state.start.x, 1000);
    EXPECT_EQ(state.destination.x, 1995);
}

TEST_F(PlaceFinderTest, SitsAtTheViewsTopRightAndKeepsItsClicksFromTheMap) {
    window->findPlaceCommand();
    const QRect area = finder->geometry();
    const QWidget* view = window->mapView();
    EXPECT_EQ(area.top(), PlaceFinder::kMargin);
    EXPECT_EQ(area.right(), view->width() - 1 - PlaceFinder::kMargin);
    EXPECT_EQ(area.width(), PlaceFinder::kWidest);
    // Its frame, its field and its list take their clicks: no start is placed below them.
    QTest::mouseClick(finder, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseClick(finder->field(), Qt::LeftButton, {}, QPoint(5, 5));
    type(finder->field(), QStringLiteral("xyz"));
    QListWidget* list = finder->matchList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    EXPECT_FALSE(window->listFlags().awaitingDestination);
    EXPECT_EQ(window->routeList(), nullptr);

    // A click on the map, and "Очистить", take the mark away.
    finder->field()->clear();
    type(finder->field(), QStringLiteral("рынок"));
    press(Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_TRUE(window->mapView()->placeMarker().has_value());
    window->clearCommand();
    EXPECT_FALSE(window->mapView()->placeMarker().has_value());
    press(Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_TRUE(window->mapView()->placeMarker().has_value());
    QTest::mouseClick(window->mapView(), Qt::RightButton, {}, QPoint(50, 300));
    EXPECT_FALSE(window->mapView()->placeMarker().has_value());
}

TEST_F(PlaceFinderTest, CtrlFOpensTheFieldAndEscClosesIt) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(activate(window.get()));
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(finder->isVisible());
    EXPECT_TRUE(finder->field()->hasFocus());
    type(QApplication::focusWidget(), QStringLiteral("мира"));
    EXPECT_EQ(finder->matchList()->count(), 2);
    // Ctrl+F again keeps the text, selected, to be typed over.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(finder->field()->selectedText(), QStringLiteral("мира"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(finder->isVisible());
    EXPECT_EQ(window->routeList(), nullptr) << "Esc chose nothing";
    // The window has the keyboard again: the arrow keys scroll the map.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    ASSERT_NE(focus, finder->field());
    QTest::keyClick(focus, Qt::Key_Down);
    EXPECT_EQ(window->viewState().scrollY, 10);
}

TEST_F(PlaceFinderTest, ACityWithoutPlacesSaysSo) {
    window->setPlaces({});
    window->findPlaceCommand();
    EXPECT_EQ(finder->field()->placeholderText(), PlaceFinder::noPlacesText());
    EXPECT_TRUE(finder->field()->isReadOnly());
    type(finder->field(), QStringLiteral("рынок"));
    EXPECT_EQ(finder->field()->text(), QString());
    press(Qt::Key_Return);
    EXPECT_EQ(window->routeList(), nullptr);
    press(Qt::Key_Escape);
    EXPECT_FALSE(finder->isVisibleTo(window.get()));
    // A window is made without places until it is given some.
    MapFixture other;
    const std::unique_ptr<MapWindow> bare = other.makeWindow();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->placeFinder()->field()->placeholderText(), PlaceFinder::noPlacesText());
}

}  // namespace
