/*
 * Runs the import of a GTFS feed from the command line: it reads the arguments, provides a GUI
 * application when the map has to be drawn, hands the options to buildGtfsImport and writes the
 * files it returns. Argument errors return before the import starts, and nothing is passed to
 * writeImportFiles unless the import's result is ok. While the import runs, its callback feeds
 * ProgressLine, which has its own stream; warnings and left-out routes go to err afterwards, and
 * the summary goes to out once the files are written.
 */
#include "cli/gtfs_command.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <ostream>

#include "files/number_text.h"
#include "import/gtfs_import.h"
#include "import/shown_text.h"

namespace korvane::cli {

using files::parseDouble;
using files::Status;
using gtfs::buildGtfsImport;
using gtfs::escapedText;
using gtfs::GtfsImport;
using gtfs::GtfsImportOptions;
using gtfs::GtfsImportSummary;
using gtfs::GtfsRoute;
using gtfs::ImportedRecord;
using gtfs::kMaxMetresPerPixel;
using gtfs::kMinMetresPerPixel;
using gtfs::routeLabel;
using gtfs::SkippedRoute;
using gtfs::writeImportFiles;

namespace {

// Fixed notation, rounded to the given number of decimals: 14.996 with 2 gives "15.00". snprintf
// cuts the text at 63 characters, which leaves ample room for the scales and deviations printed
// here.
std::string decimal(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// A scale the drawn map can be made at: from 1 mm to 10 km a pixel.
std::optional<double> mapScale(std::string_view text) {
    const std::optional<double> value = parseDouble(text);
    // The test is written as "not inside the range" so that not-a-number, which fails both
    // comparisons, is turned down as well.
    if (!value || !(*value >= kMinMetresPerPixel && *value <= kMaxMetresPerPixel)) {
        return std::nullopt;
    }
    return value;
}

// Qt notes on standard error that the runtime folder is not set whenever a GUI application
// starts without a session (as in a terminal over ssh or in a build); drawing an image in memory
// needs no such folder, so the note only gets in the way of the import's own messages.
QtMessageHandler g_previousHandler = nullptr;
// Drops the one warning by its opening words and passes the rest on to the handler that was
// installed before. Matching the type too keeps a message of another severity visible, even if it
// starts alike.
void withoutRuntimeFolderNote(QtMsgType type, const QMessageLogContext& context,
                              const QString& message) {
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"))) {
        return;
    }
    if (g_previousHandler != nullptr) {
        g_previousHandler(type, context, message);
    }
}

// Cuts the text at commas and leaves out empty pieces, so "12,,7" gives "12" and "7", and ","
// gives an empty list. Blanks are kept as part of an id.
std::vector<std::string> splitIds(std::string_view text) {
    std::vector<std::string> ids;
    size_t start = 0;
    while (start <= text.size()) {
        // Without a further comma, find returns npos, which min turns into the end of the text.
        // The last piece is then cut there, and start moves to one past the size, which ends the
        // loop: for "a,b" start goes 0, 2, 4.
        const size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start) {
            ids.emplace_back(text.substr(start, comma - start));
        }
        start = comma + 1;
    }
    return ids;
}

// One line on standard error for each stage that updates in place: the stage and how far it has
// come. What follows a colon in a stage's name is how far it has come too, so it stays on the
// stage's line.
class ProgressLine {
public:
    // The stream is borrowed and must outlive this object; a null pointer turns the progress
    // display off.
    explicit ProgressLine(std::ostream* err) : m_err(err) {}
    // Ends an open line even when the work in between leaves by an exception, so that later output
    // does not land on the progress text.
    ~ProgressLine() { finish(); }

    // Writes the stage's line anew, or does nothing if too little has changed since the last time.
    // A total of 0 or less means the extent is unknown: no counts are printed then.
    void update(std::string_view stage, int done, int total) {
        if (m_err == nullptr) {
            return;
        }
        // Without a colon, find returns npos and the whole stage name becomes the key.
        const std::string_view key = stage.substr(0, stage.find(':'));
        const int percent = total > 0 ? done * 100 / total : -1;
        // The same stage is written again only from 5 points further on: after 10 percent, 14 is
        // dropped and 15 is shown. A changed text or the final step, done equal to total, gets
        // through regardless. With an unknown total the percentage stays at -1, so repeated calls
        // are dropped unless the text changes or done equals total.
        if (key == m_key && stage == m_stage && percent < m_percent + 5 && done != total) {
            return;
        }
        // A new key closes the line of the stage before. finish also clears m_shown, so the fresh
        // line gets no blanks for a text that stands on the line above.
        if (key != m_key) {
            finish();
            m_key = std::string(key);
        }
        m_stage = std::string(stage);
        m_percent = percent;
        std::string text = "korvane-cli: gtfs: " + std::string(stage);
        if (total > 0) {
            text += " " + std::to_string(done) + " of " + std::to_string(total);
        }
        // Blanks over what a longer text before left on the line.
        const size_t shown = text.size();
        // A carriage return only moves back to the line's start and erases nothing. If 45
        // characters stood there and the new text has 40, 5 blanks are added; m_shown then keeps
        // 40, since the blanks need no covering next time.
        text.append(m_shown > shown ? m_shown - shown : 0, ' ');
        m_shown = shown;
        *m_err << "\r" << text;
        m_err->flush();
        m_open = true;
    }

