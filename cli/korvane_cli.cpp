/*
 * Turns a command line into one run of a command: it parses the options, finds the command, and
 * either hands the whole line to a helper program or loads the routes and settings into a session
 * and runs the command on it. Help, version and argument errors found here return before anything
 * is loaded. The command's result goes straight to out, while its messages are collected and reach
 * err with the program's name before each line.
 */
#include "cli/korvane_cli.h"

#include <memory>
#include <ostream>
#include <sstream>

#include "cli/command_table.h"
#include "cli/helper_programs.h"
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
    // getline yields no extra line for a closing line break, so messages with and without one look
    // the same, and an empty message prints nothing.
    std::istringstream lines(message);
    std::string line;
    while (std::getline(lines, line)) {
        err << kProgram << ": " << line << '\n';
    }
}

// The options, in the order of kCliOptions.
enum Option : size_t {
    // The values serve as indexes into kCliOptions and as arguments to isSet and value, so both
    // lists must be changed together.
    helpOption,
    versionOption,
    routesOption,
    settingsOption,
    literalOption,
    K1Option,
    K2Option,
    K3Option,
    skorOption,
};

// The last member is true for the options that take a value.
constexpr CommandLineOption kCliOptions[] = {
    {"help", "h", false},   {"version", "V", false}, {"routes", "", true},
    {"settings", "", true}, {"literal", "", false},  {"K1", "", true},
    {"K2", "", true},       {"K3", "", true},        {"skor", "", true},
};

// Ties an option to the settings member it replaces, so that checking and storing can share one
// table.
struct SettingOption {
    Option option;
    int32_t SearchSettings::*value;
};

// A further integer setting needs a line here, besides its entries in Option and kCliOptions.
constexpr SettingOption kSettingOptions[] = {
    {K1Option, &SearchSettings::K1},
    {K2Option, &SearchSettings::K2},
    {K3Option, &SearchSettings::K3},
    {skorOption, &SearchSettings::skor},
};

}  // namespace

std::span<const CommandLineOption> cliOptions() {
    return kCliOptions;
}

// The general part is fixed text; the commands are taken from commandTable, so a new entry there
// appears in the help without a change here.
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
        // The summary is split into lines so that each of them gets the same indent below the
        // synopsis.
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

// args holds the program's name first, which the parser is not given; an empty list is accepted
// too and ends as a missing command. The streams are passed in by the caller and must last for the
// whole call.
int runCliWith(const CliTools& tools, const std::vector<std::string>& args, std::istream& in,
               std::ostream& out, std::ostream& err) {
    // Everything after the command is its own: "zone -5 10" has a negative X, not an option.
    const ParsedCommandLine parsed =
        parseCommandLine(kCliOptions, std::span(args).subspan(args.empty() ? 0 : 1));
    if (!parsed.ok()) {
        std::string message = parsed.error;
        if (!message.empty() && message.back() == '.') {
            message.pop_back();  // the parser ends its sentence; ours goes on
        }
        reportTo(err, message + "; see korvane-cli --help\n");
        return kExitBadUsage;
    }
    // Help and version are answered before a command is looked for, so they work without one. If
    // both are given, help wins.
    if (parsed.isSet(helpOption)) {
        out << helpText();
        return kExitOk;
    }
    if (parsed.isSet(versionOption)) {
        out << kProgram << ' ' << kKorvaneVersion << '\n';
        return kExitOk;
    }

    if (parsed.positional.empty()) {
        reportTo(err, "no command given; see korvane-cli --help\n");
        return kExitBadUsage;
    }
    const std::string& name = parsed.positional.front();
    const Command* command = findCommand(name);
    if (command == nullptr) {
        reportTo(err, "unknown command " + quotedWord(name) + "; see korvane-cli --help\n");
        return kExitBadUsage;
    }
    // The list holds at least the command's name at this point, so skipping one entry is within
    // bounds. The span refers to parsed, which lives until the command has run.
    const std::span<const std::string> commandArgs = std::span(parsed.positional).subspan(1);
    // A program without the tools the command needs gives the whole command line to the helper
    // that has them, which parses it again and gives the same answers, messages and exit code
    // for everything this run has not looked at yet; nothing has been read or written so far.
    const Needs needs = needsOf(*command, commandArgs);
    // A null tool set means that this program was built without it. Commands with other needs run
    // in this process.
    if ((needs == Needs::unicode && tools.places == nullptr) ||
        (needs == Needs::map && tools.map == nullptr)) {
        std::ostringstream messages;
        // Comes back only if the helper could not be started; the collected messages then say why.
        // On success this process is replaced and the lines below do not run.
        const int code =
            handOverToHelper(tools.helperFolder, helperFor(needs), command->name, args, messages);
        reportTo(err, messages.str());
        return code;
    }

    auto session = std::make_unique<CliSession>();
    session->routesFile = parsed.isSet(routesOption)
                              ? std::filesystem::path(parsed.value(routesOption))
                              : std::filesystem::path(kDefaultRoutes);
    const std::filesystem::path settingsFile =
        parsed.isSet(settingsOption) ? std::filesystem::path(parsed.value(settingsOption))
                                     : settingsFilePath();
    // The first of two passes over the setting options: it only checks the numbers, so that a bad
    // one ends the run before any file is loaded.
    for (const SettingOption& setting : kSettingOptions) {
        if (!parsed.isSet(setting.option)) {
            continue;
        }
        const std::string text = parsed.value(setting.option);
        if (!parseInteger(text)) {
            reportTo(err, "--" + std::string(kCliOptions[setting.option].name) +
                              " must be a decimal integer in the 32-bit range, not " +
                              quotedWord(text) + "\n");
            return kExitBadUsage;
        }
    }
    // A route database that cannot be read gives one empty route, without a word: the
    // commands' answers show it.
    loadPlanningState(session->state, session->routesFile, settingsFile);
    // The second pass has to follow the loading, which would otherwise overwrite the values given
    // on the command line. The dereference relies on the first pass having accepted the same text.
    for (const SettingOption& setting : kSettingOptions) {
        if (parsed.isSet(setting.option)) {
            session->state.settings.*setting.value = *parseInteger(parsed.value(setting.option));
        }
    }
    // The session borrows the streams and tool sets without owning them.
    session->input = &in;
    session->path = parsed.isSet(literalOption) ? PlanningPath::literal : PlanningPath::fast;
    // Progress is written directly to err, so it appears while the command runs; the messages are
    // held back until it returns.
    session->progress = &err;
    session->placeTools = tools.places;
    session->mapTools = tools.map;

    std::ostringstream messages;
    const int code = command->run(*session, commandArgs, out, messages);
    // Reported whatever the exit code, because a command that succeeds can have warnings too.
    reportTo(err, messages.str());
    out.flush();
    return code;
}

}  // namespace korvane::cli
