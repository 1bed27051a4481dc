/*
 * Drives ParametersDialog as a user would, with synthetic keys and clicks, and compares three
 * places where a value can live: the dialog's fields, the SearchSettings object handed to it, and
 * the ini file. Constructing the dialog already loads the file, so tests prepare the file first,
 * then build the dialog, act on it, and look at all the places the action may or may not have
 * changed. Most tests share a fixture that supplies a temporary config and a parent window; tables
 * of cases carry the variants. The last test checks the text-to-number function without a window.
 */
#include "shell/parameters_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <limits>
#include <string>

#include "tests/settings/settings_values.h"
#include "tests/settings/temp_config.h"
#include "tests/shell/widget_test_support.h"

using namespace korvane::settings;
using namespace korvane::shell;

namespace {

// Loads the file into settings preset to -1. A key that is missing keeps the value it had, so it
// comes out as -1 instead of passing for a default such as 300 or 40.
SettingsValues valuesInFile(const std::filesystem::path& file) {
    SearchSettings settings{-1, -1, -1, -1};
    loadSettings(settings, file);
    return valuesOf(settings);
}

// A map window stand-in: a window whose client area starts below a bar, as the map view
// starts below the menu bar.
struct MapWindow {
    // The bar takes 24 of the 600 pixels of height, which leaves 576 for the client area. The
    // offset makes the window's corner and the client area's corner differ, so a dialog placed at
    // the wrong one is noticed.
    MapWindow() {
        window.setGeometry(100, 80, 800, 600);
        clientArea = new QWidget(&window);
        clientArea->setGeometry(0, 24, 800, 576);
    }
    QWidget window;
    // Owned by window through Qt's parent link, so it must not be deleted separately.
    QWidget* clientArea;
};

// GoogleTest builds a new fixture for each test, so files and windows do not carry over from one
// test to the next. Dialogs are locals of the test bodies and are therefore destroyed before
// m_map, whose window is their parent.
class ParametersDialogTest : public ::testing::Test {
protected:
    // Finds the field by object name. The names are part of what the tests rely on: findChild
    // gives null when nothing matches, and most callers use the result at once.
    QLineEdit* fieldOf(ParametersDialog& dialog, const char* name) {
        return dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    QPushButton* buttonOf(ParametersDialog& dialog, const char* name) {
        return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Presses OK; the text of the message that refuses a value (then closed with its OK), or an
    // empty text when none came.
    QString pressOk(ParametersDialog& dialog) {
        QString said;
        // Queued before the click because a message box runs its own event loop inside the click:
        // the timer fires in that loop, reads the text and closes the box. Code placed after the
        // click would not run until the box had closed.
        QTimer::singleShot(0, [&said] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                said = box->text();
                EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
                // Ends the box's event loop; without this the mouseClick below would not return.
                box->accept();
            }
        });
        QTest::mouseClick(buttonOf(dialog, "okButton"), Qt::LeftButton);
        // When no box came, the timer may still be pending. It has to run here, while the local it
        // captured by reference still exists; it then finds no message box and leaves the text
        // empty.
        QApplication::processEvents();
        return said;
    }
    // Replaces a field's text as a passenger does: select all, then type.
    void retype(QLineEdit* field, const char* text) {
        field->setFocus();
        field->selectAll();
        // Key events pass through the field's input filtering, which setText would not exercise in
        // the same way. The Backspace also makes an empty text meaningful: the field ends up
        // cleared.
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::fromLatin1(text));
    }

    TempConfig m_config;
    // Initialised from m_config, so it has to stay declared after it.
    std::filesystem::path m_file = m_config.file("korvane/korvane.ini");
    MapWindow m_map;
};

