/*
 * Checks the help window and the pages it reads from the Qt resources. The window tests call
 * openHelp on a plain QWidget and then look the window up among its children with helpWindowsOf.
 * The page tests open no window: they take the page names from pagesOf, read the HTML with
 * pageText and search it as plain text. What they expect of each language starts from kHelpSets,
 * whose Russian entry is the measure for the others.
 */
#include "shell/help_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTextBrowser>
#include <vector>

#include "shell/interface_language.h"

using namespace korvane::shell;

namespace {

// dynamic_cast tells the help windows apart by their C++ type, so the search does not lean on the
// class's Qt meta-object. Only direct children count, so a window nested deeper is not found.
QList<HelpWindow*> helpWindowsOf(const QWidget& mapWindow) {
    QList<HelpWindow*> found;
    for (QWidget* child : mapWindow.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (auto* help = dynamic_cast<HelpWindow*>(child)) {
            found.append(help);
        }
    }
    return found;
}

TEST(Help, OpensAtItsContentsInOneWindowBesideTheMap) {
    QWidget mapWindow;
    mapWindow.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    mapWindow.show();
    openHelp(&mapWindow);
    QList<HelpWindow*> windows = helpWindowsOf(mapWindow);
    ASSERT_EQ(windows.size(), 1);
    HelpWindow* help = windows.front();
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->isWindow());
    EXPECT_EQ(help->browser()->source(), helpContentsUrl());
    // The source alone is just an address; the title comes out of the loaded document, so it also
    // shows that the page was read.
    EXPECT_EQ(help->browser()->documentTitle(), QStringLiteral("Содержание"));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // frameGeometry takes in the title bar and borders, which geometry leaves out, so the whole
    // frame has to fit.
    EXPECT_TRUE(area.contains(help->frameGeometry())) << "on the screen";
    EXPECT_GT(help->geometry().center().x(), area.center().x())
        << "on the right, away from the route list in the top-left corner";

    // Read on elsewhere, closed by the passenger: the next call brings the same window back at
    // its contents.
    help->browser()->setSource(QUrl(QStringLiteral("qrc:/help/settings.html")));
    // close() hides a widget and deletes it only when Qt::WA_DeleteOnClose is set, so the pointer
    // in help stays usable below as long as that attribute is off.
    help->close();
    openHelp(&mapWindow);
    windows = helpWindowsOf(mapWindow);
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows.front(), help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->browser()->source(), helpContentsUrl());
    EXPECT_FALSE(help->testAttribute(Qt::WA_QuitOnClose)) << "the map window decides the end";
}

