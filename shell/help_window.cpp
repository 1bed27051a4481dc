/*
 * Shows the built-in help pages in a window of their own, with buttons for the contents and for
 * moving through the pages visited. openHelp is the way in: it looks for a help window that
 * already exists, creates one only when there is none, and lets showContents bring it to the front
 * at the contents page. The page is picked by helpContentsUrl from the current language, and the
 * size and place are set once, on construction.
 */
#include "shell/help_window.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/interface_language.h"

namespace korvane::shell {

namespace {

constexpr int kPreferredWidth = 520;

// The first place of the window: along the right edge of the map window's screen, over the
// part of the map that is farthest from the route list in the top-left corner.
void placeBesideMapWindow(HelpWindow& help, const QWidget* mapWindow) {
    const QScreen* screen =
        mapWindow != nullptr ? mapWindow->screen() : QGuiApplication::primaryScreen();
    // Without a screen there is nothing to measure against, so only a size is set and the position
    // is left to the system.
    if (screen == nullptr) {
        help.resize(kPreferredWidth, 600);
        return;
    }
    const QRect area = screen->availableGeometry();
    const int width = std::min(kPreferredWidth, area.width() / 2);
    const int height = area.height() * 4 / 5;
    help.resize(width, height);
    // QRect::right() is the last pixel inside the area, hence the + 1. On a free area of 1920 x
    // 1080 at (0, 0) the window is 520 x 864 and goes to x = 1920 - 520 - 40 = 1360, y = (1080 -
    // 864) / 2 = 108.
    help.move(area.right() + 1 - width - 40, area.top() + (area.height() - height) / 2);
}

}  // namespace

QUrl helpContentsUrl() {
    const QString language = currentLanguage();
    const QString translated = QStringLiteral("/help/") + language + QStringLiteral("/index.html");
    // The source language's pages lie directly under /help, without a folder of their own, and a
    // language without a translated contents page falls back to them. The same resource is written
    // ":/..." for QFile and "qrc:/..." for a URL.
    if (language != QLatin1String(kSourceLanguage) &&
        QFile::exists(QLatin1Char(':') + translated)) {
        return QUrl(QStringLiteral("qrc:") + translated);
    }
    return QUrl(QStringLiteral("qrc:/help/index.html"));
}

HelpWindow::HelpWindow(QWidget* mapWindow)
    : QWidget(mapWindow, Qt::Window), m_browser(new QTextBrowser(this)) {
    setObjectName(QString::fromLatin1(kObjectName));
    setWindowTitle(tr("Korvane: справка"));
    // An open help window does not keep the program running once the other windows are closed.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* contents = new QPushButton(tr("Содержание"), this);
    auto* back = new QPushButton(tr("Назад"), this);
    auto* forward = new QPushButton(tr("Вперёд"), this);
    contents->setObjectName(QStringLiteral("contentsButton"));
    back->setObjectName(QStringLiteral("backButton"));
    forward->setObjectName(QStringLiteral("forwardButton"));
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(contents, &QPushButton::clicked, this, &HelpWindow::showContents);
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    // Connected before the first setSource below, so that the opening page's title reaches the
    // window title too.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? tr("Korvane: справка")
                                       : tr("Korvane: справка — %1").arg(title));
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);

    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    m_browser->setOpenExternalLinks(false);
    m_browser->setSource(helpContentsUrl());
    placeBesideMapWindow(*this, mapWindow);
}

void HelpWindow::showContents() {
    // When the contents page is already open it is not loaded again, only scrolled back to its
    // top.
    if (m_browser->source() != helpContentsUrl()) {
        m_browser->setSource(helpContentsUrl());
    }
    m_browser->verticalScrollBar()->setValue(0);
    // show() would leave a minimized window minimized, so that case needs showNormal().
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

void openHelp(QWidget* mapWindow) {
    HelpWindow* help = nullptr;
    // A help window made for a map window is its direct child, although it is a window of its own.
    // Without a map window it has no parent and can only be found among the top-level widgets,
    // which are not filtered by name; hence the name test in the loop.
    const QWidgetList candidates =
        mapWindow != nullptr
            ? mapWindow->findChildren<QWidget*>(QString::fromLatin1(HelpWindow::kObjectName),
                                                Qt::FindDirectChildrenOnly)
            : QApplication::topLevelWidgets();
    for (QWidget* candidate : candidates) {
        if (candidate->objectName() == QLatin1String(HelpWindow::kObjectName)) {
            // A widget of another class that bears the same name gives null here, and the search
            // goes on.
            help = dynamic_cast<HelpWindow*>(candidate);
            if (help != nullptr) {
                break;
            }
        }
    }
    if (help == nullptr) {
        help = new HelpWindow(mapWindow);
    }
    help->showContents();
}

}  // namespace korvane::shell
