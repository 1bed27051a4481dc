/*
 * Checks how the interface language is chosen and what the program then says in it. The choice is
 * tested through tables of locales and settings, without any window. The translation tests first
 * create an InterfaceTranslation, then build windows or ask for texts while it lives, and compare
 * them with kRussian and kEnglish. Helpers such as menuTexts, shownTexts and blackOf turn what a
 * window or cursor shows into values that can be compared. When the translation object goes out of
 * scope the Russian source texts are back, so the rounds of a loop do not affect each other.
 */
#include "shell/interface_language.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QBitmap>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <string>
#include <vector>

#include "places/place_table.h"
#include "shell/about_dialog.h"
#include "shell/cursors.h"
#include "shell/help_window.h"
#include "shell/map_window.h"
#include "shell/parameters_dialog.h"
#include "shell/place_finder.h"
#include "shell/route_file_notice.h"
#include "shell/splash_dialog.h"
#include "shell/trip_tooltip.h"
#include "tests/shell/map_fixture.h"

using namespace korvane::shell;
using korvane::places::PlaceTable;
using korvane::planning::TripCandidate;
using korvane::routes::RouteFileCheck;
using korvane::routes::RouteFileFault;
using korvane::routes::RouteTable;
using korvane::settings::SearchSettings;

namespace {

// Plain std::string values make a failed comparison print readable text.
std::vector<std::string> strings(const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& text : list) {
        out.push_back(text.toStdString());
    }
    return out;
}

TEST(InterfaceLanguages, RussianAndEveryTranslationAmongTheResources) {
    // The order is checked too: Russian, the language of the source texts, comes before the
    // translations.
    EXPECT_EQ(strings(interfaceLanguages()), (std::vector<std::string>{"ru", "en"}));
    EXPECT_TRUE(speaksLanguage(QStringLiteral("en")));
    EXPECT_TRUE(speaksLanguage(QStringLiteral("ru")));
    EXPECT_FALSE(speaksLanguage(QStringLiteral("de")));
    EXPECT_FALSE(speaksLanguage(QString()));
}

TEST(DesktopLanguage, RussianForRussianAndTheCLocaleEnglishForEveryOther) {
    struct Case {
        const char* locale;
        const char* expected;
    };
    // The language decides and not the territory: ru_UA gives Russian while uk_UA gives English. A
    // language with no translation, such as de or zh_CN, gets English rather than Russian.
    const Case cases[] = {
        {"C", "ru"},     {"POSIX", "ru"}, {"C.UTF-8", "ru"}, {"ru_RU", "ru"},
        {"ru_UA", "ru"}, {"en_US", "en"}, {"en_GB", "en"},   {"en_GH", "en"},
        {"de_DE", "en"}, {"uk_UA", "en"}, {"fr", "en"},      {"zh_CN", "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(desktopLanguage(QLocale(QString::fromLatin1(c.locale))).toStdString(),
                  c.expected);
    }
    // The C locale made directly, without a name to parse, has to give the same answer as the
    // names above.
    EXPECT_EQ(desktopLanguage(QLocale::c()).toStdString(), "ru");
}

TEST(ChooseLanguage, CommandLineThenSettingsFileThenDesktop) {
    struct Case {
        const char* name;
        const char* commandLine;
        const char* settingsFile;
        const char* desktop;
        const char* expected;
    };
    // In the last two rows the file names a language that has no translation. It is passed over
    // and the desktop decides: de with ru_RU gives ru, fr with en_US gives en, so there is no
    // single fixed fallback.
    const Case cases[] = {
        {"the desktop's English", "", "", "en_US", "en"},
        {"the desktop's Russian", "", "", "ru_RU", "ru"},
        {"the C locale", "", "", "C", "ru"},
        {"the file over the desktop", "", "en", "ru_RU", "en"},
        {"the file in the C locale", "", "en", "C", "en"},
        {"the file's Russian on an English desktop", "", "ru", "en_GB", "ru"},
        {"the command line over the file", "ru", "en", "en_US", "ru"},
        {"the command line over the desktop", "en", "", "ru_RU", "en"},
        {"a file's language without a translation", "", "de", "ru_RU", "ru"},
        {"a file's language without a translation, English desktop", "", "fr", "en_US", "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            chooseLanguage(QString::fromLatin1(c.commandLine), QString::fromLatin1(c.settingsFile),
                           QLocale(QString::fromLatin1(c.desktop)))
                .toStdString(),
            c.expected);
    }
}

