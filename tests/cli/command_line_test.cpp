// korvane-cli reads its options itself, the way Qt's QCommandLineParser read them when the
// program used it: the same words give the same command, option values and messages. Here on
// chosen cases, and against QCommandLineParser itself on many generated command lines.
#include <gtest/gtest.h>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/korvane_cli.h"

using namespace korvane::cli;

namespace {

// kCliOptions' order: help, version, routes, settings, literal, K1, K2, K3, skor.
constexpr size_t kHelp = 0, kVersion = 1, kRoutes = 2, kLiteral = 4, kK1 = 5;

// Parses with the program's own option table. The comparison with Qt calls parseCommandLine
// directly, since it also runs on a second table.
ParsedCommandLine parse(const std::vector<std::string>& words) {
    return parseCommandLine(cliOptions(), words);
}

// An expected value of none means that the option was not given, which is different from one given
// with an empty value.
TEST(CommandLine, ReadsOptionsUpToTheFirstPositionalWord) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::vector<std::string> positional;
        std::optional<std::string> routes;  // the value of --routes, if given
        std::optional<std::string> k1;
    };
    const std::optional<std::string> none;
    // A value starts after the first equals sign, so --routes=a=b gives a=b. An option that needs
    // a value takes the next word whatever it looks like, as with --K1 -5. The word -- disappears
    // when it ends the options, but stays as an ordinary word once the command has been read.
    const Case cases[] = {
        {"nothing", {}, {}, none, none},
        {"value as the next word", {"--routes", "a.tx2", "table"}, {"table"}, "a.tx2", none},
        {"value after =", {"--routes=a=b", "table"}, {"table"}, "a=b", none},
        {"empty value after =", {"--routes=", "table"}, {"table"}, "", none},
        {"the last of two values", {"--K1", "1", "--K1=2", "x"}, {"x"}, none, "2"},
        {"a value that looks like an option", {"--K1", "-5", "x"}, {"x"}, none, "-5"},
        {"options after the command are its words",
         {"zone", "-5", "--K1", "3", "--"},
         {"zone", "-5", "--K1", "3", "--"},
         none,
         none},
        {"-- ends the options", {"--", "--K1", "3"}, {"--K1", "3"}, none, none},
        {"a lone dash is a word, and options go on", {"-", "--K1", "3"}, {"-"}, none, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedCommandLine parsed = parse(c.words);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        EXPECT_EQ(parsed.positional, c.positional);
        // value() is empty both for --routes= and for no --routes at all, so isSet has to tell the
        // two apart.
        EXPECT_EQ(parsed.isSet(kRoutes), c.routes.has_value());
        EXPECT_EQ(parsed.value(kRoutes), c.routes.value_or(""));
        EXPECT_EQ(parsed.isSet(kK1), c.k1.has_value());
        EXPECT_EQ(parsed.value(kK1), c.k1.value_or(""));
    }
}

TEST(CommandLine, LettersAndLongNamesOfTheSameOption) {
    // Letters can share one dash in any order, and a letter is also accepted after two dashes, as
    // in --h.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"-hV"}, {"-Vh"}, {"-h", "-V"}, {"--h", "--version"}}) {
        SCOPED_TRACE(words.front());
        const ParsedCommandLine parsed = parse(words);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        EXPECT_TRUE(parsed.isSet(kHelp));
        EXPECT_TRUE(parsed.isSet(kVersion));
        // An option nobody gave must remain unset, which shows that setting two flags does not
        // touch a third.
        EXPECT_FALSE(parsed.isSet(kLiteral));
    }
}

TEST(CommandLine, FaultsAreOneSentence) {
    struct Case {
        std::vector<std::string> words;
        const char* error;
    };
    // After one dash each character is a letter of its own: -K1 asks for K and 1, because K1 is a
    // name for two dashes only. Names are case-sensitive, and an unknown one is reported without
    // its value, so --k1=3 appears as k1. Unknown names are gathered into one message in the order
    // given.
    const Case cases[] = {
        {{"--frob", "table"}, "Unknown option 'frob'."},
        {{"--frob", "-x", "--k1=3"}, "Unknown options: frob, x, k1."},
        {{"-K1"}, "Unknown options: K, 1."},
        {{"-routes", "x"}, "Unknown options: r, o, u, t, e, s."},
        {{"--=x"}, "Unknown option ''."},
        {{"--K1"}, "Missing value after '--K1'."},
        {{"--help=yes"}, "Unexpected value after '--help'."},
        {{"-h=yes"}, "Unexpected value after '-h'."},
        {{"-x=h"}, "Unexpected value after '-x'."},
        // A missing or unexpected value outweighs unknown names, and the last one counts.
        {{"--frob", "--literal=1", "--version=2"}, "Unexpected value after '--version'."},
        {{"--frob", "--routes"}, "Missing value after '--routes'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.front());
        const ParsedCommandLine parsed = parse(c.words);
        EXPECT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error, c.error);
    }
}

// Qt's parser set up as korvane-cli set it up: the same names, a value name for an option with a
// value, and options after the first positional word taken as positional.
struct QtParse {
    bool ok = false;
    std::string error;
    std::vector<std::string> positional;
    // given and values have one entry for each option in the order of the table, so they share
    // their index with ParsedCommandLine.
    std::vector<bool> given;
    std::vector<std::string> values;
};

