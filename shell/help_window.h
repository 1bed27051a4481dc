#pragma once
#include <QCoreApplication>
#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace korvane::shell {

// The help: pages among the program's resources, in the interface's language, read in a window
// of their own beside the map window. The program opens it and never closes it; the passenger
// closes it when done.
class HelpWindow : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(HelpWindow)

public:
    static constexpr const char* kObjectName = "helpWindow";

    // A top-level window owned by the map window (it goes when the map window goes, and it
    // does not keep the program running by itself).
    explicit HelpWindow(QWidget* mapWindow);

    QTextBrowser* browser() const { return m_browser; }

    // Goes to the contents page and brings the window up.
    void showContents();

private:
    QTextBrowser* m_browser;
};

// The contents page of the help in the interface's language: the pages of help/<code>/ among
// the resources, or the Russian ones of help/ for the source language and a language without
// pages of its own.
QUrl helpContentsUrl();

// Opens the help at its contents in the help window, placed beside the map window the first
// time and reused afterwards (the command "Справка" and F1).
void openHelp(QWidget* mapWindow);

}  // namespace korvane::shell