// The menu bar as the passenger reads it: each entry, and a menu's items after it.
std::vector<std::string> menuTexts(const MapWindow& window) {
    // A menu reads as "View [Zoom In;Zoom Out;Normal Size;;Find a Place…;]": every item is
    // followed by a semicolon, and a separator, having no text, shows up as two in a row. An entry
    // without a menu, such as "Routes", is its text alone. The ampersands that mark shortcut keys
    // are kept, so the expected texts must have them as well.
    std::vector<std::string> bar;
    for (QAction* entry : window.menuBar()->actions()) {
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
    return bar;
}

// Every text a window and its children show: the title, labels, buttons, fields' texts and
// placeholders, menu entries and tooltips.
QStringList shownTexts(const QWidget& window) {
    // findChildren does not return the window itself, so its own title and tooltip are taken
    // first. The search goes through all levels below it and includes hidden widgets.
    QStringList texts{window.windowTitle(), window.toolTip()};
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        texts << child->windowTitle() << child->toolTip();
        // Each cast gives null for a widget of another kind. A new kind of widget with words of
        // its own needs a branch here, or checkShown will not see them.
        if (const auto* label = qobject_cast<const QLabel*>(child)) {
            texts << label->text();
        }
        if (const auto* button = qobject_cast<const QAbstractButton*>(child)) {
            texts << button->text();
        }
        if (const auto* field = qobject_cast<const QLineEdit*>(child)) {
            texts << field->text() << field->placeholderText();
        }
    }
    // Actions are not widgets, so the search above does not reach them.
    for (const QAction* action : window.findChildren<QAction*>()) {
        texts << action->text() << action->toolTip();
    }
    texts.removeAll(QString());
    return texts;
}

// One Cyrillic letter is enough for true. Russian letters each take a single UTF-16 unit, so
// looking at one QChar at a time finds them.
bool cyrillic(const QString& text) {
    for (const QChar character : text) {
        if (character.script() == QChar::Script_Cyrillic) {
            return true;
        }
    }
    return false;
}

// The texts of each kind of window as the locale's interface shows them.
struct Interface {
    std::vector<std::string> menus;
    std::string parametersTitle;
    // In the order in which the window test looks the buttons up by object name.
    std::vector<std::string> parametersButtons;  // OK, Cancel, RESET
    // Only the beginning: the title goes on with that of the page, as in "Korvane Help —
    // Contents".
    std::string helpTitle;
    std::string splashLine;
    std::string versionLine;  // the About window's, before the version
    std::string findPlaceholder;
    std::string noTrips;
    std::string refusal;   // of the K2 field
    // Ends in a slash, because picture() joins folder and name as they are.
    const char* pictures;  // the folder of the pictures with words in the language
};

const Interface kRussian{
    {"&File [Печать;Открыть город…;E&xit;]", "Маршруты", "Очистить", "Параметры",
     "Вид [Крупнее;Мельче;Обычный масштаб;;Найти место…;]", "&Help [Справка;&About ...;]"},
    "Параметры",
    {"OK", "Cancel", "RESET"},
    "Korvane: справка",
    "Base Version: ноябрь 2002",
    "Версия ",
    "Найти место: название или его часть",
    "Мар\u00ADшру\u00ADтов не най\u00ADде\u00ADно — уве\u00ADличь\u00ADте "
    "«По\u00ADрог за\u00ADхва\u00ADта» в Па\u00ADра\u00ADмет\u00ADрах",
    "«Порог захвата маршрута» (K2): нужно целое число от 1 до 2147483647.",
    ":/pictures/"};

// Every text here differs from its Russian counterpart except the OK and Cancel buttons, so a text
// left untranslated shows up as a mismatch.
const Interface kEnglish{
    {"&File [Print;Open City…;E&xit;]", "Routes", "Clear", "Parameters",
     "View [Zoom In;Zoom Out;Normal Size;;Find a Place…;]", "&Help [Korvane Help;&About Korvane;]"},
    "Parameters",
    {"OK", "Cancel", "Reset"},
    "Korvane Help",
    "Base Version: Nov 2002",
    "Version ",
    "Find a place: its name or part of it",
    "No routes found — in\u00ADcrease the “Cap\u00ADture thresh\u00ADold” in "
    "Pa\u00ADram\u00ADe\u00ADters",
    "“Route capture threshold” (K2) must be a whole number from 1 to 2147483647.",
    ":/pictures/en/"};

