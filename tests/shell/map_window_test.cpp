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
#include <functional>
#include <string>
#include <vector>

#include "display/print_map.h"
#include "map_fixture.h"
#include "shell/about_dialog.h"
#include "shell/dialog_units.h"
#include "shell/help_window.h"
#include "shell/parameters_dialog.h"

namespace {

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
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
        return false;
    }

private:
    int m_paints = 0;
};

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

std::vector<std::string> slotNumbers(const CandidateTable& table, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(std::to_string(table.slots[static_cast<size_t>(i)].routeNumber));
    }
    return out;
}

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

void wheel(QWidget* widget, int delta) {
    const QPointF at(10, 10);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Whether the action opens a modal dialog of the given type; check looks at it before it is
// closed again.
template <class Dialog>
bool opensModal(
    const std::function<void()>& action,
    const std::function<void(Dialog&)>& check = [](Dialog&) {}) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        if (auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget())) {
            seen = true;
            check(*dialog);
            dialog->done(0);
        }
    });
    action();
    QApplication::processEvents();
    return seen;
}

// Gives a window the keyboard. (Waiting for the window to be active is not enough: Qt counts a
// window active while a window it owns has the keyboard.)
bool activate(QWidget* window) {
    window->activateWindow();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

QWidget* helpWindowOf(const QWidget& window) {
    return window.findChild<QWidget*>(QString::fromLatin1(HelpWindow::kObjectName));
}

// The rows of the map around one route, the width of the drawn lines and a little more.
QRect band(int y) {
    return QRect(150, y - 1, 500, 3);
}

class MapWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = fixture.makeWindow();
        ASSERT_NE(window, nullptr);
        view = window->mapView();
    }
    void leftClick(QPoint at) { QTest::mouseClick(view, Qt::LeftButton, {}, at); }
    void rightClick(QPoint at) { QTest::mouseClick(view, Qt::RightButton, {}, at); }
    void trigger(const QString& text) { command(window->menuBar(), text)->trigger(); }

    MapFixture fixture;
    std::unique_ptr<MapWindow> window;
    MapView* view = nullptr;
};

TEST_F(MapWindowTest, WindowAndMenu) {
    EXPECT_EQ(window->windowTitle(), "Bus");
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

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
    const std::vector<std::string> expected = {"&File [Печать;E&xit;]", "Маршруты", "Очистить",
                                               "Параметры", "&Help [Справка;&About ...;]"};
    EXPECT_EQ(bar, expected);

    // The accelerators belong to the map window alone.
    std::vector<std::string> keys;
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
    ASSERT_LT(available.width(), MapFixture::kWidth);
    ASSERT_LT(available.height(), MapFixture::kHeight);
    EXPECT_EQ(window->geometry(), available);  // the map, cut down to the screen
    const MapViewState& state = window->viewState();
    EXPECT_EQ(state.viewWidth, client.width() - window->verticalBar()->sizeHint().width());
    EXPECT_EQ(state.viewHeight, client.height() - window->menuBar()->sizeHint().height() -
                                    window->horizontalBar()->sizeHint().height());
    EXPECT_EQ(view->size(), QSize(state.viewWidth, state.viewHeight));

    // Each bar's thumb reaches one position past L, and its page is the view.
    const QScrollBar* vertical = window->verticalBar();
    const QScrollBar* horizontal = window->horizontalBar();
    EXPECT_EQ(vertical->minimum(), 0);
    EXPECT_EQ(vertical->maximum(), MapFixture::kHeight - state.viewHeight + 1);
    EXPECT_EQ(vertical->pageStep(), state.viewHeight);
    EXPECT_EQ(horizontal->maximum(), MapFixture::kWidth - state.viewWidth + 1);
    EXPECT_EQ(horizontal->pageStep(), state.viewWidth);
}

