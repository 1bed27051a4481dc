/*
 * Drives a map window as a user does, with simulated clicks, keys, wheel turns and menu commands,
 * and checks what this leaves in its view state, its list and its pixels. Tests on the shared
 * fixture start from a fresh, hidden window and show it where they need real geometry, painting or
 * the keyboard. A first left click places a start, a second runs the trip query, and the list and
 * the drawn surface are then read back. Expected scroll positions come from the map's size and the
 * view size measured at run time, so they hold for different screens.
 */
#include "shell/map_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "display/print_map.h"
#include "shell/about_dialog.h"
#include "shell/dialog_units.h"
#include "shell/help_window.h"
#include "shell/parameters_dialog.h"
#include "shell/trip_tooltip.h"
#include "tests/shell/map_fixture.h"

using namespace korvane::display;
using namespace korvane::planning;
using namespace korvane::routes;
using namespace korvane::shell;

namespace {

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    // The counter sits in front of the widget as an event filter, so the widget needs no change to
    // be observed.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    // Pending events are handled first, because Qt queues repaints asked for with update(); read
    // any earlier, the count would miss them. Reading also resets the count, so a call whose
    // result is dropped sets a new baseline before the step under test.
    int take() {
        QApplication::processEvents();
        const int painted = m_paints;
        m_paints = 0;
        return painted;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++m_paints;
        }
        // Returning false lets the event go on to the widget, which still paints itself.
        return false;
    }

private:
    int m_paints = 0;
};

// The texts of the route list, top to bottom. A window whose list has not been made yet gives the
// same empty result as one whose list has no lines.
std::vector<std::string> lines(const MapWindow& window) {
    std::vector<std::string> out;
    if (window.routeList() == nullptr) {
        return out;
    }
    const QListWidget* list = window.routeList()->listBox();
    for (int i = 0; i < list->count(); ++i) {
        out.push_back(list->item(i)->text().toStdString());
    }
    return out;
}

// The caller says how many slots count, since that depends on the query: shownCount after a trip
// query, count after a zone query, the number of routes after a listing.
std::vector<std::string> slotNumbers(const CandidateTable& table, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(std::to_string(table.slots[static_cast<size_t>(i)].routeNumber));
    }
    return out;
}

// Finds a command by its exact text, with its "&" and dots: "&About ..." matches, "About" does
// not. An entry of the bar is compared before the items of its own menu, and only one level of
// menus is searched.
QAction* command(QMenuBar* bar, const QString& text) {
    for (QAction* action : bar->actions()) {
        if (action->text() == text) {
            return action;
        }
        if (action->menu() != nullptr) {
            for (QAction* item : action->menu()->actions()) {
                if (item->text() == text) {
                    return item;
                }
            }
        }
    }
    ADD_FAILURE() << "no command " << text.toStdString();
    return nullptr;
}

// A wheel or touchpad event: angle in eighths of a degree, pixels from a touchpad.
void wheel(QWidget* widget, QPoint angle, QPoint pixels = QPoint(),
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The place under the pointer is the same for every wheel event; the tests vary only the
    // deltas, the modifiers and the widget that receives them.
    const QPointF at(10, 10);
    QWheelEvent event(at, widget->mapToGlobal(at), pixels, angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    // sendEvent returns after the widget has handled the event, so the caller can read the new
    // scroll position at once.
    QApplication::sendEvent(widget, &event);
}

// Shorthand for a plain vertical wheel. One notch of a usual mouse is 15 degrees, which makes 15 *
// 8 = 120 here; a positive delta means away from the user.
void wheel(QWidget* widget, int delta) {
    wheel(widget, QPoint(0, delta));
}

// Whether the action opens a modal dialog of the given type; check looks at it before it is
// closed again.
template <class Dialog>
bool opensModal(
    const std::function<void()>& action,
    const std::function<void(Dialog&)>& check = [](Dialog&) {}) {
    // A modal dialog runs its own event loop inside action(), which does not return until the
    // dialog closes. The look at the dialog is therefore queued beforehand with a zero timer and
    // runs from within that loop; done(0) then ends the loop and lets action() return.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        if (auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget())) {
            seen = true;
            check(*dialog);
            dialog->done(0);
        }
    });
    action();
    // If action() opened nothing, the timer is still waiting. It has to fire here, while seen and
    // check, which its lambda holds by reference, are still alive.
    QApplication::processEvents();
    return seen;
}

// Gives a window the keyboard. (Waiting for the window to be active is not enough: Qt counts a
// window active while a window it owns has the keyboard.)
bool activate(QWidget* window) {
    // The request may take effect only after some events, so the wait keeps processing them until
    // the window is the active one, or gives false when Qt's default time runs out. Callers assert
    // on the result before they send keys.
    window->activateWindow();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// Finds the help window by its object name among the children of the map window, at any depth. A
// null result means that no help window has been made, which several tests rely on.
QWidget* helpWindowOf(const QWidget& window) {
    return window.findChild<QWidget*>(QString::fromLatin1(HelpWindow::kObjectName));
}

// The rows of the map around one route, the width of the drawn lines and a little more.
QRect band(int y) {
    // Columns 150 to 649 stay clear of the boarding and alighting places near x = 100 and x = 700.
    // The bands of the two close routes do not touch: y = 100 covers rows 99 to 101, y = 112
    // covers rows 111 to 113.
    return QRect(150, y - 1, 500, 3);
}

// Common ground for the tests on the full-size map. The window is declared after the fixture and
// so is destroyed before it. The view belongs to the window: a test that replaces the window must
// fetch the view again, or the pointer is left dangling.
class MapWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = fixture.makeWindow();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // window without checking it again.
        ASSERT_NE(window, nullptr);
        view = window->mapView();
    }
    // Click positions are in view coordinates. They equal map coordinates only while both scroll
    // offsets are 0, as they are in a new window.
    void leftClick(QPoint at) { QTest::mouseClick(view, Qt::LeftButton, {}, at); }
    void rightClick(QPoint at) { QTest::mouseClick(view, Qt::RightButton, {}, at); }
    void trigger(const QString& text) { command(window->menuBar(), text)->trigger(); }

    MapFixture fixture;
    std::unique_ptr<MapWindow> window;
    MapView* view = nullptr;
};

// Pins down the title, the window buttons, the order and spelling of the menus, and the keys of
// the commands.
TEST_F(MapWindowTest, WindowAndMenu) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Bus"));
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

    // Flattens the menu bar to one string an entry, each menu item followed by ";". An item
    // without text, such as a separator, shows as an extra ";", as before "Найти место…" in the
    // expected list. Order, ampersands and dots all take part in the comparison.
    std::vector<std::string> bar;
    for (QAction* entry : window->menuBar()->actions()) {
        std::string text = entry->text().toStdString();
        if (entry->menu() != nullptr) {
            text += " [";
            for (QAction* item : entry->menu()->actions()) {
                text += item->text().toStdString() + ";";
            }
            text += "]";
        }
        bar.push_back(text);
    }
    const std::vector<std::string> expected = {
        "&File [Печать;Открыть город…;E&xit;]",
        "Маршруты",
        "Очистить",
        "Параметры",
        "Вид [Крупнее;Мельче;Обычный масштаб;;Найти место…;]",
        "&Help [Справка;&About ...;]"};
    EXPECT_EQ(bar, expected);
    // The zoom's keys are its menu items' own, shown beside them.
    std::vector<std::string> zoomKeys;
    // Asking for shortcuts() rather than shortcut() matters here, as the zoom in has two keys,
    // "Ctrl++" and "Ctrl+=".
    for (const char* text : {"Крупнее", "Мельче", "Обычный масштаб"}) {
        for (const QKeySequence& key :
             command(window->menuBar(), QString::fromUtf8(text))->shortcuts()) {
            zoomKeys.push_back(key.toString().toStdString());
        }
    }
    EXPECT_EQ(zoomKeys, (std::vector<std::string>{"Ctrl++", "Ctrl+=", "Ctrl+-", "Ctrl+0"}));

    // The accelerators belong to the map window alone.
    std::vector<std::string> keys;
    // These are the actions added to the window itself; the menu items looked at above belong to
    // their menus and are not in this list.
    for (QAction* action : window->actions()) {
        EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut);
        for (const QKeySequence& key : action->shortcuts()) {
            keys.push_back(key.toString().toStdString());
        }
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"Alt+/", "Alt+?", "F1"}));
}

TEST_F(MapWindowTest, ViewSizeIsTheClientAreaLessMenuAndScrollBars) {
    const QSize client = window->size();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // A precondition of the test: on a screen larger than the map the window would not be cut
    // down, and the scroll ranges below would mean something else.
    ASSERT_LT(available.width(), MapFixture::kWidth);
    ASSERT_LT(available.height(), MapFixture::kHeight);
    EXPECT_EQ(window->geometry(), available);  // the map, cut down to the screen
    // A reference to the window's own state, not a copy: it shows each later change without being
    // fetched again.
    const MapViewState& state = window->viewState();
    // The window is not shown yet, so the size hints of the bars and the menu are used; their
    // actual geometry is not settled before a layout.
    EXPECT_EQ(state.viewWidth, client.width() - window->verticalBar()->sizeHint().width());
    EXPECT_EQ(state.viewHeight, client.height() - window->menuBar()->sizeHint().height() -
                                    window->horizontalBar()->sizeHint().height());
    EXPECT_EQ(view->size(), QSize(state.viewWidth, state.viewHeight));

    // Each bar's thumb reaches one position past L, and its page is the view.
    const QScrollBar* vertical = window->verticalBar();
    const QScrollBar* horizontal = window->horizontalBar();
    EXPECT_EQ(vertical->minimum(), 0);
    // L is the last scroll position, map size less view size. With a view 500 pixels high it would
    // be 1800 - 500 = 1300 and the bar's maximum 1301. The position beyond L is one the thumb can
    // reach but the map does not scroll to.
    EXPECT_EQ(vertical->maximum(), MapFixture::kHeight - state.viewHeight + 1);
    EXPECT_EQ(vertical->pageStep(), state.viewHeight);
    EXPECT_EQ(horizontal->maximum(), MapFixture::kWidth - state.viewWidth + 1);
    EXPECT_EQ(horizontal->pageStep(), state.viewWidth);
}