    // May be called repeatedly: m_open lets the line break out once, so the call after the import
    // and the one from the destructor do not add up to two.
    void finish() {
        if (m_open && m_err != nullptr) {
            *m_err << "\n";
            m_err->flush();
        }
        m_open = false;
        m_key.clear();
        m_stage.clear();
        m_shown = 0;
        // So far below any percentage that the next update cannot be held back by the step of 5.
        m_percent = -100;
    }

private:
    std::ostream* m_err;
    std::string m_key;
    std::string m_stage;
    size_t m_shown = 0;
    int m_percent = -100;
    bool m_open = false;
};

// Expects a successful import whose files are already in folder, because the first line reports it
// as done. Figures missing from the summary are counted here from the records.
void printSummary(const GtfsImport& result, const std::filesystem::path& folder,
                  std::ostream& out) {
    const GtfsImportSummary& s = result.summary;
    int oneWay = 0;
    int rings = 0;
    std::map<int, int> perNumber;
    for (const ImportedRecord& record : result.records) {
        // How often a number occurs tells whether a route runs both ways, so the counting must be
        // complete before the second loop asks for it. Records numbered 5, 5 and 8 give one
        // one-way route; with 2 routes in the summary, 1 is left as running both ways.
        ++perNumber[record.number];
    }
    for (const ImportedRecord& record : result.records) {
        if (perNumber[record.number] == 1) {
            ++oneWay;
            // Rings are counted among the one-way routes alone, to agree with the "of which" in
            // the printed line.
            rings += record.kind == 1 ? 1 : 0;
        }
    }
    out << "Imported " << s.routes << " routes into " << folder.string() << "\n";
    out << "  records:    " << s.records << " (" << (s.routes - oneWay) << " routes both ways, "
        << oneWay << " one way of which " << rings << " rings; " << s.reversedRecords
        << " shapes turned to run the trips' way)\n";
    out << "  numbers:    " << s.numbersFromNames << " from route_short_name, " << s.numbersAssigned
        << " assigned (see routes-mapping.csv)\n";
    out << "  map:        " << s.mapWidth << " x " << s.mapHeight << " px, "
        << (s.mapDrawn ? "drawn" : "given") << ", " << decimal(s.metresPerPixel, 2)
        << " m per pixel" << (s.mapDrawn ? "" : " at its centre") << "; "
        << escapedText(s.projection) << "\n";
    // A negative index means there is no worst record to report. Otherwise it leads to a record,
    // whose own route index leads into the feed's routes for the route_id.
    if (s.worstRecord >= 0) {
        const ImportedRecord& worst = result.records[static_cast<size_t>(s.worstRecord)];
        const GtfsRoute& route = result.feed.routes[static_cast<size_t>(worst.route)];
        out << "  deviation:  largest " << decimal(worst.deviationPixels, 2) << " px ("
            << decimal(worst.deviationMetres, 0) << " m), number " << worst.number << " direction "
            << worst.direction << " (route_id " << escapedText(route.id) << ")\n";
    }
    if (!result.skipped.empty()) {
        // The list mixes whole routes and single directions. With 7 entries and skippedRoutes at
        // 5, the line says 5 routes and one direction of 2 more.
        const int directions = static_cast<int>(result.skipped.size()) - s.skippedRoutes;
        out << "  left out:   " << s.skippedRoutes << " routes";
        if (s.routesOverLimits > 0) {
            out << " (" << s.routesOverLimits << " of them beyond the database's 400 numbers "
                << "and 800 records)";
        }
        if (directions > 0) {
            out << " and one direction of " << directions << " more";
        }
        out << " (see skipped.csv)\n";
    }
    if (!result.warnings.empty()) {
        out << "  strays:     stops or shape points far from the network left out (see above)\n";
    }
}

}  // namespace