TEST_F(MapWindowTest, ResizingLeavesViewSizeAndRangesAlone) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const MapViewState before = window->viewState();
    const int verticalMaximum = window->verticalBar()->maximum();
    const int horizontalMaximum = window->horizontalBar()->maximum();
    const auto steps = {
        +[](MapWindow& w) { w.resize(420, 300); }, +[](MapWindow& w) { w.showMaximized(); },
        +[](MapWindow& w) { w.showNormal(); }, +[](MapWindow& w) { w.resize(790, 590); }};
    for (const auto& step : steps) {
        step(*window);
        QApplication::processEvents();
        EXPECT_EQ(window->viewState().viewWidth, before.viewWidth);
        EXPECT_EQ(window->viewState().viewHeight, before.viewHeight);
        EXPECT_EQ(window->verticalBar()->maximum(), verticalMaximum);
        EXPECT_EQ(window->horizontalBar()->maximum(), horizontalMaximum);
        EXPECT_EQ(window->verticalBar()->pageStep(), before.viewHeight);
        EXPECT_EQ(window->horizontalBar()->pageStep(), before.viewWidth);
    }
}

// The scroll requests as the bars make them, at both ends of each bar: the new position, the
// thumb, and whether the map was repainted.
TEST_F(MapWindowTest, ScrollRequestsAtBothLimits) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    PaintCounter paints(view);
    paints.take();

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
            axis.bar->setSliderPosition(resolve(c.from));
            axis.bar->setSliderDown(false);
            ASSERT_EQ(state.*axis.position, resolve(c.from));
            paints.take();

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
                    axis.bar->setSliderPosition(c.thumb == -1 ? axis.largest + 1 : c.thumb);
                    axis.bar->setSliderDown(false);
                    break;
            }
            const int expected = resolve(c.to);
            EXPECT_EQ(state.*axis.position, expected);
            EXPECT_EQ(axis.bar->value(), expected);
            EXPECT_EQ(axis.bar->sliderPosition(), expected);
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
    for (int position : {5, 60, 61}) {
        bar->setSliderPosition(position);
        EXPECT_EQ(window->viewState().scrollY, position);
        EXPECT_GT(paints.take(), 0) << position;
    }
    bar->setSliderDown(false);
    EXPECT_EQ(window->viewState().scrollY, 61);
    EXPECT_EQ(paints.take(), 0);
}

TEST_F(MapWindowTest, Wheel) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    PaintCounter paints(view);
    const int32_t largest = MapFixture::kHeight - window->viewState().viewHeight;
    struct Case {
        const char* name;
        int from;
        int delta;
        int to;  // -1: L
    };
    const Case cases[] = {
        {"a notch away from the user moves the view down the map", 0, 120, 20},
        {"a notch toward the user moves it up", 40, -120, 20},
        {"a delta of 5 moves nothing", 40, 5, 40},
        {"a delta of -5 moves nothing", 40, -5, 40},
        {"a delta of 11 moves one pixel", 40, 11, 41},
        {"a delta of -11 moves one pixel", 40, -11, 39},
        {"past the end stops at L", -2, 120, -1},
        {"past the start stops at 0", 7, -120, 0},
        {"at 0 toward the user stays", 0, -120, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int from = c.from == -2 ? largest - 5 : c.from;
        const int to = c.to == -1 ? largest : c.to;
        window->verticalBar()->setSliderDown(true);
        window->verticalBar()->setSliderPosition(from);
        window->verticalBar()->setSliderDown(false);
        ASSERT_EQ(window->viewState().scrollY, from);
        paints.take();
        wheel(view, c.delta);
        EXPECT_EQ(window->viewState().scrollY, to);
        EXPECT_EQ(window->verticalBar()->value(), to);
        EXPECT_EQ(window->viewState().scrollX, 0);
        EXPECT_EQ(paints.take() > 0, to != from);
    }
    // Over a scroll bar the wheel scrolls the map the same way, the horizontal bar included.
    window->verticalBar()->setValue(0);
    wheel(window->horizontalBar(), 120);
    EXPECT_EQ(window->viewState().scrollY, 20);
    EXPECT_EQ(window->viewState().scrollX, 0);
}