// The view size is the view's own, at every window size, and the bars follow it; each size is
// scrolled to both ends, where the view shows the map's corners at its own corners.
TEST_F(MapWindowTest, ViewSizeAndScrollRangesFollowTheWindow) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QImage& map = window->surfaces().working;
    // The unary plus turns each lambda, which captures nothing, into a plain function pointer. All
    // entries then have one type, which the braced list needs.
    const auto steps = {
        +[](MapWindow& w) { w.resize(800, 500); }, +[](MapWindow& w) { w.showMaximized(); },
        +[](MapWindow& w) { w.showNormal(); },     +[](MapWindow& w) { w.resize(420, 300); },
        +[](MapWindow& w) { w.resize(790, 590); },
    };
    int step = 0;
    for (const auto& resize : steps) {
        SCOPED_TRACE(step++);
        // Each size starts from the far end of the one before, which may now lie past the end.
        resize(*window);
        QApplication::processEvents();
        const MapViewState& state = window->viewState();
        // The sizes are asserted rather than expected because all the limits below are computed
        // from them.
        ASSERT_EQ(QSize(state.viewWidth, state.viewHeight), view->size());
        const int32_t lastX = MapFixture::kWidth - state.viewWidth;
        const int32_t lastY = MapFixture::kHeight - state.viewHeight;
        // A larger view lowers the last position, so an offset left from the smaller view has to
        // be pulled back; otherwise the view would reach past the map's edge. The bars are checked
        // against the same state, since they must not keep the old value.
        EXPECT_LE(state.scrollX, lastX);
        EXPECT_LE(state.scrollY, lastY);
        EXPECT_EQ(window->horizontalBar()->value(), state.scrollX);
        EXPECT_EQ(window->verticalBar()->value(), state.scrollY);
        EXPECT_EQ(window->verticalBar()->maximum(), lastY + 1);
        EXPECT_EQ(window->horizontalBar()->maximum(), lastX + 1);
        EXPECT_EQ(window->verticalBar()->pageStep(), state.viewHeight);
        EXPECT_EQ(window->horizontalBar()->pageStep(), state.viewWidth);

        // Ctrl+Home goes to the start in both directions, so view pixel (0, 0) must show map pixel
        // (0, 0).
        QTest::keyClick(window.get(), Qt::Key_Home, Qt::ControlModifier);
        QImage shown = view->grab().toImage();
        EXPECT_EQ(shown.pixel(0, 0), map.pixel(0, 0));
        // The map is palettised and the grabbed picture is not. Images of different formats do not
        // compare equal, so the piece of the map is converted first.
        EXPECT_EQ(shown.copy(0, 0, 50, 50), map.copy(0, 0, 50, 50).convertToFormat(shown.format()));

        QTest::keyClick(window.get(), Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(state.scrollX, lastX);
        EXPECT_EQ(state.scrollY, lastY);
        shown = view->grab().toImage();
        ASSERT_EQ(shown.size(), view->size());
        // Adding the last position takes a view position to its map position. At the right edge
        // this is (width - 50) + (2000 - width) = 1950 whatever the view's width, so the square
        // compared is the last 50 columns and rows of the map.
        const QRect corner(shown.width() - 50, shown.height() - 50, 50, 50);
        EXPECT_EQ(shown.copy(corner),
                  map.copy(corner.translated(lastX, lastY)).convertToFormat(shown.format()))
            << "the map's bottom-right corner at the view's";
    }
    // A map no larger than the view in one direction: its bar is disabled at 0.
    window->showNormal();
    // The window system may refuse a window wider than the screen, so the checks below run only if
    // the view really became wider than the map.
    window->resize(MapFixture::kWidth + 100, 400);
    QApplication::processEvents();
    if (view->width() > MapFixture::kWidth) {
        EXPECT_FALSE(window->horizontalBar()->isEnabled());
        EXPECT_EQ(window->viewState().scrollX, 0);
    }
}

TEST_F(MapWindowTest, RouteListFollowsTheMapView) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The first left click makes the route list window, which does not exist before it.
    leftClick(QPoint(100, 106));
    RouteListWindow* routeList = window->routeList();
    ASSERT_NE(routeList, nullptr);
    const auto steps = {
        +[](MapWindow& w) { w.move(120, 90); },   +[](MapWindow& w) { w.resize(600, 400); },
        +[](MapWindow& w) { w.showMaximized(); }, +[](MapWindow& w) { w.showNormal(); },
        +[](MapWindow& w) { w.move(33, 44); },
    };
    int step = 0;
    for (const auto& change : steps) {
        SCOPED_TRACE(step++);
        change(*window);
        QApplication::processEvents();
        // The list is a top-level window, which Qt does not move along with its parent. Its corner
        // must be put back on the view's corner after each move and resize, and the events that
        // cause this are handled just before.
        EXPECT_EQ(routeList->pos(), view->mapToGlobal(QPoint(0, 0)));
    }
}

// The scroll requests as the bars make them, at both ends of each bar: the new position, the
// thumb, and whether the map was repainted.
TEST_F(MapWindowTest, ScrollRequestsAtBothLimits) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The counter is emptied once the window is on the screen, so that its first paints are not
    // taken for the effect of a scroll.
    PaintCounter paints(view);
    paints.take();

    // What differs between the two bars, so that one loop can test both. The pointer to member
    // picks scrollY or scrollX out of the view state.
    struct Axis {
        const char* name;
        QScrollBar* bar;
        const int32_t MapViewState::*position;
        int32_t largest;
        int32_t page;
    };
    const MapViewState& state = window->viewState();
    const Axis axes[] = {
        {"vertical", window->verticalBar(), &MapViewState::scrollY,
         MapFixture::kHeight - state.viewHeight, state.viewHeight},
        {"horizontal", window->horizontalBar(), &MapViewState::scrollX,
         MapFixture::kWidth - state.viewWidth, state.viewWidth},
    };
    enum Gesture { kLineUp, kLineDown, kPageUp, kPageDown, kToMinimum, kToMaximum, kDrag };
    struct Case {
        const char* name;
        Gesture gesture;
        int from;   // -1: L
        int thumb;  // for kDrag: the thumb's position; -1: L + 1
        int to;     // -1: L, -2: the page size, -3: L - page
    };
    // One line is 10 pixels and one page is the view's size. Near an end the move is cut short: a
    // line up from 4 gives 0, not -6. The requests for the very top and bottom are ignored, so 33
    // stays 33.
    const Case cases[] = {
        {"line up at 0", kLineUp, 0, 0, 0},
        {"page up at 0", kPageUp, 0, 0, 0},
        {"line up near 0", kLineUp, 4, 0, 0},
        {"line down at 0", kLineDown, 0, 0, 10},
        {"page down at 0", kPageDown, 0, 0, -2},
        {"line down at L", kLineDown, -1, 0, -1},
        {"page down at L", kPageDown, -1, 0, -1},
        {"page up at L", kPageUp, -1, 0, -3},
        {"thumb dragged one past L", kDrag, 0, -1, -1},
        {"thumb dragged to 7", kDrag, 0, 7, 7},
        {"top changes nothing", kToMinimum, 33, 0, 33},
        {"bottom changes nothing", kToMaximum, 33, 0, 33},
    };
    for (const Axis& axis : axes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(axis.name) + ": " + c.name);
            // Turns the placeholders of the table into positions of the current axis. With a view
            // 500 pixels high on the 1800 pixel map, -1 gives 1300, -2 gives 500 and -3 gives 800;
            // other values stand for themselves.
            const auto resolve = [&](int value) {
                switch (value) {
                    case -1:
                        return axis.largest;
                    case -2:
                        return axis.page;
                    case -3:
                        return axis.largest - axis.page;
                    default:
                        return value;
                }
            };
            // Start at the case's position by dragging the thumb there.
            axis.bar->setSliderDown(true);
            // While the slider is down, Qt reports a new position as a movement of the thumb, the
            // same path a drag with the mouse takes.
            axis.bar->setSliderPosition(resolve(c.from));
            axis.bar->setSliderDown(false);
            // From a wrong starting position the gesture would prove nothing, so the test stops
            // here.
            ASSERT_EQ(state.*axis.position, resolve(c.from));
            // Drops the repaints caused by moving to the starting position.
            paints.take();

            // triggerAction sends the request that a click on the bar's arrows or on its track
            // makes, without depending on where the style draws them.
            switch (c.gesture) {
                case kLineUp:
                    axis.bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
                    break;
                case kLineDown:
                    axis.bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
                    break;
                case kPageUp:
                    axis.bar->triggerAction(QAbstractSlider::SliderPageStepSub);
                    break;
                case kPageDown:
                    axis.bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                    break;
                case kToMinimum:
                    axis.bar->triggerAction(QAbstractSlider::SliderToMinimum);
                    break;
                case kToMaximum:
                    axis.bar->triggerAction(QAbstractSlider::SliderToMaximum);
                    break;
                case kDrag:
                    axis.bar->setSliderDown(true);
                    // For -1 the thumb goes to L + 1, the bar's maximum. The map stops at L, and
                    // the bar must come back to L with it.
                    axis.bar->setSliderPosition(c.thumb == -1 ? axis.largest + 1 : c.thumb);
                    axis.bar->setSliderDown(false);
                    break;
            }
            const int expected = resolve(c.to);
            EXPECT_EQ(state.*axis.position, expected);
            EXPECT_EQ(axis.bar->value(), expected);
            // Qt keeps the thumb's position apart from the bar's value. Both are compared, so a
            // thumb left standing at L + 1 would show up here.
            EXPECT_EQ(axis.bar->sliderPosition(), expected);
            // The view must repaint exactly when the position changed: a line up from 4 to 0
            // paints, a line down at L does not.
            const bool moved = expected != resolve(c.from);
            EXPECT_EQ(paints.take() > 0, moved);
        }
    }
}

