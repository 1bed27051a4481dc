#pragma once
#include <QString>
#include <QtGlobal>
#include <filesystem>
#include <string>
#include <vector>

namespace korvane::shell {

// What the program's command line asks for.
struct StartRequest {
    enum class Action {
        run,       // open the map window on a city
        help,      // print helpText() and end
        version,   // print the version and end
        badUsage,  // print error (one line) and end with kBadUsageExitCode
    };
    Action action = Action::run;
    std::filesystem::path folder;  // the city's folder; empty: the working folder or a fallback
    std::string language;          // --lang: a language the interface speaks; empty: not given
    std::string error;             // for badUsage: what is wrong, without the program's name
};

// The exit code of a command line that cannot be followed.
inline constexpr int kBadUsageExitCode = 2;

// korvane [--help | --version] [--lang CODE] [FOLDER]. args[0] is the program's name. "--" ends
// the options, so that a folder whose name starts with "-" can be given. CODE must be one of
// interfaceLanguages(), in any case.
StartRequest parseStartArguments(const std::vector<std::string>& args);

// The text of --help.
std::string helpText();

// The folders tried, in order, when no folder is given and the working folder holds no map:
// the user's own city, $XDG_DATA_HOME/korvane/city (XDG_DATA_HOME unset, empty or relative:
// HOME/.local/share), then the demo city installed with the program, found from the program's
// own file through installedDemoRelative (the path from the installed program's folder to the
// installed demo city's). A HOME that is unset or relative adds no user folder.
std::vector<std::filesystem::path> fallbackCityFolders(
    const std::string& xdgDataHome, const std::string& home,
    const std::filesystem::path& programFile, const std::filesystem::path& installedDemoRelative);

// The first of the folders that holds the map file; empty when none does.
std::filesystem::path firstCityFolder(const std::vector<std::filesystem::path>& folders,
                                      const std::string& mapFile);

// Qt's note that XDG_RUNTIME_DIR is not set, which it gives on every start of a session that
// does not set it (a root shell, a bare X session) although it then uses a folder of its own.
// Other notes about the runtime folder (wrong permissions, no folder at all) are not this one.
bool isRuntimeFolderDefaultNote(QtMsgType type, const QString& message);

// Installs, for the rest of the run, a message handler that drops that one note and writes
// every other message as Qt does by default.
void quietenRuntimeFolderDefaultNote();

}  // namespace korvane::shell