// Returns kExitBadUsage for arguments it cannot use, kExitFailed when the application, the import
// or the writing fails, and kExitOk once the files are written.
int runGtfsCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                   std::ostream& err) {
    auto usage = [&](const std::string& message) {
        // The synopsis takes two lines; a usage error is one.
        err << "gtfs: " << message << "; see korvane-cli --help\n";
        return kExitBadUsage;
    };
    GtfsImportOptions options;
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
    for (size_t k = 0; k < args.size(); ++k) {
        const std::string& word = args[k];
        static const char* const kOptions[] = {"--map",    "--world",       "--crs",
                                               "--routes", "--attribution", "--metres-per-pixel"};
        // Options may stand before, between or after the two positional arguments. A lone "-"
        // counts as positional.
        if (word.size() > 1 && word[0] == '-') {
            if (std::find_if(std::begin(kOptions), std::end(kOptions),
                             [&](const char* o) { return word == o; }) == std::end(kOptions)) {
                return usage("unknown option " + quotedWord(word));
            }
            if (k + 1 == args.size()) {
                return usage(word + " needs a value");
            }
            // emplace leaves an existing entry alone and reports false, which is how a repeated
            // option is noticed. The word after the option is taken as its value whatever it looks
            // like, even with a leading dash, and ++k keeps the loop from reading it again.
            if (!values.emplace(word, args[++k]).second) {
                return usage(word + " is given twice");
            }
        } else {
            positional.push_back(word);
        }
    }
    if (positional.size() != 2) {
        return usage(positional.size() < 2 ? "missing argument" : "surplus argument");
    }
    options.feed = positional[0];
    const std::filesystem::path folder = positional[1];
    // The keys of a map are unique, so each count is 0 or 1 and the sum tells none (0) and all
    // three (3) from an incomplete set (1 or 2).
    const int georeference =
        static_cast<int>(values.count("--map") + values.count("--world") + values.count("--crs"));
    if (georeference != 0 && georeference != 3) {
        return usage("--map, --world and --crs go together");
    }
    if (georeference == 3) {
        if (values.count("--metres-per-pixel") != 0) {
            return usage("--metres-per-pixel is for the drawn map; a given map has its own scale");
        }
        options.mapFile = values["--map"];
        options.worldFile = values["--world"];
        options.crs = values["--crs"];
    }
    if (const auto it = values.find("--metres-per-pixel"); it != values.end()) {
        options.metresPerPixel = mapScale(it->second);
        if (!options.metresPerPixel) {
            return usage("--metres-per-pixel must be a number from 0.001 to 10000, not " +
                         quotedWord(it->second));
        }
    }
    if (const auto it = values.find("--routes"); it != values.end()) {
        options.routeIds = splitIds(it->second);
        // A value made of commas alone leaves no ids; it is refused here rather than passed on as
        // an empty selection.
        if (options.routeIds.empty()) {
            return usage("--routes needs at least one route_id");
        }
    }
    if (const auto it = values.find("--attribution"); it != values.end()) {
        options.attribution = it->second;
    }

    // Drawing the map needs a GUI application, but no display.
    std::unique_ptr<QGuiApplication> application;
    // Qt allows one application object per process, so an existing one is used if it is a GUI
    // application, and one is made here only if there is none. The owner is declared at function
    // level to keep it alive throughout the import.
    if (!options.mapFile && QCoreApplication::instance() == nullptr) {
        // Qt picks its platform plugin while the application is constructed, so the variable must
        // be set before that. A platform the user has chosen is left as it is.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        // QGuiApplication keeps referring to argc and argv after its constructor, so they are
        // static rather than locals of this block.
        static int argc = 1;
        static char name[] = "korvane-cli";
        static char* argv[] = {name, nullptr};
        // Installed before the construction, since the note can already come during it.
        g_previousHandler = qInstallMessageHandler(withoutRuntimeFolderNote);
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else if (!options.mapFile &&
               qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        err << "gtfs: drawing the map needs a GUI application\n";
        return kExitFailed;
    }

    ProgressLine progress(session.progress);
    const GtfsImport result = buildGtfsImport(
        options,
        [&](std::string_view stage, int done, int total) { progress.update(stage, done, total); });
    // Closes the progress line before the messages that follow.
    progress.finish();
    // Warnings and left-out routes come before the check of the result, so they are also reported
    // when the import fails and may help to explain why.
    for (const std::string& warning : result.warnings) {
        err << "gtfs: " << warning << "\n";
    }
    for (const SkippedRoute& skipped : result.skipped) {
        err << "gtfs: left out " << (skipped.wholeRoute ? "route " : "one direction of route ")
            << routeLabel(result.feed.routes[static_cast<size_t>(skipped.route)]) << ": "
            << skipped.reason << "\n";
    }
    if (!result.ok()) {
        err << result.status.reason() << "\n";
        err << "gtfs: nothing written\n";
        return kExitFailed;
    }
    if (const Status written = writeImportFiles(folder, result.files); !written) {
        err << written.reason() << "\n";
        return kExitFailed;
    }
    printSummary(result, folder, out);
    return kExitOk;
}

}  // namespace korvane::cli