// The trip query states: each row of the state table, with what it leaves in the list.
TEST_F(MapWindowTest, TripQueryStates) {
    const QPoint start(100, 106);  // between routes 0 and 1, whose trips are shown
    const QPoint destination(700, 106);
    const QPoint zone(400, 100);  // on route 0 only
    struct Case {
        const char* name;
        const char* events;  // 'z' a zone query first, 'a' a first left click (Awaiting), then
                             // the event: 'L' left click, 'R' right click, 'M' "Маршруты",
                             // 'C' "Очистить", 'P' "Параметры", 'A' "&About ...",
                             // 'H' "Справка", 'S' scrolling by bar and wheel
        int awaiting;
        int wholeRoutes;
        std::vector<std::string> lines;  // the route list afterwards
    };
    const std::vector<std::string> all = {"5", "12", "27", "3"};
    const Case cases[] = {
        {"idle, left click places the start", "L", 1, 0, {}},
        {"idle, right click is a zone query", "R", 0, 1, {"5"}},
        {"idle, Маршруты lists the routes", "M", 0, 1, all},
        {"awaiting, left click runs the trip query", "aL", 0, 0, {"5", "12"}},
        {"awaiting, right click abandons the trip query", "aR", 0, 1, {"5"}},
        {"awaiting, Маршруты abandons it too", "aM", 0, 1, all},
        {"first click after a zone query keeps its list", "zL", 1, 1, {"5"}},
        {"awaiting, Очистить changes nothing", "zaC", 1, 1, {"5"}},
        {"awaiting, Параметры changes nothing", "zaP", 1, 1, {"5"}},
        {"awaiting, About changes nothing", "zaA", 1, 1, {"5"}},
        {"awaiting, Справка changes nothing", "zaH", 1, 1, {"5"}},
        {"awaiting, scrolling changes nothing", "zaS", 1, 1, {"5"}},
        {"idle, Очистить changes nothing", "zC", 0, 1, {"5"}},
        {"idle, scrolling changes nothing", "zS", 0, 1, {"5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window = fixture.makeWindow();
        view = window->mapView();
        bool awaiting = false;
        for (const char* event = c.events; *event != '\0'; ++event) {
            switch (*event) {
                case 'z':
                    rightClick(zone);
                    break;
                case 'a':
                    leftClick(start);
                    awaiting = true;
                    ASSERT_EQ(window->listFlags().awaitingDestination, 1);
                    break;
                case 'L':
                    leftClick(awaiting ? destination : start);
                    break;
                case 'R':
                    rightClick(zone);
                    break;
                case 'M':
                    trigger("Маршруты");
                    break;
                case 'C':
                    trigger("Очистить");
                    break;
                case 'P':
                    EXPECT_TRUE(opensModal<ParametersDialog>([this] { trigger("Параметры"); }));
                    break;
                case 'A':
                    EXPECT_TRUE(opensModal<AboutDialog>([this] { trigger("&About ..."); }));
                    break;
                case 'H':
                    trigger("Справка");
                    break;
                case 'S':
                    window->verticalBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
                    window->horizontalBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
                    wheel(view, -120);
                    EXPECT_EQ(window->viewState().scrollY, window->viewState().viewHeight - 20);
                    break;
            }
        }
        EXPECT_EQ(window->listFlags().awaitingDestination, c.awaiting);
        EXPECT_EQ(window->listFlags().listShowsWholeRoutes, c.wholeRoutes);
        EXPECT_EQ(lines(*window), c.lines);
    }
}

TEST_F(MapWindowTest, PointsAreViewPositionsPlusScrollOffsets) {
    window->verticalBar()->setValue(30);
    window->horizontalBar()->setValue(200);
    leftClick(QPoint(15, 25));
    EXPECT_EQ(window->viewState().start.x, 215);
    EXPECT_EQ(window->viewState().start.y, 55);
    leftClick(QPoint(500, 70));
    EXPECT_EQ(window->viewState().destination.x, 700);
    EXPECT_EQ(window->viewState().destination.y, 100);
    rightClick(QPoint(1, 2));
    EXPECT_EQ(window->viewState().start.x, 201);
    EXPECT_EQ(window->viewState().start.y, 32);
}

TEST_F(MapWindowTest, TwoQuickClicksAreTheFirstAndSecondClick) {
    // A double click arrives as a press, a release, a double-click event and a release.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 106));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(100, 106));
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(700, 106),
                      view->mapToGlobal(QPointF(700, 106)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &twice);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(700, 106));
    EXPECT_EQ(window->listFlags().awaitingDestination, 0);
    EXPECT_EQ(window->viewState().destination.x, 700);
    EXPECT_EQ(lines(*window), (std::vector<std::string>{"5", "12"}));
}

TEST_F(MapWindowTest, CursorChangesOnlyAtLeftRelease) {
    const auto shape = [this] { return view->cursor().shape(); };
    const Qt::CursorShape map = Qt::CrossCursor;
    const Qt::CursorShape destination = Qt::PointingHandCursor;
    EXPECT_EQ(shape(), map);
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
    EXPECT_EQ(window->listFlags().awaitingDestination, 0);
    EXPECT_EQ(shape(), destination);
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(300, 250));
    EXPECT_EQ(window->listFlags().awaitingDestination, 1);
    EXPECT_EQ(window->viewState().start.x, 300);
    EXPECT_EQ(window->viewState().start.y, 250);
    EXPECT_EQ(lines(*window), (std::vector<std::string>{"5"}));  // the zone query's list stays
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(300, 250));
    EXPECT_EQ(shape(), destination);
}