TEST_F(MapWindowTest, ThumbTrackingRepaintsLive) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    PaintCounter paints(view);
    paints.take();
    QScrollBar* bar = window->verticalBar();
    bar->setSliderDown(true);
    // The map has to follow while the thumb is still held. The step from 60 to 61 shows that even
    // a single pixel is acted on at once.
    for (int position : {5, 60, 61}) {
        bar->setSliderPosition(position);
        EXPECT_EQ(window->viewState().scrollY, position);
        EXPECT_GT(paints.take(), 0) << position;
    }
    bar->setSliderDown(false);
    EXPECT_EQ(window->viewState().scrollY, 61);
    // The last position was already shown during the drag, so letting go changes nothing and
    // paints nothing.
    EXPECT_EQ(paints.take(), 0);
}

TEST_F(MapWindowTest, WheelAndTouchpad) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    PaintCounter paints(view);
    const MapViewState& state = window->viewState();
    const int32_t lastY = MapFixture::kHeight - state.viewHeight;
    const int32_t lastX = MapFixture::kWidth - state.viewWidth;
    // A row gives a starting position, one wheel event and the position it must lead to, each as a
    // horizontal and a vertical part.
    struct Case {
        const char* name;
        QPoint from;  // -1: L, -2: L - 5
        QPoint angle;
        QPoint pixels;
        Qt::KeyboardModifiers modifiers;
        QPoint to;  // -1: L
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // The expected moves fit one pixel for every 6 units of angle, rounded toward zero: 120 gives
    // 20, 5 gives 0 and -11 gives 1. Where an event carries pixels as well, these win: with an
    // angle of 120 and 33 pixels the view goes from 100 to 67, not to 80. Shift sends a vertical
    // turn to the horizontal direction.
    const Case cases[] = {
        {"a notch away from the user moves the view up the map",
         {0, 40},
         {0, 120},
         {},
         none,
         {0, 20}},
        {"a notch toward the user moves it down", {0, 0}, {0, -120}, {}, none, {0, 20}},
        {"a delta of 5 moves nothing", {0, 40}, {0, 5}, {}, none, {0, 40}},
        {"a delta of -11 moves one pixel", {0, 40}, {0, -11}, {}, none, {0, 41}},
        {"past the end stops at L", {0, -2}, {0, -120}, {}, none, {0, -1}},
        {"past the start stops at 0", {0, 7}, {0, 120}, {}, none, {0, 0}},
        {"at 0 away from the user stays", {0, 0}, {0, 120}, {}, none, {0, 0}},
        {"a horizontal wheel to the left", {40, 0}, {120, 0}, {}, none, {20, 0}},
        {"a horizontal wheel to the right", {40, 0}, {-120, 0}, {}, none, {60, 0}},
        {"horizontally past the end", {-2, 0}, {-120, 0}, {}, none, {-1, 0}},
        {"Shift + wheel toward the user moves right",
         {40, 30},
         {0, -120},
         {},
         Qt::ShiftModifier,
         {60, 30}},
        {"a two-finger swipe in both directions", {0, 0}, {}, {-3, -7}, none, {3, 7}},
        {"a swipe moves by its pixels", {100, 100}, {0, 120}, {0, 33}, none, {100, 67}},
        {"a swipe past the ends stops there", {-2, 4}, {}, {-400, 400}, none, {-1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The placeholders are resolved for each direction separately, because the last position
        // differs between width and height.
        const auto x = [&](int v) { return v == -1 ? lastX : v == -2 ? lastX - 5 : v; };
        const auto y = [&](int v) { return v == -1 ? lastY : v == -2 ? lastY - 5 : v; };
        // Setting a bar's value moves the map as well, which the two asserts below confirm before
        // the wheel is turned.
        window->horizontalBar()->setValue(x(c.from.x()));
        window->verticalBar()->setValue(y(c.from.y()));
        ASSERT_EQ(state.scrollX, x(c.from.x()));
        ASSERT_EQ(state.scrollY, y(c.from.y()));
        paints.take();
        wheel(view, c.angle, c.pixels, c.modifiers);
        EXPECT_EQ(state.scrollX, x(c.to.x()));
        EXPECT_EQ(state.scrollY, y(c.to.y()));
        EXPECT_EQ(window->horizontalBar()->value(), state.scrollX);
        EXPECT_EQ(window->verticalBar()->value(), state.scrollY);
        // The unresolved values can be compared directly: -1 and -2 stand for different positions,
        // so from and to differ exactly where a movement is expected.
        EXPECT_EQ(paints.take() > 0, c.from != c.to);
    }
    // Over a scroll bar the wheel scrolls the map the same way.
    window->horizontalBar()->setValue(0);
    window->verticalBar()->setValue(100);
    // A vertical turn over the horizontal bar still moves the map vertically, 100 - 20 = 80,
    // instead of being used up by the bar beneath the pointer. The next turn checks the opposite
    // pairing: 0 + 20 = 20.
    wheel(window->horizontalBar(), 120);
    EXPECT_EQ(state.scrollY, 80);
    wheel(window->verticalBar(), QPoint(-120, 0));
    EXPECT_EQ(state.scrollX, 20);
}

TEST_F(MapWindowTest, ScrollKeys) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const MapViewState& state = window->viewState();
    const int32_t lastY = MapFixture::kHeight - state.viewHeight;
    const int32_t lastX = MapFixture::kWidth - state.viewWidth;
    // A row presses one key from a given position. The plain keys change one direction only, so
    // the other coordinate in the row must come out as it went in; the two Ctrl keys change both.
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QPoint from;  // -1: L
        QPoint to;    // -1: L, -3: the view's height or width
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Arrows move by 10 pixels, page keys by the view's height. Page down from 0 therefore lands
    // on the view height itself, and page up from 30 stops at 0, a page being larger than 30.
    const Case cases[] = {
        {"down", Qt::Key_Down, none, {5, 0}, {5, 10}},
        {"down at the end", Qt::Key_Down, none, {5, -1}, {5, -1}},
        {"up", Qt::Key_Up, none, {5, 25}, {5, 15}},
        {"up near the start", Qt::Key_Up, none, {5, 4}, {5, 0}},
        {"right", Qt::Key_Right, none, {0, 5}, {10, 5}},
        {"right at the end", Qt::Key_Right, none, {-1, 5}, {-1, 5}},
        {"left", Qt::Key_Left, none, {4, 5}, {0, 5}},
        {"page down", Qt::Key_PageDown, none, {5, 0}, {5, -3}},
        {"page down near the end", Qt::Key_PageDown, none, {5, -1}, {5, -1}},
        {"page up", Qt::Key_PageUp, none, {5, 30}, {5, 0}},
        {"home", Qt::Key_Home, none, {40, 300}, {40, 0}},
        {"end", Qt::Key_End, none, {40, 300}, {40, -1}},
        {"ctrl+home", Qt::Key_Home, Qt::ControlModifier, {40, 300}, {0, 0}},
        {"ctrl+end", Qt::Key_End, Qt::ControlModifier, {40, 300}, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto x = [&](int v) { return v == -1 ? lastX : v == -3 ? state.viewWidth : v; };
        const auto y = [&](int v) { return v == -1 ? lastY : v == -3 ? state.viewHeight : v; };
        window->horizontalBar()->setValue(x(c.from.x()));
        window->verticalBar()->setValue(y(c.from.y()));
        // The key goes to the window, neither to the view nor to a bar, so this tests the window's
        // own handling of keys.
        QTest::keyClick(window.get(), c.key, c.modifiers);
        EXPECT_EQ(state.scrollX, x(c.to.x()));
        EXPECT_EQ(state.scrollY, y(c.to.y()));
        EXPECT_EQ(window->horizontalBar()->value(), state.scrollX);
        EXPECT_EQ(window->verticalBar()->value(), state.scrollY);
    }
    // Keys that do not scroll go on: F1 still opens the help.
    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_NE(helpWindowOf(*window), nullptr);
}

// The trip query states: each row of the state table, with what it leaves in the list.
TEST_F(MapWindowTest, TripQueryStates) {
    // The start and the destination lie midway between y = 100 and y = 112, 6 pixels from each
    // route, so neither route is favoured by the walk.
    const QPoint start(100, 106);  // between routes 0 and 1, whose trips are shown
    const QPoint destination(700, 106);
    const QPoint zone(400, 100);  // on route 0 only
    // Each case is a short script of events with the state it must leave behind: whether a
    // destination is awaited, what kind of list is shown and its lines.
    struct Case {
        const char* name;
        const char* events;  // 'z' a zone query first, 'a' a first left click (Awaiting), then
                             // the event: 'L' left click, 'R' right click, 'M' "Маршруты",
                             // 'C' "Очистить", 'P' "Параметры", 'A' "&About ...",
                             // 'H' "Справка", 'S' scrolling by bar and wheel
        bool awaiting;
        RouteListContents contents;
        std::vector<std::string> lines;  // the route list afterwards
    };
    // Table order, as the fixture filled it, not sorted by number: route 3 comes last.
    const std::vector<std::string> all = {"5", "12", "27", "3"};
    constexpr RouteListContents nothing = RouteListContents::nothing;
    constexpr RouteListContents trips = RouteListContents::trips;
    constexpr RouteListContents routes = RouteListContents::wholeRoutes;
    // Cases beginning with "z" first put the zone query's "5" in the list. An event that changes
    // nothing can then be told from one that empties or refills the list.
    const Case cases[] = {
        {"idle, left click places the start", "L", true, nothing, {}},
        {"idle, right click is a zone query", "R", false, routes, {"5"}},
        {"idle, Маршруты lists the routes", "M", false, routes, all},
        {"awaiting, left click runs the trip query", "aL", false, trips, {"5", "12"}},
        {"awaiting, right click abandons the trip query", "aR", false, routes, {"5"}},
        {"awaiting, Маршруты abandons it too", "aM", false, routes, all},
        {"first click after a zone query keeps its list", "zL", true, routes, {"5"}},
        {"a trip query after a zone query takes the list", "zaL", false, trips, {"5", "12"}},
        {"awaiting, Очистить changes nothing", "zaC", true, routes, {"5"}},
        {"awaiting, Параметры changes nothing", "zaP", true, routes, {"5"}},
        {"awaiting, About changes nothing", "zaA", true, routes, {"5"}},
        {"awaiting, Справка changes nothing", "zaH", true, routes, {"5"}},
        {"awaiting, scrolling changes nothing", "zaS", true, routes, {"5"}},
        {"idle, Очистить changes nothing", "zC", false, routes, {"5"}},
        {"idle, scrolling changes nothing", "zS", false, routes, {"5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so nothing carries over from the one before. The old view
        // goes with its window and has to be fetched again.
        window = fixture.makeWindow();
        view = window->mapView();
        // Set by 'a' alone, to choose what a later 'L' clicks on: in "aL" it is the destination,
        // while in "zL" it is still a first click and places the start.
        bool awaiting = false;
        for (const char* event = c.events; *event != '\0'; ++event) {
            switch (*event) {
                case 'z':
                    rightClick(zone);
                    break;
                case 'a':
                    leftClick(start);
                    awaiting = true;
                    ASSERT_TRUE(window->listFlags().awaitingDestination);
                    break;
                case 'L':
                    leftClick(awaiting ? destination : start);
                    break;
                case 'R':
                    rightClick(zone);
                    break;
                case 'M':
                    trigger(QStringLiteral("Маршруты"));
                    break;
                case 'C':
                    trigger(QStringLiteral("Очистить"));
                    break;
                case 'P':
                    // The dialog is modal, so a plain trigger would wait for a user to close it;
                    // opensModal closes it and reports that it was there.
                    EXPECT_TRUE(opensModal<ParametersDialog>(
                        [this] { trigger(QStringLiteral("Параметры")); }));
                    break;
                case 'A':
                    EXPECT_TRUE(
                        opensModal<AboutDialog>([this] { trigger(QStringLiteral("&About ...")); }));
                    break;
                case 'H':
                    trigger(QStringLiteral("Справка"));
                    break;
                case 'S':
                    // From 0 a page down leads to the view's height, and the wheel notch then goes
                    // back by 20. The position is checked so that the case cannot pass without any
                    // scrolling.
                    window->verticalBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
                    window->horizontalBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
                    wheel(view, 120);
                    EXPECT_EQ(window->viewState().scrollY, window->viewState().viewHeight - 20);
                    break;
            }
        }
        EXPECT_EQ(window->listFlags().awaitingDestination, c.awaiting);
        EXPECT_EQ(window->listFlags().contents, c.contents);
        // For the first case the expected list is empty although its window has been made by the
        // click.
        EXPECT_EQ(lines(*window), c.lines);
    }
}

TEST_F(MapWindowTest, PointsAreViewPositionsPlusScrollOffsets) {
    window->verticalBar()->setValue(30);
    window->horizontalBar()->setValue(200);
    // With the offsets set above, view position (15, 25) is map position (15 + 200, 25 + 30) =
    // (215, 55). The destination follows the same rule: (500, 70) becomes (700, 100).
    leftClick(QPoint(15, 25));
    EXPECT_EQ(window->viewState().start.x, 215);
    EXPECT_EQ(window->viewState().start.y, 55);
    leftClick(QPoint(500, 70));
    EXPECT_EQ(window->viewState().destination.x, 700);
    EXPECT_EQ(window->viewState().destination.y, 100);
    // A zone query writes its point into start too, replacing the one left by the trip query.
    rightClick(QPoint(1, 2));
    EXPECT_EQ(window->viewState().start.x, 201);
    EXPECT_EQ(window->viewState().start.y, 32);
}

TEST_F(MapWindowTest, TwoQuickClicksAreTheFirstAndSecondClick) {
    // A double click arrives as a press, a release, a double-click event and a release.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 106));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(100, 106));
    // The event is built by hand with a position far from the first click. A view that took only
    // plain press events would miss it and go on waiting for the destination.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(700, 106),
                      view->mapToGlobal(QPointF(700, 106)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &twice);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(700, 106));
    // The double-click event counted as the second click: the wait is over and the trips are
    // listed.
    EXPECT_FALSE(window->listFlags().awaitingDestination);
    EXPECT_EQ(window->viewState().destination.x, 700);
    EXPECT_EQ(lines(*window), (std::vector<std::string>{"5", "12"}));
}

TEST_F(MapWindowTest, CursorChangesOnlyAtLeftRelease) {
    // Reads the cursor from the view, where the window sets it, at the moment of the call.
    const auto shape = [this] { return view->cursor().shape(); };
    const Qt::CursorShape map = Qt::CrossCursor;
    const Qt::CursorShape destination = Qt::PointingHandCursor;
    EXPECT_EQ(shape(), map);
    // Press and release are sent apart to see which of them changes the cursor. At the press it
    // must stay as it was, for the first click and for the second.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 106));
    EXPECT_EQ(shape(), map);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(100, 106));
    EXPECT_EQ(shape(), destination);
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(700, 106));
    EXPECT_EQ(shape(), destination);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(700, 106));
    EXPECT_EQ(shape(), map);

    // A right click abandons a pending trip query without touching the cursor: the next left
    // click places a new start, although the destination cursor is still shown.
    leftClick(QPoint(100, 106));
    EXPECT_EQ(shape(), destination);
    rightClick(QPoint(400, 100));
    // From here on the flag and the cursor disagree: nothing is awaited, yet the destination
    // cursor remains. Code that needs the query's state has to ask the flag.
    EXPECT_FALSE(window->listFlags().awaitingDestination);
    EXPECT_EQ(shape(), destination);
    // The press alone places the start, as the checks before the release show; only the cursor
    // waits for the release.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(300, 250));
    EXPECT_TRUE(window->listFlags().awaitingDestination);
    EXPECT_EQ(window->viewState().start.x, 300);
    EXPECT_EQ(window->viewState().start.y, 250);
    EXPECT_EQ(lines(*window), (std::vector<std::string>{"5"}));  // the zone query's list stays
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(300, 250));
    EXPECT_EQ(shape(), destination);
}

