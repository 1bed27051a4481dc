/*
 * Checks the decisions of start-up: what the arguments ask for, which folders to try as a
 * fallback, which folder in a list holds the map, and which Qt message to drop. The environment's
 * values and the program's path are passed in as parameters, so those cases are plain table rows;
 * the search for a map works on real files in a temporary folder. The order of the fallback
 * folders is part of the result, because firstCityFolder returns the first match in its list.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/settings/temp_config.h"

using namespace korvane::shell;

namespace {

using Action = StartRequest::Action;

TEST(ParseStartArguments, ActionsFoldersAndMistakes) {
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after the program's name
        Action action;
        const char* folder;  // for run
        const char* error;   // part of the message, for badUsage
        // Rows that leave this out expect an empty language, which is how a request shows that
        // --lang was not given.
        const char* language = "";
    };
    // The "--" ends the options, so -odd after it is a folder. A --help that follows a folder
    // still wins, and the request then carries no folder. Folder names keep their bytes even when
    // they are not valid UTF-8, while a language is turned to small letters: EN becomes en, but
    // en_US is not cut down to en.
    const Case cases[] = {
        {"nothing", {}, Action::run, "", nullptr},
        {"a folder", {"/srv/city"}, Action::run, "/srv/city", nullptr},
        {"a relative folder", {"city"}, Action::run, "city", nullptr},
        {"a folder after --", {"--", "-odd"}, Action::run, "-odd", nullptr},
        {"a folder whose name is not UTF-8", {"\xff\xfe"}, Action::run, "\xff\xfe", nullptr},
        {"--help", {"--help"}, Action::help, "", nullptr},
        {"-h", {"-h"}, Action::help, "", nullptr},
        {"--help wins over a folder", {"city", "--help"}, Action::help, "", nullptr},
        {"--version", {"--version"}, Action::version, "", nullptr},
        {"-V", {"-V"}, Action::version, "", nullptr},
        {"an unknown option", {"--colour"}, Action::badUsage, "", "colour"},
        {"a Qt option", {"-platform", "xcb"}, Action::badUsage, "", "platform"},
        {"two folders", {"a", "b"}, Action::badUsage, "", "one city folder at most"},
        {"an empty folder name", {""}, Action::badUsage, "", "empty"},
        {"English", {"--lang", "en"}, Action::run, "", nullptr, "en"},
        {"Russian, with =", {"--lang=ru"}, Action::run, "", nullptr, "ru"},
        {"a language in capitals", {"--lang", "EN", "city"}, Action::run, "city", nullptr, "en"},
        {"a language without its translation",
         {"--lang", "de"},
         Action::badUsage,
         "",
         "--lang takes ru or en, not \"de\""},
        {"a locale's name", {"--lang", "en_US"}, Action::badUsage, "", "not \"en_US\""},
        {"no language", {"--lang"}, Action::badUsage, "", "lang"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parser expects the program's name first, as in argv, and must skip it: with nothing
        // after it the folder stays empty instead of becoming korvane.
        std::vector<std::string> args{"korvane"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const StartRequest request = parseStartArguments(args);
        EXPECT_EQ(request.action, c.action);
        EXPECT_EQ(request.folder.string(), c.folder);
        EXPECT_EQ(request.language, c.language);
        if (c.error != nullptr) {
            EXPECT_NE(request.error.find(c.error), std::string::npos) << request.error;
            EXPECT_NE(request.error.find("korvane --help"), std::string::npos);
            EXPECT_EQ(request.error.find('\n'), std::string::npos) << "one line";
        } else {
            EXPECT_EQ(request.error, "");
        }
    }
}

// Looks for fragments, so the wording around them can change. The pieces that begin with 1, 2 and
// 3 tie those exit codes to their meanings.
TEST(HelpText, NamesEveryOptionFileAndExitCode) {
    const std::string text = helpText();
    for (const char* word :
         {"--help", "--version", "--lang CODE", "ru or en", "LANGUAGE", "[interface]", "FOLDER",
          "ff1.dat", "Bus.tx2", "korvane.ini", ".local/share/korvane/city", "Exit codes: 0",
          "1 the map", "2 no", "3 no display"}) {
        EXPECT_NE(text.find(word), std::string::npos) << word;
    }
}

TEST(FallbackCityFolders, UserCityThenInstalledDemo) {
    struct Case {
        const char* name;
        const char* xdgDataHome;
        const char* home;
        const char* programFile;
        std::vector<std::string> folders;
    };
    // A relative XDG_DATA_HOME counts as unset, and a relative or empty HOME then gives no user
    // folder. The demo is found from the folder of the program's file: /opt/k/bin with
    // ../share/korvane/demo gives /opt/k/share/korvane/demo. When that file is unknown there is
    // nothing to start from, and the demo is left out.
    const Case cases[] = {
        {"XDG_DATA_HOME set",
         "/data",
         "/home/u",
         "/usr/bin/korvane",
         {"/data/korvane/city", "/usr/share/korvane/demo"}},
        {"XDG_DATA_HOME unset",
         "",
         "/home/u",
         "/opt/k/bin/korvane",
         {"/home/u/.local/share/korvane/city", "/opt/k/share/korvane/demo"}},
        {"XDG_DATA_HOME relative",
         "data",
         "/home/u",
         "/usr/bin/korvane",
         {"/home/u/.local/share/korvane/city", "/usr/share/korvane/demo"}},
        {"no HOME either", "", "", "/usr/bin/korvane", {"/usr/share/korvane/demo"}},
        {"a relative HOME", "", "home", "/usr/bin/korvane", {"/usr/share/korvane/demo"}},
        {"the program's file unknown", "/data", "/home/u", "", {"/data/korvane/city"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> folders;
        for (const std::filesystem::path& folder :
             fallbackCityFolders(c.xdgDataHome, c.home, c.programFile, "../share/korvane/demo")) {
            // Compared as text, so a path that still held bin/../share would fail although it
            // names the same folder.
            folders.push_back(folder.string());
        }
        EXPECT_EQ(folders, c.folders);
    }
}

TEST(FirstCityFolder, TheFirstThatHoldsTheMap) {
    TempConfig temp;
    const std::filesystem::path empty = temp.file("empty");
    const std::filesystem::path routesOnly = temp.file("routes-only");
    const std::filesystem::path first = temp.file("first");
    const std::filesystem::path second = temp.file("second");
    std::filesystem::create_directories(empty);
    temp.write(routesOnly / "Bus.tx2", "");
    temp.write(first / "ff1.dat", "");
    temp.write(second / "ff1.dat", "");
    EXPECT_EQ(firstCityFolder({temp.file("missing"), empty, routesOnly, first, second}, "ff1.dat"),
              first);
    // The same two folders in reverse order give the other one: the list's order decides, not the
    // folder's name or age.
    EXPECT_EQ(firstCityFolder({second, first}, "ff1.dat"), second);
    EXPECT_EQ(firstCityFolder({empty, routesOnly}, "ff1.dat"), std::filesystem::path());
    EXPECT_EQ(firstCityFolder({}, "ff1.dat"), std::filesystem::path());
}

TEST(RuntimeFolderNote, OnlyTheDefaultingNoteIsDropped) {
    struct Case {
        const char* name;
        QtMsgType type;
        const char* message;
        bool dropped;
    };
    // The first three rows all begin with QStandardPaths and concern the runtime folder, so
    // neither is enough for a match; the two about permissions report real trouble and must stay.
    // The last row repeats the dropped text at another level, so the type counts as well.
    const Case cases[] = {
        {"unset, defaulting", QtWarningMsg,
         "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", true},
        {"wrong permissions", QtWarningMsg,
         "QStandardPaths: wrong permissions on runtime directory /tmp/runtime-root, 0755 instead "
         "of 0700",
         false},
        {"cannot be created", QtWarningMsg,
         "QStandardPaths: error creating runtime directory '/tmp/runtime-root' (Permission "
         "denied)",
         false},
        {"another warning", QtWarningMsg, "qt.qpa.xcb: could not connect to display", false},
        {"the same text, but critical", QtCriticalMsg,
         "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isRuntimeFolderDefaultNote(c.type, QString::fromUtf8(c.message)), c.dropped);
    }
}

}  // namespace