// Brought to the same format as picture(), so that the two can be compared with ==.
QImage imageOf(const QLabel* label) {
    return label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

// A name missing from the resources gives a null image, which does not equal the picture of a
// label that has one.
QImage picture(const char* folder, const char* name) {
    return QImage(QString::fromLatin1(folder) + QString::fromLatin1(name))
        .convertToFormat(QImage::Format_ARGB32);
}

// The pixels a cursor draws black, and those of the picture it was made from.
QImage blackOf(const QCursor& cursor) {
    return cursor.bitmap().toImage().convertToFormat(QImage::Format_Mono);
}
// Reduces a coloured picture to the two colours a cursor can draw. A pixel becomes black when it
// is not fully transparent and its grey value is below 128: an opaque grey of 127 turns black, one
// of 128 white, and a fully transparent pixel is white whatever colour it carries.
QImage blackOf(const QImage& picture) {
    QImage black(picture.size(), QImage::Format_Mono);
    // In a one-bit image setPixel takes an index into this table and not a colour: 0 is white and
    // 1 is black.
    black.setColorCount(2);
    black.setColor(0, qRgb(255, 255, 255));
    black.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            black.setPixel(x, y, qAlpha(pixel) != 0 && qGray(pixel) < 128 ? 1 : 0);
        }
    }
    return black;
}
// Compares brightness instead of raw bits, since two one-bit images may number black and white the
// other way round in their colour tables.
bool sameBlack(const QImage& a, const QImage& b) {
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if ((qGray(a.pixel(x, y)) < 128) != (qGray(b.pixel(x, y)) < 128)) {
                return false;
            }
        }
    }
    // The loops cover only the area of a, so a larger b that agrees there is told apart here.
    return a.size() == b.size();
}

