/*
 * Turns the command line into a StartRequest, supplies the help text, and works out which folders
 * to try when no city is named. Parsing only reports: usage errors come back in the request, and
 * nothing here prints them or ends the program. fallbackCityFolders builds candidates without
 * looking at the disk, and firstCityFolder then tests such a list for the map. Separately, a Qt
 * message handler can be installed that filters out one known note.
 */
#include "shell/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>

#include "shell/interface_language.h"

namespace korvane::shell {

namespace {

// A path is a string of bytes that need not be valid UTF-8: each byte travels through the
// parser as the character of the same code (Latin-1) and comes back unchanged.
QString toQString(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Only for text whose characters all lie within Latin-1, as those made by toQString do; a
// character above U+00FF would be lost.
std::string fromQString(const QString& text) {
    return text.toLatin1().toStdString();
}

void writeMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (isRuntimeFolderDefaultNote(type, message)) {
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    std::fflush(stderr);
}

}  // namespace

StartRequest parseStartArguments(const std::vector<std::string>& args) {
    QStringList words{QStringLiteral("korvane")};
    // args[0] is skipped because the parser ignores the first word as the program's name, and the
    // fixed word above already fills that place.
    for (size_t i = 1; i < args.size(); ++i) {
        words.append(toQString(args[i]));
    }
    QCommandLineParser parser;
    // "-platform" is one unknown word, not eight unknown letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Shows the usage."));
    const QCommandLineOption versionOption({QStringLiteral("V"), QStringLiteral("version")},
                                           QStringLiteral("Shows the version."));
    const QCommandLineOption languageOption(QStringLiteral("lang"),
                                            QStringLiteral("The interface's language."),
                                            QStringLiteral("CODE"));
    parser.addOption(helpOption);
    parser.addOption(versionOption);
    parser.addOption(languageOption);

    StartRequest request;
    // parse, unlike process, returns on an error instead of printing it and ending the program.
    // The error text may quote a word of the user's, so it goes back through fromQString to regain
    // its original bytes.
    if (!parser.parse(words)) {
        std::string message = fromQString(parser.errorText());
        if (!message.empty() && message.back() == '.') {
            message.pop_back();  // the parser ends its sentence; ours goes on
        }
        request.action = StartRequest::Action::badUsage;
        request.error = message + "; see korvane --help";
        return request;
    }
    // Help is tested first and version second, so either wins over a wrong --lang value or too
    // many folders, and help wins when both are given. An unknown option has already been refused
    // above.
    if (parser.isSet(helpOption)) {
        request.action = StartRequest::Action::help;
        return request;
    }
    if (parser.isSet(versionOption)) {
        request.action = StartRequest::Action::version;
        return request;
    }
    if (parser.isSet(languageOption)) {
        // The code is compared and stored in lower case, so "--lang RU" is looked up as "ru",
        // while the error below quotes the value as it was typed.
        const QString code = parser.value(languageOption).toLower();
        if (!speaksLanguage(code)) {
            request.action = StartRequest::Action::badUsage;
            request.error =
                "--lang takes " + fromQString(interfaceLanguages().join(QStringLiteral(" or "))) +
                ", not \"" + fromQString(parser.value(languageOption)) + "\"; see korvane --help";
            return request;
        }
        request.language = fromQString(code);
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        request.action = StartRequest::Action::badUsage;
        request.error = "one city folder at most, not " + std::to_string(positional.size()) +
                        "; see korvane --help";
        return request;
    }
    if (positional.size() == 1) {
        // An empty folder in the request means that none was given, so an empty argument has to be
        // refused here or it would silently start the search for a fallback city.
        if (positional.front().isEmpty()) {
            request.action = StartRequest::Action::badUsage;
            request.error = "the city folder is an empty name; see korvane --help";
            return request;
        }
        request.folder = fromQString(positional.front());
    }
    return request;
}

// The language list comes from interfaceLanguages(), the same source that --lang is checked
// against. File names, folders and exit codes are written out by hand and have to be changed
// together with the code, for example kBadUsageExitCode.
std::string helpText() {
    return "Usage: korvane [--lang CODE] [FOLDER]\n"
           "       korvane --help | --version\n"
           "\n"
           "Korvane finds minibus trips on a city's map: a left click at the start, another at\n"
           "the destination, and the routes that take you there are drawn and listed.\n"
           "\n"
           "The city is a folder holding the map ff1.dat and the route database Bus.tx2:\n"
           "FOLDER when given, else the working directory; when that holds no ff1.dat, the city\n"
           "opened last that still holds one, else the first of $XDG_DATA_HOME/korvane/city\n"
           "(~/.local/share/korvane/city) and the demo city installed with Korvane that holds\n"
           "one. The search settings and the last cities opened are kept in\n"
           "$XDG_CONFIG_HOME/korvane/korvane.ini (~/.config/korvane/korvane.ini).\n"
           "\n"
           "The interface speaks the desktop's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG)\n"
           "when it has that language, Russian under the C locale, and English otherwise;\n"
           "language=CODE in section [interface] of korvane.ini, or --lang, chooses another.\n"
           "\n"
           "Options:\n"
           "  -h, --help       this text\n"
           "  -V, --version    the version\n"
           "  --lang CODE      the interface's language: " +
           fromQString(interfaceLanguages().join(QStringLiteral(" or "))) +
           "\n"
           "\n"
           "Exit codes: 0 a normal end; 1 the map file was refused (the reason is printed);\n"
           "2 no ff1.dat in the city's folder, or a bad command line; 3 no display to open the\n"
           "window on.\n";
}

// Gives at most two folders, the user's before the installed one, and does not test whether they
// exist. With XDG_DATA_HOME "data" and HOME "/home/u", the relative first value is passed over and
// the user's folder is /home/u/.local/share/korvane/city.
std::vector<std::filesystem::path> fallbackCityFolders(
    const std::string& xdgDataHome, const std::string& home,
    const std::filesystem::path& programFile, const std::filesystem::path& installedDemoRelative) {
    namespace fs = std::filesystem;
    std::vector<fs::path> folders;
    // A relative XDG_DATA_HOME is to be ignored, as every other program of the desktop does.
    if (!xdgDataHome.empty() && fs::path(xdgDataHome).is_absolute()) {
        folders.push_back(fs::path(xdgDataHome) / "korvane" / "city");
    } else if (!home.empty() && fs::path(home).is_absolute()) {
        folders.push_back(fs::path(home) / ".local" / "share" / "korvane" / "city");
    }
    if (!programFile.empty()) {
        // lexically_normal resolves ".." in the text alone, so the folder need not exist. A
        // program file /usr/bin/korvane with the relative path ../share/demo gives
        // /usr/share/demo.
        folders.push_back((programFile.parent_path() / installedDemoRelative).lexically_normal());
    }
    return folders;
}

std::filesystem::path firstCityFolder(const std::vector<std::filesystem::path>& folders,
                                      const std::string& mapFile) {
    for (const std::filesystem::path& folder : folders) {
        std::error_code error;
        // The error is dropped on purpose: a folder that cannot be examined is passed over and the
        // next one is tried.
        if (std::filesystem::exists(folder / mapFile, error)) {
            return folder;
        }
    }
    return {};
}

bool isRuntimeFolderDefaultNote(QtMsgType type, const QString& message) {
    // Only the beginning is compared, because the folder that Qt chose follows it and differs
    // between users.
    return type == QtWarningMsg && message.startsWith(QLatin1String(
                                       "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to "));
}

void quietenRuntimeFolderDefaultNote() {
    // Call this before a DisplayGuard is constructed. The guard forwards to the handler it finds
    // in place and puts that one back when destroyed, so a handler installed during its life would
    // be lost.
    qInstallMessageHandler(&writeMessage);
}

}  // namespace korvane::shell
