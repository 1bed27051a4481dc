#include "cli/korvane_cli.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <memory>
#include <ostream>
#include <sstream>

#include "cli/command_table.h"
#include "korvane_version.h"

namespace korvane::cli {

using planning::loadPlanningState;
using planning::PlanningPath;
using settings::SearchSettings;
using settings::settingsFilePath;

namespace {

constexpr std::string_view kProgram = "korvane-cli";
constexpr std::string_view kDefaultRoutes = "Bus.tx2";

// Each line of message, prefixed with the program's name.
void reportTo(std::ostream& err, const std::string& message) {
    std::istringstream lines(message);
    std::string line;
    while (std::getline(lines, line)) {
        err << kProgram << ": " << line << '\n';
    }
}

// The parser works on QString, but a file name is a string of bytes that need not be valid
// UTF-8: each byte travels as the character of the same code (Latin-1) and comes back unchanged.
// The option names are ASCII and match the same way.
QString toQString(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string fromQString(const QString& text) {
    return text.toLatin1().toStdString();
}

struct SettingOption {
    const char* name;
    int32_t SearchSettings::*value;
};

constexpr SettingOption kSettingOptions[] = {
    {"K1", &SearchSettings::K1},
    {"K2", &SearchSettings::K2},
    {"K3", &SearchSettings::K3},
    {"skor", &SearchSettings::skor},
};

}  // namespace

std::string helpText() {
    std::string text =
        "Usage: korvane-cli [--routes FILE] [--settings FILE] [--K1 N] [--K2 N] [--K3 N]\n"
        "                   [--skor N] [--literal] COMMAND [ARGS...]\n"
        "\n"
        "The planning of Korvane without a window: loads the route database and the search\n"
        "settings, runs one planning operation on them and prints its result as one line of\n"
        "JSON on standard output.\n"
        "\n"
        "Options (before the command):\n"
        "  --routes FILE    the route database (default: Bus.tx2 in the working directory; a\n"
        "                   file that cannot be opened gives one empty route)\n"
        "  --settings FILE  the settings file (default: $XDG_CONFIG_HOME/korvane/korvane.ini,\n"
        "                   or ~/.config/korvane/korvane.ini); built-in defaults K1 300, K2 40,\n"
        "                   K3 7, skor 9 stand for whatever it lacks\n"
        "  --K1 N, --K2 N, --K3 N, --skor N\n"
        "                   replace that setting after loading (a decimal integer, sign allowed)\n"
        "  --literal        plan by visiting every sample of every segment, the slow reference\n"
        "                   that defines the answers; without it the same answers come, bit for\n"
        "                   bit, from the few samples and segments that can decide them\n"
        "  -h, --help       this text\n"
        "  -V, --version    the version\n"
        "\n"
        "Commands:\n";
    for (const Command& command : commandTable()) {
        text += "  " + std::string(command.synopsis) + "\n";
        std::istringstream lines{std::string(command.summary)};
        std::string line;
        while (std::getline(lines, line)) {
            text += "      " + line + "\n";
        }
        text += "      Example: " + std::string(command.example) + "\n\n";
    }
    text +=
        "Doubles are printed in the shortest form that reads back to the same value; infinities\n"
        "and not-a-number as the strings \"inf\", \"-inf\" and \"nan\".\n"
        "\n"
        "Exit codes: 0 done; 1 the command failed (for batch: a line failed); 2 bad arguments\n"
        "(an unknown command or option, a missing, surplus or non-integer argument, a number\n"
        "outside 32 bits, a route index outside the table, a bad MODE), with one line on\n"
        "standard error and nothing on standard output.\n";
    return text;
}

int runCliWith(const MapToolsAccess& access, const std::vector<std::string>& args, std::istream& in,
               std::ostream& out, std::ostream& err) {
    QStringList words;
    words.append(QString::fromUtf8(kProgram.data(), static_cast<qsizetype>(kProgram.size())));
    for (size_t i = 1; i < args.size(); ++i) {
        words.append(toQString(args[i]));
    }

    QCommandLineParser parser;
    // Everything after the command is its own: "zone -5 10" has a negative X, not an option.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Shows the commands."));
    const QCommandLineOption routesOption(
        QStringLiteral("routes"), QStringLiteral("The route database."), QStringLiteral("FILE"));
    const QCommandLineOption settingsOption(
        QStringLiteral("settings"), QStringLiteral("The settings file."), QStringLiteral("FILE"));
    const QCommandLineOption versionOption({QStringLiteral("V"), QStringLiteral("version")},
                                           QStringLiteral("Shows the version."));
    parser.addOption(helpOption);
    parser.addOption(versionOption);
    parser.addOption(routesOption);
    parser.addOption(settingsOption);
    const QCommandLineOption literalOption(QStringLiteral("literal"),
                                           QStringLiteral("Plans on every sample."));
    parser.addOption(literalOption);
    for (const SettingOption& setting : kSettingOptions) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(setting.name),
                                            QStringLiteral("Replaces that setting."),
                                            QStringLiteral("N")));
    }
    if (!parser.parse(words)) {
        std::string message = fromQString(parser.errorText());
        if (!message.empty() && message.back() == '.') {
            message.pop_back();  // the parser ends its sentence; ours goes on
        }
        reportTo(err, message + "; see korvane-cli --help\n");
        return kExitBadUsage;
    }
    if (parser.isSet(helpOption)) {
        out << helpText();
        return kExitOk;
    }
    if (parser.isSet(versionOption)) {
        out << kProgram << ' ' << kKorvaneVersion << '\n';
        return kExitOk;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        reportTo(err, "no command given; see korvane-cli --help\n");
        return kExitBadUsage;
    }
    const std::string name = fromQString(positional.front());
    const Command* command = findCommand(name);
    if (command == nullptr) {
        reportTo(err, "unknown command " + quotedWord(name) + "; see korvane-cli --help\n");
        return kExitBadUsage;
    }
    std::vector<std::string> commandArgs;
    for (qsizetype i = 1; i < positional.size(); ++i) {
        commandArgs.push_back(fromQString(positional[i]));
    }
    // Without the map tools the whole command line goes to the program that has them, which
    // parses it again and gives the same answers, messages and exit code for everything this run
    // has not looked at yet; nothing has been read or written so far.
    if (access.tools == nullptr && needsMapTools(*command, commandArgs)) {
        std::ostringstream messages;
        const int code = access.handOver(command->name, args, messages);
        reportTo(err, messages.str());
        return code;
    }

    auto session = std::make_unique<CliSession>();
    session->routesFile = parser.isSet(routesOption)
                              ? std::filesystem::path(fromQString(parser.value(routesOption)))
                              : std::filesystem::path(kDefaultRoutes);
    const std::filesystem::path settingsFile =
        parser.isSet(settingsOption)
            ? std::filesystem::path(fromQString(parser.value(settingsOption)))
            : settingsFilePath();
    for (const SettingOption& setting : kSettingOptions) {
        if (!parser.isSet(QString::fromLatin1(setting.name))) {
            continue;
        }
        const std::string text = fromQString(parser.value(QString::fromLatin1(setting.name)));
        if (!parseInteger(text)) {
            reportTo(err, "--" + std::string(setting.name) +
                              " must be a decimal integer in the 32-bit range, not " +
                              quotedWord(text) + "\n");
            return kExitBadUsage;
        }
    }
    // A route database that cannot be read gives one empty route, without a word: the
    // commands' answers show it.
    loadPlanningState(session->state, session->routesFile, settingsFile);
    for (const SettingOption& setting : kSettingOptions) {
        if (parser.isSet(QString::fromLatin1(setting.name))) {
            session->state.settings.*setting.value =
                *parseInteger(fromQString(parser.value(QString::fromLatin1(setting.name))));
        }
    }
    session->input = &in;
    session->path = parser.isSet(literalOption) ? PlanningPath::literal : PlanningPath::fast;
    session->progress = &err;
    session->mapTools = access.tools;

    std::ostringstream messages;
    const int code = command->run(*session, commandArgs, out, messages);
    reportTo(err, messages.str());
    out.flush();
    return code;
}

}  // namespace korvane::cli
