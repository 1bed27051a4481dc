/*
 * Checks the splash window's layout, its timer and the input that closes it. The layout test never
 * shows the dialog, so size, position and texts must be settled by its constructor. Showing it
 * starts a single-shot timer of two seconds, and a left click, Enter or Esc closes it sooner.
 * Parts of the dialog are found by object name or control id, which must therefore stay as they
 * are.
 */
#include "shell/splash_dialog.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>

#include "tests/shell/widget_test_support.h"

using namespace korvane::shell;

namespace {

TEST(SplashDialog, PictureFillsTheWindowWithTheVersionLineOverIt) {
    SplashDialog splash;
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    auto* picture = splash.findChild<QLabel*>(QStringLiteral("splashPicture"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixmap().size(), QSize(472, 311));
    EXPECT_EQ(picture->geometry(), QRect(QPoint(0, 0), splash.clientArea()->size()));
    // At least the laid-out size, which our font's dialog units make a little lower.
    const QSize layoutSize = pixelsOf(10, QRect(0, 0, 236, 156)).size();
    EXPECT_GE(splash.clientArea()->width(), layoutSize.width());
    EXPECT_GE(splash.clientArea()->height(), layoutSize.height());

    auto* version = qobject_cast<QLabel*>(controlWithId(splash, SplashDialog::kVersionTextId));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("Base Version: ноябрь 2002"));
    // The layout is in dialog units, which depend on the font, so the expected pixels are computed
    // for the same 10 point size. Width is not compared: the text has only to fit on its one line
    // and end inside the picture.
    const QRect expected = pixelsOf(10, QRect(146, 143, 85, 9));
    EXPECT_EQ(version->pos(), expected.topLeft());
    EXPECT_EQ(version->height(), expected.height()) << "one line";
    EXPECT_LE(version->heightForWidth(version->width()), version->height()) << "text cut off";
    EXPECT_LE(version->geometry().right(), picture->geometry().right());

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::center rounds to whole pixels, so a centred window may be a pixel off in each
    // direction.
    EXPECT_LE((splash.geometry().center() - area.center()).manhattanLength(), 2);
}

TEST(SplashDialog, ClosesTwoSecondsAfterItIsShown) {
    SplashDialog splash;
    auto* timer = splash.findChild<QTimer*>(QStringLiteral("splashTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive()) << "counts from the showing, not the making";
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 2000);
    // The spy must exist before the dialog can finish, or the signal would be missed. The wait
    // below runs the event loop the timer needs, and its ten seconds are only an upper bound for a
    // slow machine.
    QSignalSpy finished(&splash, &QDialog::finished);
    splash.show();
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(finished.wait(10000));
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(finished.count(), 1);
}

TEST(SplashDialog, ClosesOnALeftClickEnterOrEsc) {
    struct Case {
        const char* name;
        std::function<void(SplashDialog&)> act;
        bool closes;
    };
    // Clicks go to the native window, so Qt itself picks the widget under the point, as with a
    // real mouse; the picture and the version line cover the dialog and must not swallow the
    // click. The window handle exists only once the dialog is shown. Both values are captured by
    // copy because the returned function outlives this call.
    const auto clickAt = [](QPoint at, Qt::MouseButton button) {
        return [at, button](SplashDialog& splash) {
            QTest::mouseClick(splash.windowHandle(), button, Qt::NoModifier, at);
        };
    };
    const Case cases[] = {
        {"left click on the picture", clickAt(QPoint(100, 100), Qt::LeftButton), true},
        {"left click on the version line", clickAt(QPoint(300, 276), Qt::LeftButton), true},
        {"Enter", [](SplashDialog& s) { QTest::keyClick(&s, Qt::Key_Return); }, true},
        {"Esc", [](SplashDialog& s) { QTest::keyClick(&s, Qt::Key_Escape); }, true},
        {"right click", clickAt(QPoint(100, 100), Qt::RightButton), false},
        {"Space", [](SplashDialog& s) { QTest::keyClick(&s, Qt::Key_Space); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplashDialog splash;
        splash.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
        c.act(splash);
        // Read straight after the input, before the two-second timer could close the dialog by
        // itself; the right click and Space cases depend on that.
        EXPECT_EQ(splash.isVisible(), !c.closes);
    }
}

}  // namespace