// The line number is the index into the candidate slots, which is how a choice in the list finds
// its trip or route. All three kinds of query must keep the two in step.
TEST_F(MapWindowTest, ListHoldsTheSlotsInOrder) {
    leftClick(QPoint(100, 106));
    leftClick(QPoint(700, 106));
    // The reference stays valid through the later queries, which fill the same table again.
    const CandidateTable& table = window->candidates();
    ASSERT_EQ(table.shownCount, 2);
    EXPECT_EQ(lines(*window), slotNumbers(table, table.shownCount));

    rightClick(QPoint(400, 100));
    // A zone query lists count slots, where a trip query lists shownCount.
    EXPECT_EQ(lines(*window), slotNumbers(table, table.count));
    EXPECT_EQ(lines(*window), (std::vector<std::string>{"5"}));

    trigger(QStringLiteral("Маршруты"));
    // The listing fills one slot for each route of the table.
    EXPECT_EQ(lines(*window), slotNumbers(table, fixture.routes.routeCount));
}

TEST_F(MapWindowTest, ChosenTripIsDrawnAloneWithItsWholeRoute) {
    // constBits() gives the address of the pixels without making a copy of shared data, as bits()
    // would. Equal addresses therefore mean that the two images still share one buffer.
    const MapSurfaces& surfaces = window->surfaces();
    // Until a trip is drawn the working surface is the clean one, its pixels shared.
    EXPECT_EQ(surfaces.working.constBits(), surfaces.clean.constBits());
    leftClick(QPoint(100, 106));
    EXPECT_EQ(surfaces.working.constBits(), surfaces.clean.constBits()) << "only the start";
    leftClick(QPoint(700, 106));
    EXPECT_NE(surfaces.working.constBits(), surfaces.clean.constBits()) << "the trips drawn";
    // Both shown trips are drawn, rides only.
    EXPECT_TRUE(drawnIn(surfaces, band(100)));
    EXPECT_TRUE(drawnIn(surfaces, band(112)));
    // The rectangle covers both routes over their whole length. Black is used for the parts of a
    // route outside the ride, so its absence means that only the rides are drawn before a line is
    // chosen.
    EXPECT_FALSE(colourIn(surfaces, QRect(40, 90, 720, 30), qRgb(0, 0, 0)));

    const CandidateTable& table = window->candidates();
    ASSERT_EQ(table.shownCount, 2);
    for (int line = 0; line < 2; ++line) {
        SCOPED_TRACE(line);
        // The order of the two lines depends on their scores, so the route and its height on the
        // map are looked up through the slot instead of being assumed.
        const int route = table.slots[static_cast<size_t>(line)].routeIndex;
        const int y = fixture.routes.records[static_cast<size_t>(route)].y[0];
        const int other = y == 100 ? 112 : 100;
        QListWidget* list = window->routeList()->listBox();
        // An item view receives its mouse events in the viewport, and visualItemRect gives its
        // answer in the viewport's coordinates, so the two fit without conversion.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(line)).center());
        EXPECT_TRUE(colourIn(surfaces, band(y), qRgb(0, 128, 0)));
        // The other trip was drawn before the click. Its band must match the clean map again,
        // which shows that the choice starts from a clean surface rather than drawing on top.
        EXPECT_FALSE(drawnIn(surfaces, band(other)));
        // The route before the boarding point is drawn black.
        EXPECT_TRUE(colourIn(surfaces, QRect(60, y - 1, 30, 3), qRgb(0, 0, 0)));
        // The chosen line alone is highlighted.
        EXPECT_EQ(list->item(line)->text().toStdString(),
                  std::to_string(table.slots[static_cast<size_t>(line)].routeNumber));
        EXPECT_EQ(window->routeList()->listBox()->chosenLine(), line);
        // Exactly one line may be selected, so on the second pass the line chosen first has to
        // lose its selection.
        for (int i = 0; i < list->count(); ++i) {
            EXPECT_EQ(list->item(i)->isSelected(), i == line) << i;
        }
    }
    // A new query forgets the highlight.
    leftClick(QPoint(100, 106));
    // The same two clicks give the same trips, so a highlight kept from the old list would look
    // plausible; it must be gone all the same.
    leftClick(QPoint(700, 106));
    EXPECT_EQ(window->routeList()->listBox()->chosenLine(), -1);
    EXPECT_TRUE(window->routeList()->listBox()->selectedItems().isEmpty());
}

