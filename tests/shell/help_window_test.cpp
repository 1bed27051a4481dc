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

using namespace korvane::shell;

namespace {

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
    EXPECT_EQ(help->browser()->documentTitle(), QStringLiteral("Содержание"));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(help->frameGeometry())) << "on the screen";
    EXPECT_GT(help->geometry().center().x(), area.center().x())
        << "on the right, away from the route list in the top-left corner";

    // Read on elsewhere, closed by the passenger: the next call brings the same window back at
    // its contents.
    help->browser()->setSource(QUrl(QStringLiteral("qrc:/help/settings.html")));
    help->close();
    openHelp(&mapWindow);
    windows = helpWindowsOf(mapWindow);
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows.front(), help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->browser()->source(), helpContentsUrl());
    EXPECT_FALSE(help->testAttribute(Qt::WA_QuitOnClose)) << "the map window decides the end";
}

QString pageText(const QString& resource) {
    QFile file(resource);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << resource.toStdString();
    return QString::fromUtf8(file.readAll());
}

// Every link and picture of the pages is there, and every page can be reached from the
// contents.
TEST(Help, PagesLinkOnlyToWhatExistsAndAllAreReachable) {
    const QStringList pages = QDir(QStringLiteral(":/help")).entryList({QStringLiteral("*.html")});
    ASSERT_FALSE(pages.isEmpty());
    const QRegularExpression reference(QStringLiteral(R"((?:href|src)="([^"#]*)(#[^"]*)?")"));
    QSet<QString> linked;
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        const QString text = pageText(QStringLiteral(":/help/") + page);
        EXPECT_TRUE(text.contains(QStringLiteral("<title>"))) << "has a title";
        for (const QRegularExpressionMatch& match : reference.globalMatch(text)) {
            const QString target = match.captured(1);
            if (target.isEmpty()) {
                continue;  // a link within the page
            }
            EXPECT_FALSE(target.contains(u':'))
                << "no address outside the help: " << target.toStdString();
            EXPECT_TRUE(QFile::exists(QDir::cleanPath(QStringLiteral(":/help/") + target)))
                << target.toStdString();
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

// The help explains each menu command and each setting by the names the program shows.
TEST(Help, NamesEveryMenuCommandAndSetting) {
    QString all;
    for (const QString& page :
         QDir(QStringLiteral(":/help")).entryList({QStringLiteral("*.html")})) {
        all += pageText(QStringLiteral(":/help/") + page);
    }
    for (const char* name : {"Печать",
                             "Открыть город…",
                             "Ctrl+O",
                             "Exit",
                             "Маршруты",
                             "Очистить",
                             "Параметры",
                             "Справка",
                             "About",
                             "Найти место",
                             "Ctrl+F",
                             "K1",
                             "K2",
                             "K3",
                             "skor",
                             "OK",
                             "Cancel",
                             "RESET",
                             "F1",
                             "Вид",
                             "Крупнее",
                             "Мельче",
                             "Обычный масштаб",
                             "Ctrl+0"}) {
        EXPECT_TRUE(all.contains(QString::fromUtf8(name))) << name;
    }
}

}  // namespace
