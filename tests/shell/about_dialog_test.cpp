/*
 * Builds the real dialog and checks where its controls stand, what they say, how the window is
 * sized and placed, and which input closes it. Expected places go from template units through
 * pixelsOf, actual ones through clientGeometry, and the two are compared in client area pixels.
 * Only the closing test shows its dialog, because its clicks go through the native window.
 */
#include "shell/about_dialog.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "korvane_version.h"
#include "tests/shell/widget_test_support.h"

using namespace korvane::shell;

namespace {

// Maps the control's corner to its top-level window, then takes off the frame on the left and top,
// so that (0, 0) is the client area's corner as in the template. The size stays the control's own.
QRect clientGeometry(const QWidget& control) {
    return QRect(control.mapTo(control.window(), QPoint(0, 0)), control.size())
        .translated(-PopupDialog::kFrameWidth, -PopupDialog::kFrameWidth);
}

// Pictures and the frame must match the template exactly, while a text may be wider than its
// template place as long as it keeps its top and its left edge or centre.
TEST(AboutDialog, ControlsStandAtTheirTemplatePlaces) {
    AboutDialog dialog;
    enum class Kind { Text, CentredText, Picture, Frame };
    struct Case {
        const char* name;
        Kind kind;
        QRect units;
        const char* text;  // nullptr: our own text, only checked to fit
    };
    const Case cases[] = {
        {"noticeLine", Kind::Text, QRect(42, 11, 98, 8), nullptr},
        {"minibusStopPicture", Kind::Picture, QRect(4, 127, 104, 87), nullptr},
        {"thanksText", Kind::CentredText, QRect(8, 104, 94, 17),
         "Будем благодарны всем замечаниям и дополнениям"},
        {"guideText", Kind::CentredText, QRect(128, 48, 40, 51),
         "Носите справочник с собой! (продается в газетных киосках)"},
        {"routeGuidePicture", Kind::Picture, QRect(175, 41, 50, 68), nullptr},
        {"signPicture", Kind::Picture, QRect(169, 3, 56, 29), nullptr},
        {"routeMapPicture", Kind::Picture, QRect(114, 112, 114, 102), nullptr},
        {"updatesText", Kind::Text, QRect(5, 57, 114, 34), nullptr},
        {"developersTitle", Kind::Text, QRect(42, 20, 95, 9), "Разработчики:"},
        {"creditLine1", Kind::Text, QRect(42, 29, 95, 9), nullptr},
        {"creditLine2", Kind::Text, QRect(42, 38, 76, 9), nullptr},
        {"versionLine", Kind::Text, QRect(42, 47, 76, 9), nullptr},
        {"guideFrame", Kind::Frame, QRect(120, 36, 106, 74), nullptr},
    };
    const QRect client(QPoint(0, 0), dialog.clientArea()->size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* control = dialog.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(control, nullptr);
        const QRect expected = pixelsOf(10, c.units);
        const QRect actual = clientGeometry(*control);
        // Checked before the kinds part ways, so a text that has grown wider must still lie wholly
        // inside the client area.
        EXPECT_TRUE(client.contains(actual)) << describe(actual);
        if (c.kind == Kind::Picture || c.kind == Kind::Frame) {
            EXPECT_EQ(describe(actual), describe(expected));
            // The cast gives null for a control that is not a QLabel, which then has no pixmap to
            // check.
            if (auto* picture = qobject_cast<QLabel*>(control)) {
                EXPECT_FALSE(picture->pixmap().isNull());
                EXPECT_TRUE(picture->hasScaledContents());
            }
            continue;
        }
        auto* label = qobject_cast<QLabel*>(control);
        ASSERT_NE(label, nullptr);
        if (c.text != nullptr) {
            EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
        } else {
            EXPECT_FALSE(label->text().isEmpty());
        }
        EXPECT_EQ(actual.top(), expected.top());
        if (c.kind == Kind::CentredText) {
            EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
            // Left edge doubled plus width is twice the centre, which keeps half pixels in whole
            // numbers. A place at 10 with width 20 gives 40; a label at 7 with width 27 gives 41
            // and passes, with width 28 it gives 42 and fails.
            EXPECT_LE(std::abs(2 * actual.left() + actual.width() -
                               (2 * expected.left() + expected.width())),
                      1)
                << "keeps its centre: " << describe(actual);
        } else {
            EXPECT_TRUE(label->alignment() & Qt::AlignLeft);
            EXPECT_EQ(actual.left(), expected.left());
        }
        EXPECT_GE(actual.width(), expected.width());
        // The height the text needs at the label's real width, with any wrapping, must fit in the
        // height it has.
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "text cut off";
    }
    // The icon control takes the icon's size.
    QWidget* icon = controlWithId(dialog, 2);
    ASSERT_NE(icon, nullptr);
    // The template size is 0 by 0, so only the corner is taken from it and the size is given in
    // pixels.
    EXPECT_EQ(describe(clientGeometry(*icon)),
              describe(QRect(pixelsOf(10, QRect(12, 7, 0, 0)).topLeft(), QSize(32, 32))));
    EXPECT_TRUE(dialog.findChild<QGroupBox*>()->title().isEmpty());
}

TEST(AboutDialog, ShowsTheVersionClearOfTheOtherTexts) {
    AboutDialog dialog;
    const auto* version = dialog.findChild<QLabel*>(QStringLiteral("versionLine"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("Версия ") + QString::fromLatin1(kKorvaneVersion));
    for (const char* name : {"creditLine2", "updatesText", "guideFrame", "programIcon"}) {
        SCOPED_TRACE(name);
        const QWidget* other = dialog.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(other, nullptr);
        // Both rectangles have the same origin; they may touch but not share a pixel.
        EXPECT_FALSE(clientGeometry(*version).intersects(clientGeometry(*other)));
    }
}

// The dialog is not shown here, so its size and position must already be set when the constructor
// returns.
TEST(AboutDialog, IsCentredWithoutCaption) {
    AboutDialog dialog;
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dialog.clientArea()->size(), pixelsOf(10, QRect(0, 0, 231, 218)).size());
    // The frame adds its width on both sides, hence twice kFrameWidth in each direction.
    EXPECT_EQ(dialog.size(), dialog.clientArea()->size() + QSize(2, 2) * PopupDialog::kFrameWidth);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint offset = dialog.geometry().center() - area.center();
    // QRect::center() rounds to whole pixels, so one pixel off in each direction is allowed, 2 in
    // all.
    EXPECT_LE(offset.manhattanLength(), 2);
}

TEST(AboutDialog, ClosesOnAClickAnywhereOnEnterAndOnEsc) {
    struct Case {
        const char* name;
        std::function<void(AboutDialog&)> act;
        bool closes;
    };
    // Clicks go through the window, as the window system delivers them, so that the control
    // under the pointer gets the first say.
    const auto clickOn = [](const char* name, Qt::MouseButton button = Qt::LeftButton) {
        // Name and button are captured by value because the returned function runs after clickOn
        // has returned.
        return [name, button](AboutDialog& dialog) {
            QWidget* target = dialog.findChild<QWidget*>(QString::fromLatin1(name));
            // The click is sent to the window, so the control's centre has to be in the dialog's
            // coordinates.
            const QPoint at = target->mapTo(&dialog, target->rect().center());
            QTest::mouseClick(dialog.windowHandle(), button, Qt::NoModifier, at);
        };
    };
    const Case cases[] = {
        {"click on a picture", clickOn("routeMapPicture"), true},
        {"click on a text", clickOn("thanksText"), true},
        {"click on the frame", clickOn("guideFrame"), true},
        {"click on the icon", clickOn("programIcon"), true},
        {"click on the edge",
         [](AboutDialog& dialog) {
             QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
         },
         true},
        {"Enter", [](AboutDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); }, true},
        {"keypad Enter",
         [](AboutDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Enter, Qt::KeypadModifier); },
         true},
        {"Esc", [](AboutDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }, true},
        {"right click", clickOn("routeMapPicture", Qt::RightButton), false},
        {"another key", [](AboutDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_A); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AboutDialog dialog;
        dialog.show();
        // The window handle that the clicks need exists only once the dialog has been shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QSignalSpy finished(&dialog, &QDialog::finished);
        c.act(dialog);
        EXPECT_EQ(dialog.isVisible(), !c.closes);
        // Exactly one signal: a click that closed the dialog on both press and release would count
        // 2.
        EXPECT_EQ(finished.count(), c.closes ? 1 : 0);
        if (c.closes) {
            // Every way of closing gives result 0, which is QDialog::Rejected, even Enter.
            EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
        }
    }
}

}  // namespace