TEST_F(MapWindowTest, ChosenRouteIsDrawnAlone) {
    trigger(QStringLiteral("Маршруты"));
    const MapSurfaces& surfaces = window->surfaces();
    EXPECT_FALSE(drawnIn(surfaces, surfaces.clean.rect()));  // the listing draws nothing
    QListWidget* list = window->routeList()->listBox();
    const auto click = [list](int line) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(line)).center());
    };
    // Taken before the choice, for comparison line by line with the list after it.
    const QImage unchosen = list->grab().toImage();
    click(2);  // route 27, y = 400
    // The chosen line is highlighted: it alone looks different.
    EXPECT_EQ(list->currentRow(), 2);
    const QImage chosen = list->grab().toImage();
    // The picture is of the whole list with its frame, while visualItemRect counts from the
    // viewport's corner; the viewport's position makes up the difference.
    const QRect chosenRect =
        list->visualItemRect(list->item(2)).translated(list->viewport()->pos());
    for (int i = 0; i < list->count(); ++i) {
        const QRect rect = list->visualItemRect(list->item(i)).translated(list->viewport()->pos());
        EXPECT_EQ(chosen.copy(rect) == unchosen.copy(rect), i != 2) << i;
    }
    // Sampled 2 pixels in from the left edge, at half the line's height. The palette's active
    // colours are named explicitly, so the expected highlight does not depend on whether the
    // list's window is active.
    EXPECT_TRUE(chosen.copy(chosenRect).pixelColor(2, chosenRect.height() / 2) ==
                list->palette().color(QPalette::Active, QPalette::Highlight));
    EXPECT_TRUE(colourIn(surfaces, band(400), qRgb(0, 128, 0)));
    // Together the two rectangles leave out only rows 390 to 409 of the first 910. The other three
    // routes all lie outside that gap, route 3 at x = 1000 included, so none of them may be drawn.
    EXPECT_FALSE(drawnIn(surfaces, QRect(0, 0, MapFixture::kWidth, 390)));
    EXPECT_FALSE(drawnIn(surfaces, QRect(0, 410, MapFixture::kWidth, 500)));

    // Choosing the line that is already current acts again, also after "Очистить".
    trigger(QStringLiteral("Очистить"));
    // "Очистить" brings the working surface back to the clean map.
    EXPECT_FALSE(drawnIn(surfaces, surfaces.clean.rect()));
    EXPECT_EQ(lines(*window).size(), 4u);  // the list stays
    // Row 2 is still current, so the list's current row does not change with this click. The
    // choice has to come from the click itself.
    click(2);
    EXPECT_TRUE(colourIn(surfaces, band(400), qRgb(0, 128, 0)));

    // A keyboard move to a line is a choice too, and the highlight moves with it.
    list->setFocus();
    // Up goes from row 2 to row 1, that is from route 27 to route 12 at y = 112.
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_TRUE(colourIn(surfaces, band(112), qRgb(0, 128, 0)));
    // The rows around y = 400 are clean again: the earlier route was wiped before the new one was
    // drawn.
    EXPECT_FALSE(drawnIn(surfaces, QRect(0, 390, MapFixture::kWidth, 20)));
    EXPECT_EQ(window->routeList()->listBox()->chosenLine(), 1);
    EXPECT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(lines(*window), (std::vector<std::string>{"5", "12", "27", "3"}));
}

