// The interface's language in the real program: the desktop's (LANG), the settings file's key
// and --lang, told apart by the titles the windows give the window manager; and the English
// interface on screenshots (e2e-TEST-WHAT.png in the test's working folder): the menus, the
// Parameters dialog, the help window, the About window and a trip's tooltip.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <optional>
#include <string>
#include <utility>

#include "tests/e2e/desktop.h"
#include "tests/e2e/korvane_run.h"

using namespace korvane::planning;

namespace {

std::string testName() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
        c = c == '/' ? '-' : c;
    }
    return name;
}

void keep(const QImage& screen, const char* what) {
    screen.save(QString::fromStdString("e2e-" + testName() + "-" + what + ".png"));
}

struct LanguageCase {
    const char* name;
    const char* locale;     // LANG
    const char* language;   // [interface] language= in korvane.ini, or nullptr for no file
    const char* argument;   // --lang's, or nullptr
    const char* helpTitle;  // the help window's title at its contents
    const char* parametersTitle;
};

class LanguageDesktop : public Desktop {
protected:
    QString programLocale() const override { return QString::fromLatin1(chosen().locale); }
    QStringList programArguments() const override {
        if (chosen().argument == nullptr) {
            return {};
        }
        return {QStringLiteral("--lang"), QString::fromLatin1(chosen().argument)};
    }
    void prepareRun(KorvaneRun& program) const override {
        if (chosen().language == nullptr) {
            return;
        }
        QDir().mkpath(program.configFolder() + QStringLiteral("/korvane"));
        QFile file(program.configFolder() + QStringLiteral("/korvane/korvane.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[interface]\nlanguage=" + QByteArray(chosen().language) + "\n");
    }
    virtual const LanguageCase& chosen() const = 0;

    QString nameOf(const QString& window) const {
        return session->tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window})
            .value_or(QString())
            .trimmed();
    }
    // Presses the keys one after the other.
    void press(const QStringList& keys) const {
        for (const QString& key : keys) {
            session->keys(key);
            pause(100);
        }
    }
    // Presses the keys and waits for a new window of the program with a name; that name.
    QString windowOpenedBy(const QStringList& keys) {
        const QStringList before = session->windowsOf(run->pid());
        press(keys);
        QString name;
        waitFor([&] {
            for (const QString& window : session->windowsOf(run->pid())) {
                if (!before.contains(window)) {
                    name = nameOf(window);
                }
            }
            return !name.isEmpty();
        });
        return name;
    }
};

const LanguageCase kCases[] = {
    {"CLocale", "C.UTF-8", nullptr, nullptr, "Korvane: справка — Содержание", "Параметры"},
    {"RussianDesktop", "ru_RU.UTF-8", nullptr, nullptr, "Korvane: справка — Содержание",
     "Параметры"},
    {"EnglishDesktop", "en_US.UTF-8", nullptr, nullptr, "Korvane Help — Contents", "Parameters"},
    {"GermanDesktop", "de_DE.UTF-8", nullptr, nullptr, "Korvane Help — Contents", "Parameters"},
    {"KeyOverTheDesktop", "en_US.UTF-8", "ru", nullptr, "Korvane: справка — Содержание",
     "Параметры"},
    {"KeyInTheCLocale", "C.UTF-8", "en", nullptr, "Korvane Help — Contents", "Parameters"},
    {"LangOverTheKey", "ru_RU.UTF-8", "ru", "en", "Korvane Help — Contents", "Parameters"},
    {"LangOverTheDesktop", "en_GB.UTF-8", nullptr, "ru", "Korvane: справка — Содержание",
     "Параметры"},
};

class ChosenLanguage : public LanguageDesktop, public ::testing::WithParamInterface<LanguageCase> {
protected:
    const LanguageCase& chosen() const override { return GetParam(); }
};

// F1 opens the help in the language chosen, and the Parameters dialog (the menu bar's fourth
// entry: Alt+F opens File, three steps right, Enter) has its title.
TEST_P(ChosenLanguage, HelpAndParametersOpenInIt) {
    EXPECT_EQ(windowOpenedBy({QStringLiteral("F1")}).toStdString(), GetParam().helpTitle);
    keep(session->screenshot(), "help");
    // The help window has the keyboard now; the map window takes it back.
    session->tool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), mapWindow});
    ASSERT_TRUE(waitForKeyboard()) << "the map window did not get the keyboard back";
    ASSERT_TRUE(openPopup(QStringLiteral("alt+f"))) << "the File menu did not open";
    EXPECT_EQ(windowOpenedBy({QStringLiteral("Right"), QStringLiteral("Right"),
                              QStringLiteral("Right"), QStringLiteral("Return")})
                  .toStdString(),
              GetParam().parametersTitle);
    keep(session->screenshot(), "parameters");
}

INSTANTIATE_TEST_SUITE_P(Language, ChosenLanguage, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LanguageCase>& param) {
                             return std::string(param.param.name);
                         });

const LanguageCase kEnglish = kCases[2];

class EnglishDesktop : public LanguageDesktop {
protected:
    const LanguageCase& chosen() const override { return kEnglish; }
};

// The English interface as the passenger sees it; the screenshots are the record.
TEST_F(EnglishDesktop, MenusAboutAndATripsTooltipInEnglish) {
    ASSERT_TRUE(openPopup(QStringLiteral("alt+f"))) << "the File menu did not open";
    keep(session->screenshot(), "file-menu");
    press({QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Right"),
           QStringLiteral("Right"), QStringLiteral("Down")});
    pause(300);
    keep(session->screenshot(), "view-menu");
    press({QStringLiteral("Escape"), QStringLiteral("Escape")});
    ASSERT_TRUE(waitForKeyboard()) << "the map window did not get the keyboard back";

    const qsizetype before = session->windowsOf(run->pid()).size();
    session->keys(QStringLiteral("alt+slash"));
    ASSERT_TRUE(waitFor([&] { return session->windowsOf(run->pid()).size() > before; }))
        << "the About window did not open";
    pause(300);
    keep(session->screenshot(), "about");
    session->keys(QStringLiteral("Escape"));
    ASSERT_TRUE(waitForKeyboard()) << "the map window did not get the keyboard back";

    const std::optional<std::pair<MapPoint, MapPoint>> query = findTripQuery(1);
    ASSERT_TRUE(query) << "no trip query in the visible part of the demo city";
    ASSERT_TRUE(placeStart(query->first)) << "the start was not placed";
    session->click(onScreen(query->second), 1);
    parkPointer();
    ASSERT_TRUE(waitFor([&] { return !listedLines().empty(); })) << "no trip listed";
    const QString tooltip = waitForTooltip(listedLines().front());
    ASSERT_FALSE(tooltip.isEmpty()) << "no tooltip";
    QImage screen;
    EXPECT_TRUE(waitFor([&] {
        screen = session->screenshot();
        return showsText(screen, session->geometryOf(tooltip));
    })) << "the tooltip shows no text";
    keep(screen, "tooltip");
}

}  // namespace