TEST_F(ParametersDialogTest, ControlsStandAtTheirLayoutPlacesWithTheirTexts) {
    SearchSettings settings;
    ParametersDialog dialog(settings, m_file, m_map.clientArea);
    struct Case {
        const char* name;
        int id;  // -1: a static text
        // Null for the line edits: their text comes from the settings, and the loop does not
        // compare it.
        const char* text;
        // Position and size in layout units; pixelsOf turns them into the pixels that the geometry
        // checks use.
        QRect units;
    };
    const Case cases[] = {
        {"okButton", 1, "OK", QRect(204, 27, 50, 14)},
        {"cancelButton", 2, "Cancel", QRect(204, 101, 50, 14)},
        {"K1Field", 1003, nullptr, QRect(7, 8, 24, 12)},
        {"K2Field", 1004, nullptr, QRect(7, 76, 24, 12)},
        {"K3Field", 1005, nullptr, QRect(7, 100, 24, 12)},
        {"skorField", 1006, nullptr, QRect(7, 34, 24, 12)},
        {"speedText", -1,
         "Скорость - отношение скорости маршрутки к скорости пешей ходьбы,  вместе с верхним "
         "параметром влияет на количество показываемых маршрутов",
         QRect(35, 32, 148, 36)},
        {"resetButton", 3, "RESET", QRect(218, 8, 36, 14)},
        {"efficiencyText", -1, "Эффективность захвата маршрута (по времени в пути)",
         QRect(36, 9, 122, 18)},
        {"walkText", -1, "Порог захвата маршрута (по MAX длине пешей ходьбы)",
         QRect(37, 74, 122, 18)},
        {"zoneText", -1, "Радиус зоны захвата маршрутов (для правой кнопки)",
         QRect(37, 97, 122, 18)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* control = dialog.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(control, nullptr);
        const QRect expected = pixelsOf(8, c.units);
        // Labels are checked more loosely than the other controls: they carry no id to compare,
        // and their size may exceed the layout's, while buttons and fields must match the
        // rectangle exactly.
        if (auto* label = qobject_cast<QLabel*>(control)) {
            EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
            // A text keeps its layout corner; it may only grow where the font needs room.
            EXPECT_EQ(label->pos(), expected.topLeft());
            EXPECT_GE(label->width(), expected.width());
            EXPECT_GE(label->height(), expected.height());
            // Asks the label how tall its wrapped text is at the width it really has; a larger
            // answer than its height would mean that the last lines are hidden.
            EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "text cut off";
            EXPECT_TRUE(label->wordWrap());
            EXPECT_TRUE(label->alignment() & Qt::AlignLeft);
        } else {
            EXPECT_EQ(control->property(kControlIdProperty).toInt(), c.id);
            EXPECT_EQ(describe(control->geometry()), describe(expected));
            if (auto* button = qobject_cast<QPushButton*>(control)) {
                EXPECT_EQ(button->text(), QString::fromUtf8(c.text));
            }
        }
    }
    // The loop proves that the listed controls exist; these counts prove that there are no others
    // of these kinds. 4 labels, 3 buttons and 4 fields make up the 11 rows of the table.
    EXPECT_EQ(dialog.findChildren<QLabel*>().size(), 4);
    EXPECT_EQ(dialog.findChildren<QPushButton*>().size(), 3);
    EXPECT_EQ(dialog.findChildren<QLineEdit*>().size(), 4);
}

TEST_F(ParametersDialogTest, WindowHasItsCaptionSizeAndPlace) {
    SearchSettings settings;
    ParametersDialog dialog(settings, m_file, m_map.clientArea);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Параметры"));
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    const QRect client = pixelsOf(8, QRect(0, 0, 261, 122));
    EXPECT_EQ(dialog.size(), client.size());
    // Equal minimum and maximum sizes are how Qt expresses a window that cannot be resized.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "the frame does not size";
    // The window's top-left corner at the map window's client area's, not centred.
    EXPECT_EQ(dialog.pos(), m_map.clientArea->mapToGlobal(QPoint(0, 0)));
    // The constructor is given the client area, yet the parent is the window around it.
    EXPECT_EQ(dialog.parentWidget(), &m_map.window);
}

TEST_F(ParametersDialogTest, TabGoesThroughTheControlsInLayoutOrder) {
    SearchSettings settings;
    ParametersDialog dialog(settings, m_file, m_map.clientArea);
    dialog.show();
    dialog.activateWindow();
    // Stops the test here if the window does not become active, since without an active window
    // there is no focus widget to send the Tab keys to.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // The first control of the layout has the focus at opening.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("okButton"));
    // Starts with the control after okButton, which has the focus already, and ends with okButton
    // to show that the seventh Tab wraps round. skorField comes after K3Field although it stands
    // above K2Field on the screen, so this order differs from the one in which OK checks the
    // fields.
    const char* const order[] = {"cancelButton", "K1Field",     "K2Field", "K3Field",
                                 "skorField",    "resetButton", "okButton"};
    for (const char* expected : order) {
        // The focus widget is looked up again for each key, because the previous Tab has moved it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(expected));
    }
}

TEST_F(ParametersDialogTest, OpeningReadsTheFileAgainAndShowsItsValues) {
    // A file edited by hand while the program runs: K3 is missing and keeps the value in force.
    m_config.write(m_file, "[options]\nK1=-3\nK2= 25\nskor=5\n");
    // K1, K2 and skor differ from the file's values, so a load that did not happen would show. The
    // 11 for K3 is neither in the file nor the default 7, which proves that it was kept and not
    // reset.
    SearchSettings settings{1, 2, 11, 4};
    ParametersDialog dialog(settings, m_file, m_map.clientArea);
    // The dialog has not been shown yet: construction alone updates the caller's settings.
    EXPECT_EQ(valuesOf(settings), (SettingsValues{-3, 25, 11, 5}));
    EXPECT_EQ(fieldOf(dialog, "K1Field")->text(), QStringLiteral("-3"));
    EXPECT_EQ(fieldOf(dialog, "K2Field")->text(), QStringLiteral("25"));
    EXPECT_EQ(fieldOf(dialog, "K3Field")->text(), QStringLiteral("11"));
    EXPECT_EQ(fieldOf(dialog, "skorField")->text(), QStringLiteral("5"));
    EXPECT_EQ(dialog.field(SettingsView::kSkorField), fieldOf(dialog, "skorField"));
}

TEST_F(ParametersDialogTest, OkWritesAllFourValuesAndCloses) {
    struct Case {
        const char* name;
        const char* file;
        const char* K2Typed;  // nullptr: K2 left alone
        bool emptyK3;         // and retyped as 7
        bool pressEnter;      // Enter in the K2 field instead of a click on OK
        SettingsValues expected;
    };
    // The first row has only skor in its file, so the other three values are the defaults 300, 40
    // and 7, and OK must write them although nobody typed anything. The rows with 1 and 2147483647
    // are the two ends of the accepted range.
    const Case cases[] = {
        {"nothing changed, keys missing in the file",
         "[options]\nskor=5\n",
         nullptr,
         false,
         false,
         {300, 40, 7, 5}},
        {"one field changed", "", "55", false, false, {300, 55, 7, 9}},
        {"the largest value", "", "2147483647", false, false, {300, 2147483647, 7, 9}},
        {"the smallest value", "", "1", false, false, {300, 1, 7, 9}},
        {"Enter in a field acts as OK", "", "12", false, true, {300, 12, 7, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case saves to the same path. Without the removal, the K2=55 saved by one row would
        // be loaded by the next.
        std::filesystem::remove(m_file);
        if (*c.file != '\0') {
            m_config.write(m_file, c.file);
        }
        SearchSettings settings;
        ParametersDialog dialog(settings, m_file, m_map.clientArea);
        dialog.show();
        // A spy records only signals sent after it is made, so it has to exist before the key or
        // click.
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        if (c.K2Typed != nullptr) {
            retype(fieldOf(dialog, "K2Field"), c.K2Typed);
        }
        if (c.emptyK3) {
            retype(fieldOf(dialog, "K3Field"), "");
            retype(fieldOf(dialog, "K3Field"), "7");
        }
        if (c.pressEnter) {
            // The key goes to the field, not to the button, so the dialog itself must turn it into
            // OK. The count of 1 below also rules out accepting twice.
            QTest::keyClick(fieldOf(dialog, "K2Field"), Qt::Key_Return);
        } else {
            QTest::mouseClick(buttonOf(dialog, "okButton"), Qt::LeftButton);
        }
        EXPECT_EQ(accepted.count(), 1);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(valuesOf(settings), c.expected);
        EXPECT_EQ(valuesInFile(m_file), c.expected);
        const std::string text = m_config.read(m_file);
        // Looks at the raw text as well, so that each key is seen to be spelled out in the file
        // and not just understood by the loader.
        for (const char* key : {"K1=", "K2=", "K3=", "skor="}) {
            EXPECT_NE(text.find(key), std::string::npos) << key << " missing in\n" << text;
        }
    }
}

// The settings file as a folder, a FIFO, a device, a link, or with odd bytes: the dialog opens at
// once with the values in force where the file cannot be read, OK closes it and puts the typed
// value in force, and the file (or what stands in its place) is as the case says.
TEST_F(ParametersDialogTest, OkOnHostileSettingsFiles) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        // Runs before the dialog is built, because the constructor reads the file; check runs
        // after OK has closed it.
        std::function<void(const TempConfig&, const fs::path&)> prepare;
        std::function<void(const TempConfig&, const fs::path&)> check;
        // Rows that leave this out expect a save without any message.
        bool notWritten = false;  // then a message says so
    };
    const Case cases[] = {
        {"a folder", [](const TempConfig&, const fs::path& file) { fs::create_directory(file); },
         [](const TempConfig&, const fs::path& file) { EXPECT_TRUE(fs::is_directory(file)); },
         true},
        {"a FIFO",
         [](const TempConfig&, const fs::path& file) {
             // Opening a FIFO for reading normally blocks until a writer appears, and here none
             // does, so a plain open would hang the test. A failed ASSERT leaves only this lambda,
             // not the test.
             ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
         },
         [](const TempConfig&, const fs::path& file) { EXPECT_TRUE(fs::is_fifo(file)); }, true},
        {"a link to /dev/zero",
         [](const TempConfig&, const fs::path& file) { fs::create_symlink("/dev/zero", file); },
         [](const TempConfig&, const fs::path& file) {
             // The link must still be there, neither replaced by a regular file nor removed.
             // Reading its target would never reach an end, so the load has to give up on it.
             EXPECT_EQ(fs::read_symlink(file), "/dev/zero");
         },
         true},
        {"a last line ending in a bare CR",
         [](const TempConfig& config, const fs::path& file) { config.write(file, "[options]\r"); },
         [](const TempConfig&, const fs::path& file) {
             // The header line has no newline after its CR. If the saved keys were not recognised
             // as lines of that section, they would come back as -1 here.
             EXPECT_EQ(valuesInFile(file), (SettingsValues{300, 55, 7, 9}));
         }},
        {"a link to a file elsewhere",
         [](const TempConfig& config, const fs::path& file) {
             config.write(config.file("elsewhere/mine.ini"), "; mine\n");
             fs::create_symlink(config.file("elsewhere/mine.ini"), file);
         },
         [](const TempConfig& config, const fs::path& file) {
             // Saving goes through the link: the link stays and its target receives the values.
             // The exact text below also fixes that the existing comment line is kept and that the
             // section is added after it, with the keys in the order K1, K2, K3, skor.
             EXPECT_TRUE(fs::is_symlink(file));
             EXPECT_EQ(config.read(config.file("elsewhere/mine.ini")),
                       "; mine\n[options]\nK1=300\nK2=55\nK3=7\nskor=9\n");
         }},
        {"a leftover of a killed save",
         [](const TempConfig& config, const fs::path& file) {
             // A half-written neighbour whose name is built from the settings file's name. The
             // next successful save is expected to clear it away as well as write the real file.
             config.write(file.parent_path() / ".korvane.ini.x1Y2z3", "[opt");
         },
         [](const TempConfig&, const fs::path& file) {
             EXPECT_FALSE(fs::exists(file.parent_path() / ".korvane.ini.x1Y2z3"));
             EXPECT_EQ(valuesInFile(file), (SettingsValues{300, 55, 7, 9}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate directory for each case, instead of the fixture's, so that a folder or FIFO
        // left at the path cannot disturb the next case.
        TempConfig config;
        const fs::path file = config.file("korvane.ini");
        c.prepare(config, file);
        SearchSettings settings;
        ParametersDialog dialog(settings, file, m_map.clientArea);
        dialog.show();
        // None of the prepared files supplies a readable K2, so the default 40 must show, whatever
        // stands at the path.
        EXPECT_EQ(fieldOf(dialog, "K2Field")->text(), QStringLiteral("40"));
        retype(fieldOf(dialog, "K2Field"), "55");
        // Where the file cannot be written, the message appears, but the dialog still closes and
        // the typed 55 still takes effect, as the next two checks show.
        EXPECT_EQ(pressOk(dialog), c.notWritten ? ParametersDialog::saveFailureText() : QString());
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(valuesOf(settings), (SettingsValues{300, 55, 7, 9}));
        c.check(config, file);
    }
}

TEST_F(ParametersDialogTest, ResetWritesTheDefaultsAndCloses) {
    m_config.write(m_file, "[options]\nK1=1\nK2=2\nK3=3\nskor=4\n");
    SearchSettings settings;
    ParametersDialog dialog(settings, m_file, m_map.clientArea);
    dialog.show();
    // An unsaved edit, there to show that reset neither saves nor validates what is typed: K1 ends
    // as 300, not 777.
    retype(fieldOf(dialog, "K1Field"), "777");
    QTest::mouseClick(buttonOf(dialog, "resetButton"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(valuesOf(settings), (SettingsValues{300, 40, 7, 9}));
    EXPECT_EQ(valuesInFile(m_file), (SettingsValues{300, 40, 7, 9}));
    // The dialog closes without showing the defaults in its fields.
    EXPECT_EQ(fieldOf(dialog, "K1Field")->text(), QStringLiteral("777"));
    // The 2 read from the file is still in the field although the value in force is now 40.
    EXPECT_EQ(fieldOf(dialog, "K2Field")->text(), QStringLiteral("2"));
}

TEST_F(ParametersDialogTest, CancellingKeepsTheValuesReadAtOpening) {
    enum class Way { CancelButton, Escape, CloseBox };
    struct Case {
        const char* name;
        Way way;
    };
    const Case cases[] = {
        {"Cancel", Way::CancelButton},
        {"Esc", Way::Escape},
        {"close box", Way::CloseBox},
    };
    const std::string handEdited = "; edited by hand\n[options]\nK1=100\nK2=20\nK3=3\nskor=2\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_config.write(m_file, handEdited);
        // Different from the file's 100, 20, 3, 2 in three places. Cancelling must leave the
        // values loaded at opening, not bring these back, and must drop the typed 55.
        SearchSettings settings{1, 2, 3, 4};
        ParametersDialog dialog(settings, m_file, m_map.clientArea);
        dialog.show();
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        retype(fieldOf(dialog, "K2Field"), "55");
        switch (c.way) {
            case Way::CancelButton:
                QTest::mouseClick(buttonOf(dialog, "cancelButton"), Qt::LeftButton);
                break;
            case Way::Escape:
                QTest::keyClick(fieldOf(dialog, "K2Field"), Qt::Key_Escape);
                break;
            case Way::CloseBox:
                // Closing a visible QDialog goes through reject, so the rejected signal is
                // expected here just as for the button and Esc.
                dialog.close();
                break;
        }
        EXPECT_EQ(rejected.count(), 1);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(valuesOf(settings), (SettingsValues{100, 20, 3, 2}));
        // Compares the whole text, so even rewriting the same values without the hand-written
        // comment would fail.
        EXPECT_EQ(m_config.read(m_file), handEdited) << "the file is not written";
    }
}

TEST_F(ParametersDialogTest, FieldsTakeOnlyDigitsAndSignsWhenTyped) {
    m_config.write(m_file, "[options]\nK1=-3\nK2=7\n");
    SearchSettings settings;
    ParametersDialog dialog(settings, m_file, m_map.clientArea);
    dialog.show();
    QLineEdit* k1 = fieldOf(dialog, "K1Field");
    QLineEdit* k2 = fieldOf(dialog, "K2Field");
    EXPECT_EQ(k1->text(), QStringLiteral("-3")) << "a negative value from the file shows";

    struct Case {
        const char* name;
        QLineEdit* field;
        // Pressed before typing so that the cursor is at the end, the new characters are appended,
        // and a selection cannot be overwritten.
        Qt::Key moveFirst;
        const char* typed;
        const char* expected;
    };
    // The rows share one dialog and build on each other, so their order matters: K2 stays 7 after
    // the letters and then becomes 712, while K1 goes from -3 to -35.
    const Case cases[] = {
        {"letters, blank, point, comma", k2, Qt::Key_End, "a .,", "7"},
        {"digits", k2, Qt::Key_End, "12", "712"},
        {"digits in a negative field", k1, Qt::Key_End, "5", "-35"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.field->setFocus();
        QTest::keyClick(c.field, c.moveFirst);
        QTest::keyClicks(c.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(c.field->text(), QString::fromLatin1(c.expected));
    }
    // A negative value shows, but OK refuses it until it is mended.
    EXPECT_EQ(pressOk(dialog), ParametersDialog::refusalText(SettingsView::kK1Field));
    // K1 was the one value refused; 712 is in range. K3 and skor are not in the file, so they are
    // saved as the defaults 7 and 9.
    retype(k1, "35");
    EXPECT_EQ(pressOk(dialog), QString());
    EXPECT_EQ(valuesOf(settings), (SettingsValues{35, 712, 7, 9}));
}

// A sign typed stays where it was typed: "-5" is refused by the field's name, never saved as 5,
// and nothing is written.
TEST_F(ParametersDialogTest, ATypedMinusStaysAndOkRefusesTheValue) {
    m_config.write(m_file, "[options]\nK1=100\nK2=20\nK3=3\nskor=2\n");
    const std::string before = m_config.read(m_file);
    SearchSettings settings;
    ParametersDialog dialog(settings, m_file, m_map.clientArea);
    dialog.show();
    struct Case {
        const char* typed;
        const char* shown;
    };
    // Two kinds of refusal: -5 and -0 are numbers below 1, while 5- and +-5 are not numbers at
    // all. In each row the text shown equals the text typed, so no sign is moved or dropped.
    const Case cases[] = {{"-5", "-5"}, {"5-", "5-"}, {"+-5", "+-5"}, {"-0", "-0"}};
    // One dialog serves all the rows: a refusal leaves it open, and retype clears the previous
    // text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit* skor = fieldOf(dialog, "skorField");
        retype(skor, c.typed);
        EXPECT_EQ(skor->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(pressOk(dialog), ParametersDialog::refusalText(SettingsView::kSkorField));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(m_config.read(m_file), before) << "nothing is written";
    }
    // A plus sign before digits is a number as the dialog reads it.
    retype(fieldOf(dialog, "skorField"), "+4");
    EXPECT_EQ(pressOk(dialog), QString());
    EXPECT_EQ(valuesOf(settings), (SettingsValues{100, 20, 3, 4}));
}

// OK takes only whole numbers from 1 to 2147483647: anything else, in any field, is named in a
// message, gets the keyboard, and nothing is written or taken.
TEST_F(ParametersDialogTest, OkRefusesValuesOutsideTheRange) {
    struct Field {
        const char* name;
        int id;
        const char* title;
    };
    const Field fields[] = {
        {"K1Field", SettingsView::kK1Field, "«Эффективность захвата маршрута» (K1)"},
        {"skorField", SettingsView::kSkorField, "«Скорость» (skor)"},
        {"K2Field", SettingsView::kK2Field, "«Порог захвата маршрута» (K2)"},
        {"K3Field", SettingsView::kK3Field, "«Радиус зоны захвата маршрутов» (K3)"},
    };
    const std::string inFile = "[options]\nK1=100\nK2=20\nK3=3\nskor=2\n";
    for (const Field& field : fields) {
        // Both sides of the range: 0 and 00 are below 1, 2147483648 is one above the largest
        // 32-bit signed value, 99999999999 is far above it, and an empty field has no number.
        for (const char* typed : {"0", "99999999999", "", "2147483648", "00"}) {
            SCOPED_TRACE(std::string(field.name) + " \"" + typed + "\"");
            m_config.write(m_file, inFile);
            SearchSettings settings;
            ParametersDialog dialog(settings, m_file, m_map.clientArea);
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            retype(fieldOf(dialog, field.name), typed);
            // Moves the focus off the edited field, so that finding it there after the refusal is
            // the dialog's doing. For K1Field itself this changes nothing.
            fieldOf(dialog, "K1Field")->setFocus();
            const QString said = pressOk(dialog);
            EXPECT_EQ(said.toStdString(),
                      std::string(field.title) + ": нужно целое число от 1 до 2147483647.");
            EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
            EXPECT_EQ(dialog.focusWidget(), fieldOf(dialog, field.name));
            EXPECT_EQ(m_config.read(m_file), inFile) << "nothing is written";
            EXPECT_EQ(valuesOf(settings), (SettingsValues{100, 20, 3, 2})) << "nothing is taken";
            dialog.reject();
        }
    }
    // Several wrong fields: the one highest in the dialog is named first.
    m_config.write(m_file, "[options]\nK1=0\nK2=0\nK3=0\nskor=0\n");
    SearchSettings settings;
    ParametersDialog dialog(settings, m_file, m_map.clientArea);
    dialog.show();
    EXPECT_EQ(fieldOf(dialog, "K3Field")->text(), QStringLiteral("0"))
        << "a value from the file shows as it is";
    // Top to bottom by the layout's vertical positions 8, 34, 76 and 100, which puts skorField
    // second.
    const QString expectedOrder[] = {QStringLiteral("K1Field"), QStringLiteral("skorField"),
                                     QStringLiteral("K2Field"), QStringLiteral("K3Field")};
    for (const QString& name : expectedOrder) {
        SCOPED_TRACE(name.toStdString());
        // refusalText takes a control id, so the id is read from the property that the dialog put
        // on the field.
        EXPECT_EQ(pressOk(dialog),
                  ParametersDialog::refusalText(fieldOf(dialog, name.toLatin1().constData())
                                                    ->property(kControlIdProperty)
                                                    .toInt()));
        // Mends just the field that was named, so the next press must move on to the one below it.
        // After four rounds all the fields hold 5 and OK goes through.
        retype(fieldOf(dialog, name.toLatin1().constData()), "5");
    }
    EXPECT_EQ(pressOk(dialog), QString());
    EXPECT_EQ(valuesInFile(m_file), (SettingsValues{5, 5, 5, 5}));
}

// Zero stands for "not a number" here, and it lies outside the range from 1 that OK accepts, so
// unreadable text and a typed 0 can be refused alike.
TEST(FieldValue, ReadsSignedDecimalNumbersAndGivesZeroForAnythingElse) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        const char* text;
        int32_t expected;
    };
    // Blanks around a number are ignored, but one inside it spoils it. Numbers out of range give 0
    // and are not clamped: -2147483648 is kept, -2147483649 becomes 0. Length alone does not
    // matter, since a long run of leading zeros before 12 still gives 12.
    const Case cases[] = {
        {"", 0},
        {"-", 0},
        {"abc", 0},
        {"12abc", 0},
        {"4 2", 0},
        {"-3", -3},
        {"+5", 5},
        {"007", 7},
        {"  42", 42},
        {"42 ", 42},
        {"2147483647", kMax},
        {"2147483648", 0},
        {"-2147483648", kMin},
        {"-2147483649", 0},
        {"99999999999999999999999999", 0},
        {"000000000000000000000000012", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fieldValue(QString::fromLatin1(c.text)), c.expected);
    }
}

}  // namespace