TEST_F(MapWindowTest, ListHoldsTheSlotsInOrder) {
    leftClick(QPoint(100, 106));
    leftClick(QPoint(700, 106));
    const CandidateTable& table = window->candidates();
    ASSERT_EQ(table.shownCount, 2);
    EXPECT_EQ(lines(*window), slotNumbers(table, table.shownCount));

    rightClick(QPoint(400, 100));
    EXPECT_EQ(lines(*window), slotNumbers(table, table.count));
    EXPECT_EQ(lines(*window), (std::vector<std::string>{"5"}));

    trigger("Маршруты");
    EXPECT_EQ(lines(*window), slotNumbers(table, fixture.routes.routeCount));
}

TEST_F(MapWindowTest, ChosenTripIsDrawnAloneWithItsWholeRoute) {
    leftClick(QPoint(100, 106));
    leftClick(QPoint(700, 106));
    const MapSurfaces& surfaces = window->surfaces();
    // Both shown trips are drawn, rides only.
    EXPECT_TRUE(drawnIn(surfaces, band(100)));
    EXPECT_TRUE(drawnIn(surfaces, band(112)));
    EXPECT_FALSE(colourIn(surfaces, QRect(40, 90, 720, 30), qRgb(0, 0, 0)));

    const CandidateTable& table = window->candidates();
    ASSERT_EQ(table.shownCount, 2);
    for (int line = 0; line < 2; ++line) {
        SCOPED_TRACE(line);
        const int route = table.slots[static_cast<size_t>(line)].routeIndex;
        const int y = fixture.routes.records[static_cast<size_t>(route)].y[0];
        const int other = y == 100 ? 112 : 100;
        QListWidget* list = window->routeList()->listBox();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(line)).center());
        EXPECT_TRUE(colourIn(surfaces, band(y), qRgb(0, 128, 0)));
        EXPECT_FALSE(drawnIn(surfaces, band(other)));
        // The route before the boarding point is drawn black.
        EXPECT_TRUE(colourIn(surfaces, QRect(60, y - 1, 30, 3), qRgb(0, 0, 0)));
    }
    // Nothing is ever shown selected.
    for (int i = 0; i < window->routeList()->listBox()->count(); ++i) {
        EXPECT_FALSE(window->routeList()->listBox()->item(i)->isSelected());
    }
}