// Each line of a trip query tells its trip: start and destination 6 pixels off routes 0 and 1,
// 600 pixels apart, so both walks are 6 pixels and the ride 600; the time is
// 600 / 9 + 6 + 6 = 78.67 pixels of walking and the score 78.67 / (600 + 1) = 0.1309..., 130 per
// mille. At 2.5 m a pixel the time is 197 m, 2.4 minutes at 5 km/h.
TEST_F(MapWindowTest, TripLinesTellWalksRideAndScore) {
    // Both cases ask the same question, so any difference between their tooltips comes from the
    // scale alone.
    const auto ask = [this] {
        leftClick(QPoint(100, 106));
        leftClick(QPoint(700, 106));
    };
    struct Case {
        const char* name;
        // Without a value the lengths are told in map pixels and the line with the travel time is
        // left out.
        std::optional<double> metresPerPixel;
        const char* unitText;  // the walks and the ride in that unit
        const char* timeLine;  // with the scale only
    };
    // At 2.5 metres a pixel the walks are 6 * 2.5 = 15 m and the ride 600 * 2.5 = 1500 m. The time
    // line brings its own line break, so leaving it empty leaves no blank line.
    const Case cases[] = {
        {"map pixels", std::nullopt, "6 пикс.|600 пикс.|6 пикс.", ""},
        {"metres from the world file", 2.5, "15 м|1500 м|15 м", "время в пути: ≈ 2 мин\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scale is set before the query, as the lines and their tooltips are made from its
        // result.
        window->setMetresPerPixel(c.metresPerPixel);
        ask();
        const CandidateTable& table = window->candidates();
        ASSERT_EQ(table.shownCount, 2);
        const QStringList units = QString::fromUtf8(c.unitText).split(u'|');
        for (int line = 0; line < 2; ++line) {
            SCOPED_TRACE(line);
            const TripCandidate& slot = table.slots[static_cast<size_t>(line)];
            // The table's own numbers are those of the picture above.
            EXPECT_DOUBLE_EQ(slot.boarding.walk, 6);
            EXPECT_DOUBLE_EQ(slot.alighting.walk, 6);
            EXPECT_DOUBLE_EQ(slot.ride, 600);
            EXPECT_DOUBLE_EQ(slot.time, 600.0 / 9 + 12);
            // The score in per mille is cut off, not rounded: 130.9 gives 130.
            EXPECT_EQ(static_cast<int>(slot.score * 1000), 130);
            // The number fills %1 first; the second arg call then fills %2 to %5 in one go, in the
            // order first walk, ride, last walk, time line.
            const QString expected =
                QStringLiteral(
                    "Маршрут %1\nпешком до посадки: %2\n"
                    "в маршрутке: %3\nпешком от высадки: %4\n"
                    "%5оценка: 130 ‰")
                    .arg(slot.routeNumber)
                    .arg(units[0], units[1], units[2], QString::fromUtf8(c.timeLine));
            EXPECT_EQ(window->routeList()->listBox()->item(line)->toolTip().toStdString(),
                      expected.toStdString());
        }
    }
}

// The lines of a zone query and of the listing name their routes, with the long name where the
// city has one; a trip's line names its route the same way.
TEST_F(MapWindowTest, RouteLinesNameTheirRoutes) {
    // Routes 12 and 27 get no name on purpose. Route 3's name is the same as its number, and is
    // still shown on a line of its own.
    window->setRouteNames({{5, QStringLiteral("Набережная — Вокзал")}, {3, QStringLiteral("3")}});
    const auto tooltips = [this] {
        std::vector<std::string> out;
        const QListWidget* list = window->routeList()->listBox();
        for (int i = 0; i < list->count(); ++i) {
            out.push_back(list->item(i)->toolTip().toStdString());
        }
        return out;
    };
    rightClick(QPoint(400, 100));
    EXPECT_EQ(tooltips(), (std::vector<std::string>{"Маршрут 5\nНабережная — Вокзал"}));
    trigger(QStringLiteral("Маршруты"));
    // Where there is no name the tooltip ends after the number, without an empty second line. No
    // directions are told either, as each number occurs once in this table.
    EXPECT_EQ(tooltips(), (std::vector<std::string>{"Маршрут 5\nНабережная — Вокзал", "Маршрут 12",
                                                    "Маршрут 27", "Маршрут 3\n3"}));
    leftClick(QPoint(100, 106));
    leftClick(QPoint(700, 106));
    // Stops the test if there are not two lines, because the checks below index both tooltips.
    ASSERT_EQ(lines(*window), (std::vector<std::string>{"5", "12"}));
    // In a trip's tooltip the name comes between the route's number and the first walk.
    EXPECT_TRUE(tooltips()[0].starts_with("Маршрут 5\nНабережная — Вокзал\nпешком до посадки: "));
    EXPECT_TRUE(tooltips()[1].starts_with("Маршрут 12\nпешком до посадки: "));
}

// Works on a table made by hand, without a window. A route's direction is told from its place
// among the records with the same number: first there, second back, further ones as numbered
// variants, and nothing for a number that occurs once.
TEST(TripToolTip, TellsTheDirectionsOfARouteApart) {
    // Route 7 there and back (records 0 and 2), a third record of 7, and ring 9 (record 1).
    RouteTable routes;
    // Only the first pair is spelled out; it gives the list its element type, and the others
    // follow.
    for (const auto& [index, number] : {std::pair{0, 7}, {1, 9}, {2, 7}, {3, 7}}) {
        routes.records[static_cast<size_t>(index)].number = number;
    }
    routes.routeCount = 4;
    EXPECT_EQ(routeDirection(routes, 0), QStringLiteral("туда"));
    EXPECT_EQ(routeDirection(routes, 1), QString());
    EXPECT_EQ(routeDirection(routes, 2), QStringLiteral("обратно"));
    EXPECT_EQ(routeDirection(routes, 3), QStringLiteral("вариант 3"));
    // Index 4 equals routeCount, the first one past the end, and gives an empty text.
    EXPECT_EQ(routeDirection(routes, 4), QString()) << "past the table";

    // The values sit near the rounding limits. Lengths are rounded to whole units: 12.5 gives 13,
    // 0.4 gives 0 and 1000.49 gives 1000. The score is cut off instead, so 0.2999999 gives 299 and
    // not 300.
    TripCandidate trip;
    trip.routeIndex = 2;
    trip.routeNumber = 7;
    trip.boarding.walk = 12.5;
    trip.alighting.walk = 0.4;
    trip.ride = 1000.49;
    trip.score = 0.2999999;
    EXPECT_EQ(tripToolTip(routes, trip, std::nullopt).toStdString(),
              "Маршрут 7, обратно\nпешком до посадки: 13 пикс.\nв маршрутке: 1000 пикс.\n"
              "пешком от высадки: 0 пикс.\nоценка: 299 ‰");
    // An infinite score has no whole number to show, so a dash takes its place.
    trip.score = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(tripToolTip(routes, trip, 2.0).endsWith(QStringLiteral("оценка: — ‰")));

    const RouteNames names{{7, QStringLiteral("Вокзал — Завод, через центр")}};
    EXPECT_EQ(routeToolTip(routes, 2, names).toStdString(),
              "Маршрут 7, обратно\nВокзал — Завод, через центр");
    // Route 9 has no entry in the names and no second record, so neither a name nor a direction
    // follows the number.
    EXPECT_EQ(routeToolTip(routes, 1, names).toStdString(), "Маршрут 9");
    EXPECT_TRUE(routeToolTip(routes, 4, names).isEmpty()) << "past the table";

    // A change from route 7's way there to ring 9, in the order travelled; the penalty is
    // told in the unit of the walks.
    ChangeTrip change;
    // The first and second halves of a change each carry a route index for looking up the
    // direction and a number for the text.
    change.firstRoute = 0;
    change.firstNumber = 7;
    change.secondRoute = 1;
    change.secondNumber = 9;
    change.boarding.walk = 6;
    change.firstRide = 400.4;
    change.changeWalk = 3.6;
    change.penalty = 60;
    change.secondRide = 1200;
    change.alighting.walk = 10.4;
    change.score = 0.2291;
    // 6 + 400.4 / 9 + 3.6 + 60 + 1200 / 9 + 10.4 pixels: 645 m, 7.7 minutes at 5 km/h.
    change.time = 257.82;
    // Each length is multiplied by 2.5 and then rounded: 400.4 gives 1001 m, 3.6 gives 9 m, 60
    // gives 150 m and 10.4 gives 26 m. The score is cut off from 229.1 to 229.
    EXPECT_EQ(changeTripToolTip(routes, change, 2.5, names).toStdString(),
              "Маршрут 7, туда\nВокзал — Завод, через центр\nпешком до посадки: 15 м\n"
              "в маршрутке: 1001 м\nпересадка на маршрут 9\nпешком на пересадке: 9 м\n"
              "штраф за пересадку: 150 м\nв маршрутке: 3000 м\nпешком от высадки: 26 м\n"
              "время в пути: ≈ 8 мин\nоценка: 229 ‰");
    // Neither a scale nor names are passed: the lengths stay in pixels, 3.6 rounded to 4, and the
    // name and the travel time are missing altogether.
    EXPECT_EQ(changeTripToolTip(routes, change, std::nullopt).toStdString(),
              "Маршрут 7, туда\nпешком до посадки: 6 пикс.\nв маршрутке: 400 пикс.\n"
              "пересадка на маршрут 9\nпешком на пересадке: 4 пикс.\n"
              "штраф за пересадку: 60 пикс.\nв маршрутке: 1200 пикс.\n"
              "пешком от высадки: 10 пикс.\nоценка: 229 ‰");
}

// A query that finds nothing says so in the empty list; the text is no line.
TEST_F(MapWindowTest, EmptyResultsShowAPlaceholder) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // A function rather than a pointer, because the route list does not exist before the first
    // click.
    const auto list = [this] { return window->routeList()->listBox(); };
    // Far from every route.
    leftClick(QPoint(600, 700));
    // This point is 300 pixels from the route at x = 1000 and 350 below the one at y = 400; the
    // start is 300 below the latter. The trip query therefore has nothing to offer.
    leftClick(QPoint(700, 750));
    // The text is not an item, so a list that shows it still counts zero lines, and code that goes
    // by the count cannot take it for a route.
    ASSERT_EQ(list()->count(), 0);
    EXPECT_EQ(list()->placeholder(), MapWindow::noTripsText());
    // The words carry soft hyphens for the narrow list.
    EXPECT_EQ(QString(MapWindow::noTripsText()).remove(QChar(0x00AD)),
              QStringLiteral("Маршрутов не найдено — увеличьте «Порог захвата» в Параметрах"));
    // Drawn in the list's viewport, which shows nothing else.
    const QImage shown = list()->viewport()->grab().toImage();
    const QRgb ground = list()->viewport()->palette().color(QPalette::Base).rgb();
    int textPixels = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            // Counts the pixels that differ from the list's background, alpha left aside.
            textPixels += (shown.pixel(x, y) & 0xFFFFFF) != (ground & 0xFFFFFF) ? 1 : 0;
        }
    }
    // If this variable names a folder, the picture is saved there to be looked at. No check
    // depends on it.
    if (const char* folder = std::getenv("KORVANE_TEST_PICTURES")) {
        window->routeList()->grab().save(QString::fromLocal8Bit(folder) +
                                         QStringLiteral("/placeholder.png"));
    }
    // A low limit: it shows that something was drawn, while the wording was compared above.
    EXPECT_GT(textPixels, 20);
    // A click on it chooses nothing.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(drawnIn(window->surfaces(), window->surfaces().clean.rect()));

    // An empty zone query has a text of its own, which must replace that of the trip query.
    rightClick(QPoint(600, 700));
    EXPECT_EQ(list()->count(), 0);
    EXPECT_EQ(list()->placeholder(), MapWindow::noZoneRoutesText());

    // A query with results shows its lines and no text.
    rightClick(QPoint(400, 100));
    EXPECT_EQ(list()->count(), 1);
    EXPECT_TRUE(list()->placeholder().isEmpty());
    leftClick(QPoint(600, 700));  // the first click keeps the list as it is
    EXPECT_EQ(list()->count(), 1);
}