// EXPECT rather than ASSERT, since a fatal assertion can only stand in a function returning void.
// A page that does not open is recorded as a failure and read as empty text.
QString pageText(const QString& resource) {
    QFile file(resource);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << resource.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The sets of pages: the Russian ones and each translation's, in a folder of its own.
struct HelpSet {
    const char* language;
    // Ends in a slash, because page names and link targets are appended directly.
    const char* folder;
};
// Russian has to stay first: the page lists are compared with that of kHelpSets[0], and the names
// test picks its sets by index.
constexpr HelpSet kHelpSets[] = {{"ru", ":/help/"}, {"en", ":/help/en/"}};

// QDir::Files leaves out the subfolder en, so the Russian list holds no English pages. entryList
// sorts by name unless told otherwise, which lets two folders' lists be compared directly.
QStringList pagesOf(const HelpSet& set) {
    return QDir(QString::fromLatin1(set.folder)).entryList({QStringLiteral("*.html")}, QDir::Files);
}

// Every link and picture of the pages is there, and every page can be reached from the
// contents; each translation has every page the Russian help has.
TEST(Help, PagesLinkOnlyToWhatExistsAndAllAreReachable) {
    // The first group stops at the #: href="settings.html#top" gives settings.html, and
    // href="#top" gives an empty target. Only attributes in double quotes are seen.
    const QRegularExpression reference(QStringLiteral(R"((?:href|src)="([^"#]*)(#[^"]*)?")"));
    for (const HelpSet& set : kHelpSets) {
        SCOPED_TRACE(set.language);
        const QString folder = QString::fromLatin1(set.folder);
        const QStringList pages = pagesOf(set);
        // With no pages the loops below would check nothing and pass.
        ASSERT_FALSE(pages.isEmpty());
        EXPECT_EQ(pages, pagesOf(kHelpSets[0])) << "the same pages in every language";
        QSet<QString> linked;
        for (const QString& page : pages) {
            SCOPED_TRACE(page.toStdString());
            const QString text = pageText(folder + page);
            EXPECT_TRUE(text.contains(QStringLiteral("<title>"))) << "has a title";
            EXPECT_TRUE(text.contains(
                QStringLiteral("<html lang=\"%1\">").arg(QString::fromLatin1(set.language))));
            for (const QRegularExpressionMatch& match : reference.globalMatch(text)) {
                const QString target = match.captured(1);
                if (target.isEmpty()) {
                    continue;  // a link within the page
                }
                EXPECT_FALSE(target.contains(u':'))
                    << "no address outside the help: " << target.toStdString();
                // cleanPath resolves steps upwards: ":/help/en/" with "../a.png" becomes
                // ":/help/a.png".
                EXPECT_TRUE(QFile::exists(QDir::cleanPath(folder + target)))
                    << target.toStdString();
                // Only the links of index.html are collected, so a page linked from another page
                // alone still fails below.
                if (page == QStringLiteral("index.html")) {
                    linked.insert(target);
                }
            }
        }
        for (const QString& page : pages) {
            if (page != QStringLiteral("index.html")) {
                EXPECT_TRUE(linked.contains(page)) << page.toStdString() << " not in the contents";
            }
        }
    }
}

// The help explains each menu command and each setting by the names the program shows in the
// help's language.
TEST(Help, NamesEveryMenuCommandAndSetting) {
    struct Case {
        const HelpSet* set;
        std::vector<const char*> names;
    };
    const std::vector<const char*> both = {"Ctrl+O", "Exit", "Ctrl+F", "K1",     "K2",    "K3",
                                           "skor",   "OK",   "F1",     "Ctrl+0", "Cancel"};
    const Case cases[] = {
        {&kHelpSets[0],
         {"Печать", "Открыть город…", "Маршруты", "Очистить", "Параметры", "Справка", "About",
          "Найти место", "RESET", "Вид", "Крупнее", "Мельче", "Обычный масштаб"}},
        {&kHelpSets[1],
         {"Print", "Open City…", "Routes", "Clear", "Parameters", "Korvane Help", "About Korvane",
          "Find a Place…", "Reset", "View", "Zoom In", "Zoom Out", "Normal Size",
          "Route capture efficiency (by travel time)",
          "Route capture threshold (by MAX walking distance)",
          "Route capture zone radius (for the right button)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set->language);
        // The pages are joined, so a name may stand on any of them. The search runs over the raw
        // HTML: a name broken by a tag or written with entities is not found.
        QString all;
        for (const QString& page : pagesOf(*c.set)) {
            all += pageText(QString::fromLatin1(c.set->folder) + page);
        }
        std::vector<const char*> names = c.names;
        names.insert(names.end(), both.begin(), both.end());
        for (const char* name : names) {
            EXPECT_TRUE(all.contains(QString::fromUtf8(name))) << name;
        }
    }
}

// The help window opens the pages of the interface's language.
TEST(Help, OpensInTheInterfacesLanguage) {
    struct Case {
        const char* language;
        const char* contents;
        const char* title;
    };
    const Case cases[] = {
        {"ru", "qrc:/help/index.html", "Korvane: справка — Содержание"},
        {"en", "qrc:/help/en/index.html", "Korvane Help — Contents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const InterfaceTranslation translation(QString::fromLatin1(c.language));
        EXPECT_EQ(helpContentsUrl().toString().toStdString(), c.contents);
        // A new map window each round, because openHelp brings back a window it already opened for
        // the same parent.
        QWidget mapWindow;
        openHelp(&mapWindow);
        const QList<HelpWindow*> windows = helpWindowsOf(mapWindow);
        ASSERT_EQ(windows.size(), 1);
        EXPECT_EQ(windows.front()->windowTitle().toStdString(), c.title);
    }
}

}  // namespace