TEST_F(MapWindowTest, ChosenRouteIsDrawnAlone) {
    trigger("Маршруты");
    const MapSurfaces& surfaces = window->surfaces();
    EXPECT_FALSE(drawnIn(surfaces, surfaces.clean.rect()));  // the listing draws nothing
    QListWidget* list = window->routeList()->listBox();
    const auto click = [list](int line) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(line)).center());
    };
    const QImage unchosen = list->grab().toImage();
    click(2);  // route 27, y = 400
    // The chosen line looks like the others: nothing is highlighted.
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_EQ(list->grab().toImage(), unchosen);
    EXPECT_TRUE(colourIn(surfaces, band(400), qRgb(0, 128, 0)));
    EXPECT_FALSE(drawnIn(surfaces, QRect(0, 0, MapFixture::kWidth, 390)));
    EXPECT_FALSE(drawnIn(surfaces, QRect(0, 410, MapFixture::kWidth, 500)));

    // Choosing the line that is already current acts again, also after "Очистить".
    trigger("Очистить");
    EXPECT_FALSE(drawnIn(surfaces, surfaces.clean.rect()));
    EXPECT_EQ(lines(*window).size(), 4u);  // the list stays
    click(2);
    EXPECT_TRUE(colourIn(surfaces, band(400), qRgb(0, 128, 0)));

    // A keyboard move to a line is a choice too; the line with the keyboard is not highlighted
    // either.
    list->setFocus();
    const QImage focused = list->grab().toImage();
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_TRUE(colourIn(surfaces, band(112), qRgb(0, 128, 0)));
    EXPECT_FALSE(drawnIn(surfaces, QRect(0, 390, MapFixture::kWidth, 20)));
    EXPECT_EQ(list->grab().toImage(), focused);
}

TEST_F(MapWindowTest, ListGettingTheKeyboardChoosesNothing) {
    window->show();
    trigger("Маршруты");
    QListWidget* list = window->routeList()->listBox();
    // Qt makes the first line current when a list gets the keyboard other than by a click.
    ASSERT_TRUE(activate(window->routeList()));
    list->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_FALSE(drawnIn(window->surfaces(), window->surfaces().clean.rect()));
    // A key that moves nothing chooses nothing.
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_FALSE(drawnIn(window->surfaces(), window->surfaces().clean.rect()));
}

TEST_F(MapWindowTest, RouteListWindow) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->routeList(), nullptr);
    leftClick(QPoint(100, 106));
    RouteListWindow* routeList = window->routeList();
    ASSERT_NE(routeList, nullptr);
    EXPECT_TRUE(routeList->isVisible());
    EXPECT_TRUE(routeList->isWindow());
    EXPECT_EQ(routeList->parentWidget(), window.get());
    EXPECT_TRUE(routeList->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(routeList->pos(), view->mapToGlobal(QPoint(0, 0)));

    const DialogUnits units(dialogFont(8));
    EXPECT_EQ(routeList->size(), QSize(units.x(36), units.y(163)));
    EXPECT_EQ(routeList->listBox()->geometry(), units.rect(4, 4, 28, 155));
    EXPECT_EQ(routeList->listBox()->selectionMode(), QAbstractItemView::NoSelection);
    // A list box's vertical scroll bar shows only while its lines do not fit: hidden for a few
    // lines, there for many.
    for (const int count : {2, 60}) {
        SCOPED_TRACE(count);
        routeList->clearLines();
        for (int i = 0; i < count; ++i) {
            routeList->addLine(QString::number(i));
        }
        QApplication::processEvents();
        EXPECT_EQ(routeList->listBox()->verticalScrollBar()->isVisible(), count == 60);
    }

    // Made once; Enter, Esc and close requests leave it standing.
    leftClick(QPoint(700, 106));
    rightClick(QPoint(400, 100));
    EXPECT_EQ(window->routeList(), routeList);
    QTest::keyClick(routeList->listBox(), Qt::Key_Escape);
    QTest::keyClick(routeList->listBox(), Qt::Key_Return);
    routeList->close();
    QApplication::processEvents();
    EXPECT_TRUE(routeList->isVisible());
}