// The start is marked over the view while the destination is awaited; the map surfaces never
// see the mark.
TEST_F(MapWindowTest, StartMarkerShowsUntilTheTripIsDrawnOrAbandoned) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Offsets other than 0 make view and map positions differ: the click at (300, 250) must be
    // kept as (330, 270).
    window->horizontalBar()->setValue(30);
    window->verticalBar()->setValue(20);
    // The view before the mark, scrolled as it will be afterwards, so that any difference comes
    // from the mark.
    const QImage bare = view->grab().toImage();
    const QPoint at(300, 250);  // map (330, 270)
    leftClick(at);
    ASSERT_TRUE(view->startMarker().has_value());
    EXPECT_EQ(view->startMarker()->x, 330);
    EXPECT_EQ(view->startMarker()->y, 270);
    // The mark is painted over the view only. On the working surface it would be taken for part of
    // a drawn trip and would outlast the wait.
    EXPECT_FALSE(drawnIn(window->surfaces(), window->surfaces().clean.rect()))
        << "the working surface is unchanged by the mark";
    QImage marked = view->grab().toImage();
    // The mark may change pixels up to 2 beyond its radius; a change farther out fails the test.
    const int reach = MapView::kStartMarkerRadius + 2;
    const QRect around(at - QPoint(reach, reach), at + QPoint(reach, reach));
    bool ring = false;
    for (int y = 0; y < marked.height(); ++y) {
        for (int x = 0; x < marked.width(); ++x) {
            // Two things are learned from the changed pixels: each must lie close to the click,
            // and at least one must have exactly the ring's colour.
            if (marked.pixel(x, y) != bare.pixel(x, y)) {
                EXPECT_TRUE(around.contains(x, y)) << x << "," << y << " changed";
                ring |= (marked.pixel(x, y) & 0xFFFFFF) ==
                        (QColor(MapView::kStartMarkerColour).rgb() & 0xFFFFFF);
            }
        }
    }
    EXPECT_TRUE(ring);
    // It scrolls with the map.
    QTest::keyClick(window.get(), Qt::Key_Down);
    marked = view->grab().toImage();
    // Down scrolls by 10, so the centre of the mark moves from row 250 to row 240 of the view. The
    // fixture's map has no pure white, so this pixel can only come from the mark.
    EXPECT_EQ(marked.pixel(at - QPoint(0, 10)), QColor(Qt::white).rgb()) << "its white middle";

    struct Case {
        const char* name;
        std::function<void()> ending;
    };
    // The three ways in which the wait for a destination ends; the mark has to go with each of
    // them.
    const Case cases[] = {
        {"the trip is drawn", [this] { leftClick(QPoint(500, 250)); }},
        {"a right click abandons it", [this] { rightClick(QPoint(500, 250)); }},
        {"Маршруты abandons it", [this] { trigger(QStringLiteral("Маршруты")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case uses the mark placed at the top of the test. Each ending removes it, so
        // the later cases place a new one.
        if (!view->startMarker()) {
            leftClick(at);
        }
        ASSERT_TRUE(view->startMarker().has_value());
        c.ending();
        EXPECT_FALSE(view->startMarker().has_value());
    }
}

TEST_F(MapWindowTest, ListGettingTheKeyboardChoosesNothing) {
    window->show();
    trigger(QStringLiteral("Маршруты"));
    QListWidget* list = window->routeList()->listBox();
    // Qt makes the first line current when a list gets the keyboard other than by a click.
    ASSERT_TRUE(activate(window->routeList()));
    // Tab as the reason is what makes Qt pick a current line by itself; focus from a click would
    // not.
    list->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // The current row is 0 now although nobody chose it. Qt's current row and the list's own
    // chosenLine are different things, and drawing and highlight go by the second.
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_FALSE(drawnIn(window->surfaces(), window->surfaces().clean.rect()));
    // A key that moves nothing chooses nothing.
    QTest::keyClick(list, Qt::Key_Home);
    // Home leads to row 0, where the list already is, so there is no movement to act on.
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_FALSE(drawnIn(window->surfaces(), window->surfaces().clean.rect()));
    EXPECT_EQ(window->routeList()->listBox()->chosenLine(), -1) << "nothing is highlighted";
}

TEST_F(MapWindowTest, RouteListWindow) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // No list window exists until a query needs one.
    EXPECT_EQ(window->routeList(), nullptr);
    leftClick(QPoint(100, 106));
    RouteListWindow* routeList = window->routeList();
    ASSERT_NE(routeList, nullptr);
    EXPECT_TRUE(routeList->isVisible());
    // It has the map window as its parent and is nevertheless a window of its own, without a
    // frame.
    EXPECT_TRUE(routeList->isWindow());
    EXPECT_EQ(routeList->parentWidget(), window.get());
    EXPECT_TRUE(routeList->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(routeList->pos(), view->mapToGlobal(QPoint(0, 0)));

    // Empty, it has its narrowest size.
    const DialogUnits units(dialogFont(8));
    // Sizes are in dialog units, which depend on the font, and are turned into pixels by the
    // helper. The list leaves a margin of 4 on every side: 4 + 28 + 4 = 36 across and 4 + 155 + 4
    // = 163 down.
    EXPECT_EQ(routeList->size(), QSize(units.x(36), units.y(163)));
    EXPECT_EQ(routeList->listBox()->geometry(), units.rect(4, 4, 28, 155));
    // A list box's vertical scroll bar shows only while its lines do not fit: hidden for a few
    // lines, there for many.
    for (const int count : {2, 60}) {
        SCOPED_TRACE(count);
        // The lines are put in directly, without a query, to get any number of them.
        routeList->clearLines();
        for (int i = 0; i < count; ++i) {
            routeList->addLine(QString::number(i));
        }
        // The scroll bar appears or goes when the list lays itself out again, which waits for
        // events.
        QApplication::processEvents();
        EXPECT_EQ(routeList->listBox()->verticalScrollBar()->isVisible(), count == 60);
    }

    // Made once; Enter, Esc and close requests leave it standing.
    leftClick(QPoint(700, 106));
    rightClick(QPoint(400, 100));
    // The same address after further queries shows that the window is reused, so pointers to it
    // held by a test stay good.
    EXPECT_EQ(window->routeList(), routeList);
    QTest::keyClick(routeList->listBox(), Qt::Key_Escape);
    QTest::keyClick(routeList->listBox(), Qt::Key_Return);
    // A request to close is refused. The pending events are handled before the check, in case the
    // window would disappear only then.
    routeList->close();
    QApplication::processEvents();
    EXPECT_TRUE(routeList->isVisible());
}

// Whether line row of the list shows its text whole: the same pixels as the line in a list
// wide enough for any text, and nothing of it beyond the list's viewport. A line cut short is
// drawn with an ellipsis, which the wide list does not draw.
::testing::AssertionResult shownWhole(const QListWidget& list, int row) {
    RouteListBox wide([](int) {});
    // Font and frame style are copied, since both affect how a line is drawn; a difference there
    // would look like a line cut short.
    wide.setFont(list.font());
    wide.setFrameStyle(list.frameStyle());
    wide.resize(2000, 200);
    wide.addItem(list.item(row)->text());
    const QRect shownRect = list.visualItemRect(list.item(row));
    const QRect wideRect = wide.visualItemRect(wide.item(0));
    const QImage shown = list.viewport()->grab(shownRect).toImage();
    const QImage reference = wide.viewport()->grab(wideRect).toImage();
    const QRgb ground = wide.viewport()->palette().color(QPalette::Base).rgb() & 0xFFFFFF;
    const int width = list.viewport()->width();
    // First the wide copy is searched beyond the narrow viewport's right edge. Any pixel there
    // that is not background belongs to text the narrow list has no room for.
    for (int y = 0; y < reference.height(); ++y) {
        for (int x = width; x < reference.width(); ++x) {
            if ((reference.pixel(x, y) & 0xFFFFFF) != ground) {
                return ::testing::AssertionFailure() << "the text runs past x = " << width;
            }
        }
    }
    // Then the visible part is compared. The sizes come first: a row not exactly as wide as the
    // viewport already fails. The wide row is cropped to the same width, which loses only
    // background, as the loop above has shown.
    if (shown.size() != QSize(width, reference.height()) ||
        shown != reference.copy(0, 0, width, reference.height())) {
        return ::testing::AssertionFailure() << "the line is drawn otherwise than whole";
    }
    return ::testing::AssertionSuccess();
}

TEST_F(MapWindowTest, RouteListGrowsToItsWidestLineAndNarrowsAgain) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    leftClick(QPoint(100, 106));
    RouteListWindow* routeList = window->routeList();
    ASSERT_NE(routeList, nullptr);
    RouteListBox* list = routeList->listBox();
    const DialogUnits units(dialogFont(8));
    const QSize narrow(units.x(36), units.y(163));
    const QRect narrowList = units.rect(4, 4, 28, 155);
    // Fills the list directly and handles pending events, so that width and scroll bar are settled
    // before they are measured.
    const auto fill = [routeList](const std::vector<QString>& texts) {
        routeList->clearLines();
        for (const QString& text : texts) {
            routeList->addLine(text);
        }
        QApplication::processEvents();
    };
    const auto allWhole = [list] {
        for (int row = 0; row < list->count(); ++row) {
            // A line outside the viewport has no pixels to grab and is left out; with 60 lines
            // only those in view are checked.
            if (!list->viewport()->rect().intersects(list->visualItemRect(list->item(row)))) {
                continue;  // scrolled out of view
            }
            if (auto whole = shownWhole(*list, row); !whole) {
                // The failed result is passed on with the row and its text added, so the message
                // tells which line was cut.
                return whole << " (line " << row << ", " << list->item(row)->text().toStdString()
                             << ")";
            }
        }
        return ::testing::AssertionSuccess();
    };
    struct Case {
        const char* name;
        std::vector<QString> texts;
        bool wider;  // than the narrow list
    };
    std::vector<QString> many;  // more than the list's height holds: with the scroll bar
    for (int i = 0; i < 60; ++i) {
        many.push_back(QString::number(340 + i));
    }
    // Wide lines and a scroll bar together: the window has to make room for both.
    std::vector<QString> manyChanges;
    for (int i = 0; i < 30; ++i) {
        manyChanges.push_back(QStringLiteral("271 → %1").arg(360 + i));
    }
    const Case cases[] = {
        {"route numbers", {QStringLiteral("5"), QStringLiteral("12"), QStringLiteral("27")}, false},
        {"changes", {QStringLiteral("19 → 96"), QStringLiteral("19 → 355")}, true},
        {"changes between large numbers", {QStringLiteral("271 → 388")}, true},
        {"a short line again", {QStringLiteral("5")}, false},
        {"many numbers", many, false},
        {"many changes", manyChanges, true},
        {"nothing", {}, false},
    };
    // All cases run in one window, one after the other. "A short line again" thus follows a wide
    // list and shows that the window gets narrow again, not only wider.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(c.texts);
        EXPECT_EQ(routeList->pos(), view->mapToGlobal(QPoint(0, 0))) << "it keeps its place";
        EXPECT_EQ(routeList->height(), narrow.height());
        EXPECT_EQ(list->geometry().topLeft(), narrowList.topLeft());
        EXPECT_EQ(list->height(), narrowList.height());
        // The margins beside the list stay those of the narrow window.
        EXPECT_EQ(routeList->width() - list->width(), narrow.width() - narrowList.width());
        if (c.wider) {
            EXPECT_GT(routeList->width(), narrow.width());
        } else if (c.texts.size() < 10) {
            // The long list of short numbers is left out of this check, because the scroll bar
            // takes room of its own and may widen the window.
            EXPECT_EQ(routeList->size(), narrow);
        }
        EXPECT_TRUE(allWhole());
        // No case has between 4 and 29 lines, so the limit of 20 only separates the short lists
        // from the long ones.
        EXPECT_EQ(list->verticalScrollBar()->isVisible(), c.texts.size() > 20);
    }
    EXPECT_EQ(routeList->size(), narrow) << "emptied, it is narrow again";

    // Never wider than its limit, which the map window keeps at the map view's width (the menu
    // bar keeps the window itself far wider than any line): a narrower limit cuts the lines, not
    // the view; below the narrow width it does not go.
    fill({QStringLiteral("271 → 388")});
    const int wide = routeList->width();
    EXPECT_LE(wide, view->width());
    // Ten pixels less than the line needs. The window obeys the limit and the line is cut, which
    // also shows that allWhole can fail.
    routeList->setWidestAllowed(wide - 10);
    EXPECT_EQ(routeList->width(), wide - 10);
    EXPECT_FALSE(allWhole());
    // A limit below the narrowest size gives way to that size.
    routeList->setWidestAllowed(10);
    EXPECT_EQ(routeList->size(), narrow);
    // Resizing the map window sets the limit anew from the view's width and so replaces the 10 set
    // above. The line then gets its full width back.
    window->resize(window->width() - 20, window->height());
    QApplication::processEvents();
    EXPECT_EQ(routeList->width(), wide) << "the view's width is the limit again";
    EXPECT_TRUE(allWhole());
}

