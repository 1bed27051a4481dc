/*
 * Checks how a man page is made: first the roff escaping by itself, then the page that
 * writeManPage fills from a help text, a template and a version. The page tests share one template
 * and differ in the help they pass. A small made-up help pins down the page to the letter,
 * incomplete ones must be refused with a reason, and the real help is held against the command
 * table.
 */
#include "desktop/man_page.h"

#include <gtest/gtest.h>

#include "cli/command_table.h"
#include "cli/korvane_cli.h"

using namespace korvane::cli;
using namespace korvane::desktop;

namespace {

TEST(RoffEscaped, KeepsTextLiteral) {
    struct Case {
        const char* name;
        const char* text;
        const char* roff;
    };
    // Position decides for dots and quotes: roff takes a line starting with either for a request,
    // so there they get \& in front, while the dot inside ff1.dat stays bare. Hyphens and
    // backslashes are escaped inside a line too.
    const Case cases[] = {
        {"plain", "trip SX SY", "trip SX SY"},
        {"minus signs", "--routes -5", "\\-\\-routes \\-5"},
        {"a backslash", "printf 'a\\nb'", "printf 'a\\enb'"},
        {"a dot starting a line", ".dat\n.x", "\\&.dat\n\\&.x"},
        {"a quote starting a line", "'word'", "\\&'word'"},
        {"a dot inside a line", "ff1.dat", "ff1.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(roffEscaped(c.text), c.roff);
    }
}

constexpr const char* kTemplate =
    ".TH X 1 \"\" \"Korvane @VERSION@\"\n.SH OPTIONS\n@OPTIONS@\n.SH COMMANDS\n@COMMANDS@\n"
    ".SH OUTPUT\n@NOTES@\n.SH \"EXIT STATUS\"\n@EXIT_STATUS@\n";

TEST(WriteManPage, OptionsCommandsNotesAndExitCodesFromTheHelp) {
    const char* help =
        "Usage: x [--a FILE] COMMAND\n"
        "\n"
        "Does things.\n"
        "\n"
        "Options (before the command):\n"
        "  --a FILE    the file (default: here;\n"
        "              or there)\n"
        "  --b N, --c N\n"
        "              replace that\n"
        "  -h, --help  this text\n"
        "\n"
        "Commands:\n"
        "  one X\n"
        "      Does one thing.\n"
        "      Example: x one 5\n"
        "\n"
        "  two\n"
        "      Does two.\n"
        "      Example: printf 'a\\n' | x two\n"
        "\n"
        "Numbers are short.\n"
        "\n"
        "Exit codes: 0 done; 2 bad.\n";
    std::string page;
    std::string why;
    ASSERT_TRUE(writeManPage(help, kTemplate, "9.8", page, why)) << why;
    // The help's indentation is gone from the page, and --b, whose text starts on the next line,
    // comes out in the same form as --a. An example moves to a bold line of its own after .br.
    EXPECT_EQ(page,
              ".TH X 1 \"\" \"Korvane 9.8\"\n"
              ".SH OPTIONS\n"
              ".TP\n.B \\-\\-a FILE\nthe file (default: here;\nor there)\n"
              ".TP\n.B \\-\\-b N, \\-\\-c N\nreplace that\n"
              ".TP\n.B \\-h, \\-\\-help\nthis text\n"
              ".SH COMMANDS\n"
              ".TP\n.B one X\nDoes one thing.\n.br\nExample:\n.B x one 5\n"
              ".TP\n.B two\nDoes two.\n.br\nExample:\n.B printf 'a\\en' | x two\n"
              ".SH OUTPUT\nNumbers are short.\n"
              ".SH \"EXIT STATUS\"\nExit codes: 0 done; 2 bad.\n");
}

TEST(WriteManPage, RefusesAHelpTextWithoutItsParts) {
    struct Case {
        const char* name;
        const char* help;
    };
    // Each help is whole but for one section, so a refusal can only come from the part its name
    // gives.
    const Case cases[] = {
        {"no options", "Commands:\n  one\n      Does.\n\nExit codes: 0.\n"},
        {"no commands", "Options (before the command):\n  -h  this\n\nExit codes: 0.\n"},
        {"no exit codes",
         "Options (before the command):\n  -h  this\n\nCommands:\n  one\n      Does.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string page;
        std::string why;
        EXPECT_FALSE(writeManPage(c.help, kTemplate, "1", page, why));
        EXPECT_FALSE(why.empty());
    }
}

// korvane-cli's own help: every command of its table gets an entry on the page.
TEST(WriteManPage, TheRealHelpGivesEveryCommand) {
    std::string page;
    std::string why;
    ASSERT_TRUE(writeManPage(helpText(), kTemplate, "1", page, why)) << why;
    for (const Command& command : commandTable()) {
        SCOPED_TRACE(std::string(command.synopsis));
        // A synopsis that the help breaks over lines stands on one line of the page.
        std::string synopsis;
        // Set while blanks are pending; they are written as one space before the next character.
        // Blanks at either end therefore vanish: "one\n   X " becomes "one X".
        bool blank = false;
        for (const char ch : command.synopsis) {
            if (ch == '\n' || ch == ' ') {
                blank = !synopsis.empty();
                continue;
            }
            synopsis += blank ? std::string(" ") + ch : std::string(1, ch);
            blank = false;
        }
        // The .B in front and the line end behind make this a whole-line match, so a synopsis that
        // merely begins another one does not count as found.
        EXPECT_NE(page.find(".TP\n.B " + roffEscaped(synopsis) + "\n"), std::string::npos);
    }
    EXPECT_NE(page.find(".B \\-V, \\-\\-version\n"), std::string::npos);
}

}  // namespace