// Latin-1 maps every byte to one character and back, so words with bytes such as 0xE9 pass through
// Qt unchanged. Read as UTF-8, a lone byte like that would be replaced and the comparison would
// fail.
QString latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QtParse parseWithQt(std::span<const CommandLineOption> options,
                    const std::vector<std::string>& words) {
    QCommandLineParser parser;
    // Without this mode Qt goes on looking for options after the first positional word, and zone
    // -5 would be read as an option -5.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    for (const CommandLineOption& option : options) {
        QStringList names;
        // Most options of the program may have a long name alone; an empty string is no valid
        // option name for Qt.
        if (!option.letter.empty()) {
            names.append(latin1(std::string(option.letter)));
        }
        names.append(latin1(std::string(option.name)));
        // Qt lets an option take a value exactly when its value name is not empty, hence V or an
        // empty string. addOption returns false when a name is already taken, which would make the
        // comparison meaningless.
        EXPECT_TRUE(parser.addOption(QCommandLineOption(
            names, QStringLiteral("-"), option.takesValue ? QStringLiteral("V") : QString())));
    }
    // parse() skips the first entry as the name of the program, so without it the first word under
    // test would be lost.
    QStringList arguments{QStringLiteral("korvane-cli")};
    for (const std::string& word : words) {
        arguments.append(latin1(word));
    }
    QtParse result;
    // parse() reports a fault through its result and errorText(), whereas process() would print
    // the message and end the test program.
    result.ok = parser.parse(arguments);
    result.error = parser.errorText().toLatin1().toStdString();
    for (const QString& word : parser.positionalArguments()) {
        result.positional.push_back(word.toLatin1().toStdString());
    }
    for (const CommandLineOption& option : options) {
        // Asking by the long name also finds an option that was given by its letter.
        const QString name = latin1(std::string(option.name));
        result.given.push_back(parser.isSet(name));
        result.values.push_back(parser.value(name).toLatin1().toStdString());
    }
    return result;
}

// Words of every kind the rules tell apart, bytes outside ASCII among them.
const char* const kWords[] = {
    "--routes",
    "--routes=r.tx2",
    "--routes=",
    "--settings",
    "--settings=s=t",
    "--K1",
    "--K1=5",
    "--K2",
    "--skor=-1",
    "--k1",
    "--literal",
    "--literal=",
    "--help",
    "--help=1",
    "--h",
    "--V",
    "--version",
    "--",
    "---",
    "--=",
    "--=x",
    "-",
    "-h",
    "-V",
    "-hV",
    "-Vh",
    "-h=",
    "-h=x",
    "-hx",
    "-xh",
    "-x",
    "-K1",
    "-=",
    "-=h",
    "-routes",
    "-5",
    "trip",
    "zone",
    "batch",
    "1",
    "a=b",
    "=",
    "",
    "\xe9t\xe9",
    "--\xe9",
    "-\xe9",
    "\xd0\xb0",
    " --K1",
    "-r",
    "-rx",
    "-r=x",
    "-hr",
    "-rh",
    "-hr=",
};

// korvane-cli's letters take no value; the parser's rules for one that does, on a table of its
// own.
constexpr CommandLineOption kLettersWithValues[] = {
    {"help", "h", false},
    {"routes", "r", true},
    {"K1", "K", true},
};

// Runs 20000 generated command lines against each of the two tables. The second table is needed
// for letters that take a value, as in -rx or -hr=, which the program's own options do not have.
TEST(CommandLine, ReadsEveryCommandLineAsQtsParser) {
    for (const std::span<const CommandLineOption> options :
         {cliOptions(), std::span<const CommandLineOption>(kLettersWithValues)}) {
        SCOPED_TRACE(options.size());
        // The fixed seed gives the same command lines on each run, so a failure can be repeated.
        // The engine starts anew for each table, and both therefore see the same lines.
        std::mt19937_64 engine(27);
        // The remainder is taken directly because the results of the standard distributions may
        // differ between libraries, while those of the engine are fixed by the standard.
        const auto pick = [&engine](size_t count) { return static_cast<size_t>(engine() % count); };
        for (int run = 0; run < 20000; ++run) {
            std::vector<std::string> words;
            // Between 0 and 6 words, so the empty command line is tried as well.
            const size_t length = pick(7);
            for (size_t i = 0; i < length; ++i) {
                words.emplace_back(kWords[pick(std::size(kWords))]);
            }
            std::string shown;
            for (const std::string& word : words) {
                // The brackets make empty words and leading blanks visible in a failure message.
                shown += " [" + word + "]";
            }
            SCOPED_TRACE(shown);
            const QtParse expected = parseWithQt(options, words);
            const ParsedCommandLine parsed = parseCommandLine(options, words);
            // ASSERT ends the test at the first difference instead of reporting thousands that
            // have the same cause.
            ASSERT_EQ(parsed.ok(), expected.ok) << parsed.error << " / " << expected.error;
            ASSERT_EQ(parsed.error, expected.error);
            if (!expected.ok) {
                continue;  // korvane-cli then stops at the message
            }
            ASSERT_EQ(parsed.positional, expected.positional);
            for (size_t option = 0; option < options.size(); ++option) {
                SCOPED_TRACE(std::string(options[option].name));
                ASSERT_EQ(parsed.isSet(option), expected.given[option]);
                ASSERT_EQ(parsed.value(option), expected.values[option]);
            }
        }
    }
}

}  // namespace