TEST_F(MapWindowTest, CommandsOpenTheirWindows) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_FALSE(window->windowIcon().isNull());

    // The dialog's position and owner can be read only while it is open, so they are checked from
    // within opensModal.
    EXPECT_TRUE(opensModal<ParametersDialog>([this] { trigger(QStringLiteral("Параметры")); },
                                             [this](ParametersDialog& dialog) {
                                                 EXPECT_EQ(dialog.pos(),
                                                           view->mapToGlobal(QPoint(0, 0)));
                                                 EXPECT_EQ(dialog.parentWidget(), window.get());
                                             }));
    EXPECT_TRUE(opensModal<AboutDialog>([this] { trigger(QStringLiteral("&About ...")); }));
    EXPECT_EQ(helpWindowOf(*window), nullptr);
    // Help is not modal: the trigger returns at once and the window stays open, so it is checked
    // directly.
    trigger(QStringLiteral("Справка"));
    ASSERT_NE(helpWindowOf(*window), nullptr);
    EXPECT_TRUE(helpWindowOf(*window)->isVisible());
}

TEST_F(MapWindowTest, PrintingWithoutAPrinterSaysSoInAMessageBox) {
    // A print server that is not there: no default queue, whatever this machine has (and no
    // page lands in a queue another test is reading).
    qputenv("CUPS_SERVER", "/nonexistent/korvane-test-cups.sock");
    // These variables can name a default printer as well, so pointing the server elsewhere is not
    // enough.
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    // The last guard before the command is given: if a queue is found all the same, the test ends
    // here rather than put a page on paper.
    if (openDefaultPrinter() != nullptr) {
        GTEST_SKIP() << "a default print queue is still found; printing would use it";
    }
    // Places a start, so that the last line can check that a failed print leaves the pending trip
    // query alone.
    leftClick(QPoint(100, 106));
    EXPECT_TRUE(opensModal<QMessageBox>(
        [this] { trigger(QStringLiteral("Печать")); },
        [this](QMessageBox& box) {
            EXPECT_EQ(box.text(), QStringLiteral("ОШИБКА ИНИЦИАЛИЗАЦИИ"));
            // Below it, what the user can do about it.
            EXPECT_TRUE(box.informativeText().contains(QStringLiteral("http://localhost:631/")));
            // Empty on the screen: a blank, since Qt
            // would show the program's name for "".
            EXPECT_EQ(box.windowTitle(), QStringLiteral(" "));
            EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
            EXPECT_EQ(box.parentWidget(), window.get());
        }));
    EXPECT_TRUE(window->listFlags().awaitingDestination);
}

TEST_F(MapWindowTest, AcceleratorsActOnlyWhileTheMapWindowHasTheKeyboard) {
    window->show();
    // Alt+/ and Alt+? are separate accelerators for the same About box.
    for (const Qt::Key key : {Qt::Key_Slash, Qt::Key_Question}) {
        SCOPED_TRACE(key);
        // Activated anew for each key, since the About box of the round before had the keyboard in
        // between.
        ASSERT_TRUE(activate(window.get()));
        EXPECT_TRUE(opensModal<AboutDialog>(
            [this, key] { QTest::keyClick(window.get(), key, Qt::AltModifier); }));
    }

    // The route list window keeps its keys: F1 there opens nothing.
    leftClick(QPoint(100, 106));
    RouteListWindow* routeList = window->routeList();
    ASSERT_NE(routeList, nullptr);
    // The list window now has the keyboard. Its parent's shortcuts are limited to their own
    // window, so F1 must not reach them from here.
    ASSERT_TRUE(activate(routeList));
    QTest::keyClick(routeList->listBox(), Qt::Key_F1);
    QApplication::processEvents();
    EXPECT_EQ(helpWindowOf(*window), nullptr);

    ASSERT_TRUE(activate(window.get()));
    // The same key in the map window does open the help, so the check above did not pass merely
    // because F1 was without effect.
    QTest::keyClick(window.get(), Qt::Key_F1);
    QApplication::processEvents();
    ASSERT_NE(helpWindowOf(*window), nullptr);
    EXPECT_TRUE(helpWindowOf(*window)->isVisible());
}

TEST(MapWindowSmallMap, PositionsStayAtZeroAndClicksBeyondTheMapCount) {
    // A map smaller than the smallest window: the view is larger than the map.
    MapFixture fixture(24, 16);
    // Built directly rather than through MapWindowTest, whose fixture has the full-size map.
    auto window = fixture.makeWindow();
    ASSERT_NE(window, nullptr);
    const MapViewState& state = window->viewState();
    // The point of the test depends on this. Map size less view size is now negative, and the last
    // position has to be taken as 0.
    ASSERT_GT(state.viewWidth, 24);
    ASSERT_GT(state.viewHeight, 16);
    for (QScrollBar* bar : {window->verticalBar(), window->horizontalBar()}) {
        for (auto action : {QAbstractSlider::SliderSingleStepAdd,
                            QAbstractSlider::SliderPageStepAdd, QAbstractSlider::SliderToMaximum}) {
            bar->triggerAction(action);
        }
        // After the step, page and end requests the thumb is dragged to the bar's maximum as well.
        // None of these may move the map from 0.
        bar->setSliderDown(true);
        bar->setSliderPosition(bar->maximum());
        bar->setSliderDown(false);
        EXPECT_EQ(bar->value(), 0);
    }
    // Two notches away from the user, a move of 40 pixels on a larger map.
    wheel(window->mapView(), 240);
    EXPECT_EQ(state.scrollX, 0);
    EXPECT_EQ(state.scrollY, 0);

    // The click lies outside the 24 by 16 map but inside the view. It counts as a first click, and
    // its point is kept as it is, not moved to the map's edge.
    QTest::mouseClick(window->mapView(), Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_TRUE(window->listFlags().awaitingDestination);
    EXPECT_EQ(state.start.x, 40);
    EXPECT_EQ(state.start.y, 30);
}

}  // namespace