TEST_F(MapWindowTest, CommandsOpenTheirWindows) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_FALSE(window->windowIcon().isNull());

    EXPECT_TRUE(opensModal<ParametersDialog>([this] { trigger("Параметры"); },
                                             [this](ParametersDialog& dialog) {
                                                 EXPECT_EQ(dialog.pos(),
                                                           view->mapToGlobal(QPoint(0, 0)));
                                                 EXPECT_EQ(dialog.parentWidget(), window.get());
                                             }));
    EXPECT_TRUE(opensModal<AboutDialog>([this] { trigger("&About ..."); }));
    EXPECT_EQ(helpWindowOf(*window), nullptr);
    trigger("Справка");
    ASSERT_NE(helpWindowOf(*window), nullptr);
    EXPECT_TRUE(helpWindowOf(*window)->isVisible());
}

TEST_F(MapWindowTest, PrintingWithoutAPrinterSaysSoInAMessageBox) {
    // A print server that is not there: no default queue, whatever this machine has (and no
    // page lands in a queue another test is reading).
    qputenv("CUPS_SERVER", "/nonexistent/korvane-test-cups.sock");
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    if (openDefaultPrinter() != nullptr) {
        GTEST_SKIP() << "a default print queue is still found; printing would use it";
    }
    leftClick(QPoint(100, 106));
    EXPECT_TRUE(opensModal<QMessageBox>([this] { trigger("Печать"); },
                                        [this](QMessageBox& box) {
                                            EXPECT_EQ(box.text(), "ОШИБКА ИНИЦИАЛИЗАЦИИ");
                                            // Empty on the screen: a blank, since Qt
                                            // would show the program's name for "".
                                            EXPECT_EQ(box.windowTitle(), " ");
                                            EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
                                            EXPECT_EQ(box.parentWidget(), window.get());
                                        }));
    EXPECT_EQ(window->listFlags().awaitingDestination, 1);
}

TEST_F(MapWindowTest, AcceleratorsActOnlyWhileTheMapWindowHasTheKeyboard) {
    window->show();
    for (const Qt::Key key : {Qt::Key_Slash, Qt::Key_Question}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(activate(window.get()));
        EXPECT_TRUE(opensModal<AboutDialog>(
            [this, key] { QTest::keyClick(window.get(), key, Qt::AltModifier); }));
    }

    // The route list window keeps its keys: F1 there opens nothing.
    leftClick(QPoint(100, 106));
    RouteListWindow* routeList = window->routeList();
    ASSERT_NE(routeList, nullptr);
    ASSERT_TRUE(activate(routeList));
    QTest::keyClick(routeList->listBox(), Qt::Key_F1);
    QApplication::processEvents();
    EXPECT_EQ(helpWindowOf(*window), nullptr);

    ASSERT_TRUE(activate(window.get()));
    QTest::keyClick(window.get(), Qt::Key_F1);
    QApplication::processEvents();
    ASSERT_NE(helpWindowOf(*window), nullptr);
    EXPECT_TRUE(helpWindowOf(*window)->isVisible());
}

TEST(MapWindowSmallMap, PositionsStayAtZeroAndClicksBeyondTheMapCount) {
    // A map smaller than the smallest window: the view is larger than the map.
    MapFixture fixture(24, 16);
    auto window = fixture.makeWindow();
    ASSERT_NE(window, nullptr);
    const MapViewState& state = window->viewState();
    ASSERT_GT(state.viewWidth, 24);
    ASSERT_GT(state.viewHeight, 16);
    for (QScrollBar* bar : {window->verticalBar(), window->horizontalBar()}) {
        for (auto action : {QAbstractSlider::SliderSingleStepAdd,
                            QAbstractSlider::SliderPageStepAdd, QAbstractSlider::SliderToMaximum}) {
            bar->triggerAction(action);
        }
        bar->setSliderDown(true);
        bar->setSliderPosition(bar->maximum());
        bar->setSliderDown(false);
        EXPECT_EQ(bar->value(), 0);
    }
    wheel(window->mapView(), 240);
    EXPECT_EQ(state.scrollX, 0);
    EXPECT_EQ(state.scrollY, 0);

    QTest::mouseClick(window->mapView(), Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_EQ(window->listFlags().awaitingDestination, 1);
    EXPECT_EQ(state.start.x, 40);
    EXPECT_EQ(state.start.y, 30);
}

}  // namespace