// Each window built while the locale's language is installed, as the program does at start.
TEST(InterfaceTranslation, WindowsSpeakTheLanguageTheLocaleChooses) {
    struct Case {
        const char* locale;
        const Interface* expected;
    };
    const Case cases[] = {
        {"C", &kRussian},
        {"ru_RU", &kRussian},
        {"en_US", &kEnglish},
        {"de_DE", &kEnglish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // Declared before the windows of this round, and so destroyed after them, as locals go in
        // reverse order.
        const InterfaceTranslation translation(
            desktopLanguage(QLocale(QString::fromLatin1(c.locale))));
        // Holds for Russian too, although its texts are the source texts. Without a translation
        // the English checks below would all fail for the same reason, so the test stops here.
        ASSERT_TRUE(translation.programTranslated());
        const bool english = c.expected == &kEnglish;
        // In English not a word of Russian is left anywhere; the Russian texts are checked one
        // by one.
        const auto checkShown = [english](const QWidget& window, const char* what) {
            // For Russian the list is empty and the loop does nothing, as Cyrillic is expected
            // there.
            for (const QString& text : english ? shownTexts(window) : QStringList()) {
                EXPECT_FALSE(cyrillic(text)) << what << ": " << text.toStdString();
            }
        };

        MapFixture fixture;
        const auto window = fixture.makeWindow();
        ASSERT_NE(window, nullptr);
        // The place's name is Cyrillic in the English rounds as well. It is data and not interface
        // text, and checkShown passes only while no label, field or action shows it before a
        // search.
        window->setPlaces(PlaceTable{{{"Рынок", 103, 97, "stop"}}, 0});
        EXPECT_EQ(window->windowTitle().toStdString(), "Bus");
        EXPECT_EQ(menuTexts(*window), c.expected->menus);
        EXPECT_EQ(window->placeFinder()->findChild<QLineEdit*>()->placeholderText().toStdString(),
                  c.expected->findPlaceholder);
        EXPECT_EQ(MapWindow::noTripsText().toStdString(), c.expected->noTrips);
        checkShown(*window, "the map window");

        SearchSettings settings;
        ParametersDialog parameters(settings, fixture.config.file("korvane.ini"),
                                    window->mapView());
        EXPECT_EQ(parameters.windowTitle().toStdString(), c.expected->parametersTitle);
        std::vector<std::string> buttons;
        // Object names find the buttons in either language; their texts are what is being checked.
        for (const char* name : {"okButton", "cancelButton", "resetButton"}) {
            buttons.push_back(parameters.findChild<QPushButton*>(QString::fromLatin1(name))
                                  ->text()
                                  .toStdString());
        }
        EXPECT_EQ(buttons, c.expected->parametersButtons);
        EXPECT_EQ(
            ParametersDialog::refusalText(korvane::settings::SettingsView::kK2Field).toStdString(),
            c.expected->refusal);
        checkShown(parameters, "the Parameters dialog");

        const HelpWindow help(window.get());
        // A prefix is enough here; the full title with the page's name is checked in the help
        // window's own tests.
        EXPECT_TRUE(help.windowTitle().startsWith(QString::fromStdString(c.expected->helpTitle)))
            << help.windowTitle().toStdString();
        checkShown(help, "the help window");

        const SplashDialog splash(window.get());
        EXPECT_EQ(splash.findChild<QLabel*>(QStringLiteral("versionText"))->text().toStdString(),
                  c.expected->splashLine);
        checkShown(splash, "the splash");
        // The words inside the pictures speak the language too.
        const char* const pictures = c.expected->pictures;
        // The picture on the label is compared pixel for pixel with the file in the language's
        // folder, so showing the other language's picture fails.
        EXPECT_EQ(imageOf(splash.findChild<QLabel*>(QStringLiteral("splashPicture"))),
                  picture(pictures, "splash.png"));
        // The cursors have only black and white, so the coloured pictures go through blackOf
        // first. They are made here, while the translation lives. Only the black pixels are
        // compared; which pixels are transparent is not looked at.
        EXPECT_TRUE(
            sameBlack(blackOf(mapCursor()), blackOf(picture(pictures, "start-cursor.png"))));
        EXPECT_TRUE(sameBlack(blackOf(destinationCursor()),
                              blackOf(picture(pictures, "destination-cursor.png"))));

        const AboutDialog about(window.get());
        EXPECT_TRUE(about.findChild<QLabel*>(QStringLiteral("versionLine"))
                        ->text()
                        .startsWith(QString::fromStdString(c.expected->versionLine)));
        checkShown(about, "the About window");
        EXPECT_EQ(imageOf(about.findChild<QLabel*>(QStringLiteral("signPicture"))),
                  picture(pictures, "about-sign.png"));
        EXPECT_EQ(imageOf(about.findChild<QLabel*>(QStringLiteral("routeGuidePicture"))),
                  picture(pictures, "about-route-guide.png"));
        // Taken from the common folder in both languages, unlike the two pictures above.
        EXPECT_EQ(imageOf(about.findChild<QLabel*>(QStringLiteral("routeMapPicture"))),
                  picture(":/pictures/", "about-route-map.png"));
    }
}

// What the interface says beside its windows, in English: the messages of a city not opened, of
// a route file not read, the empty list's words and the trip's tooltip.
TEST(InterfaceTranslation, EnglishMessagesAndTooltips) {
    const InterfaceTranslation translation(QStringLiteral("en"));
    EXPECT_EQ(MapWindow::noCityMapText(QStringLiteral("/srv/city")).toStdString(),
              "The folder “/srv/city” holds no city map (the file ff1.dat). The city was not "
              "opened.");
    EXPECT_EQ(MapWindow::mapRefusedText(QStringLiteral("/srv/city/ff1.dat"),
                                        QStringLiteral("it is a FIFO"))
                  .toStdString(),
              "The map “/srv/city/ff1.dat” cannot be opened: it is a FIFO. The city was not "
              "opened.");
    // These texts are only checked to have no Cyrillic left, so their English wording can change
    // without touching the test.
    for (const QString& text :
         {MapWindow::noZoneRoutesText(), MapWindow::noRoutesText(),
          MapWindow::changeSearchCutShortText(), PlaceFinder::noPlacesText(),
          PlaceFinder::nothingFoundText(), ParametersDialog::saveFailureText()}) {
        EXPECT_FALSE(cyrillic(text)) << text.toStdString();
    }
    const RouteFileProblem problem = routeFileProblem(RouteFileCheck{RouteFileFault::folder, {}});
    EXPECT_EQ(problem.english.toStdString(), "it is a folder, not a regular file");
    EXPECT_EQ(problem.shown.toStdString(), "it is a folder, not a regular file");

    // Route 13 has a way there and a way back; the trip rides the way back.
    RouteTable routes;
    // Two records with the same number are the two ways of one route: index 0 reads as outbound
    // and index 1 as inbound. routeCount has to cover both.
    routes.records[0].number = 13;
    routes.records[1].number = 13;
    routes.routeCount = 2;
    TripCandidate trip;
    trip.routeIndex = 1;
    trip.routeNumber = 13;
    trip.boarding = {100, 100, 3, 0, 0};
    trip.alighting = {500, 100, 4, 0, 0};
    trip.ride = 400;
    trip.time = 400.0 / 9 + 7;
    trip.score = 0.125;
    // Kaneshie Market lies 5 pixels from the boarding point, 4 across and 3 down, and Circle lies
    // 8 from the alighting point. The tooltip is expected to name both.
    const PlaceTable places{{{"Kaneshie Market", 104, 103, "stop"}, {"Circle", 500, 108, "stop"}},
                            0};
    // At 2.5 metres to the pixel the walk of 3 pixels is 7.5 m, shown as 8 m, the ride of 400 is
    // 1000 m and the last walk of 4 is 10 m. The score of 0.125 is shown in thousandths, as 125 ‰.
    EXPECT_EQ(tripToolTip(routes, trip, 2.5, {{13, QStringLiteral("Kaneshie — Circle")}},
                          TripSurroundings{&places, 8, 5})
                  .toStdString(),
              "Route 13, inbound\nKaneshie — Circle\nget on at “Kaneshie Market”, get off at "
              "“Circle”\nwalk to the route: 8 m\non the minibus: 1000 m\nwalk from the route: "
              "10 m\ntravel time: ≈ 2 min\nscore: 125 ‰");
    // Without a scale the distances stay in pixels and the travel time is left out. With no route
    // names or places given, those lines are missing too.
    EXPECT_EQ(tripToolTip(routes, trip, std::nullopt).toStdString(),
              "Route 13, inbound\nwalk to the route: 3 px\non the minibus: 400 px\nwalk from "
              "the route: 4 px\nscore: 125 ‰");
    EXPECT_EQ(routeToolTip(routes, 0, {}).toStdString(), "Route 13, outbound");
}

// Qt's own texts follow: a standard button of a message box in Russian, when Qt's translations
// are installed (Debian's qt6-translations-l10n).
TEST(InterfaceTranslation, QtsStandardButtonsFollowTheLanguage) {
    // Without Qt's Russian file the button would keep its English text and the first case would
    // fail for a reason outside the program, so the test is skipped.
    if (!QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath))
             .exists(QStringLiteral("qtbase_ru.qm"))) {
        GTEST_SKIP() << "Qt's translations are not installed";
    }
    struct Case {
        const char* language;
        const char* cancel;
    };
    const Case cases[] = {{"ru", "Отмена"}, {"en", "Cancel"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const InterfaceTranslation translation(QString::fromLatin1(c.language));
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Bus"), QStringLiteral("?"),
                        QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(box.button(QMessageBox::Cancel)->text().toStdString(), c.cancel);
        // The same in both languages, so only Cancel shows the change.
        EXPECT_EQ(box.button(QMessageBox::Ok)->text().toStdString(), "OK");
    }
}

// Taken off again, the translation leaves the source texts.
TEST(InterfaceTranslation, EndsWithTheObject) {
    {
        // The inner block ends the object's life, so its destructor has run before the check that
        // follows.
        const InterfaceTranslation translation(QStringLiteral("en"));
        EXPECT_EQ(MapWindow::noRoutesText().left(9).toStdString(), "No routes");
    }
    // Only the first three letters are compared: in a text like noTripsText a soft hyphen comes
    // right after them, and a longer plain prefix would not match.
    EXPECT_TRUE(MapWindow::noRoutesText().startsWith(QStringLiteral("Мар")));
}

}  // namespace
