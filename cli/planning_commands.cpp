/*
 * Prints planning results and session tables, one line of JSON per command. Arguments are checked
 * before any planning runs; then the operation works on the session, and the presenter's recorded
 * calls and the tables are formatted by the planning_json writers. Trip, zone and routes share
 * session.state.candidates, so one command's contents are still there when the next starts. The
 * batch loop runs commands from the command table on string streams and turns each input line into
 * one answer line, errors included.
 */
#include "cli/planning_commands.h"

#include <istream>
#include <ostream>
#include <sstream>

#include "cli/json_writer.h"
#include "cli/planning_json.h"
#include "planning/capture.h"
#include "planning/recording_presenter.h"
#include "planning/route_queries.h"
#include "planning/trip_search.h"

namespace korvane::cli {

using planning::CaptureMode;
using planning::findCapture;
using planning::kAlighting;
using planning::kBoarding;
using planning::listAllRoutes;
using planning::PresenterCall;
using planning::rankAndShowTrips;
using planning::RecordingPresenter;
using planning::searchTrips;
using planning::zoneQuery;

namespace {

const Command& commandNamed(std::string_view name) {
    // Dereferences the lookup without a test, so name must be in the command table; the callers
    // pass fixed names.
    return *findCommand(name);
}

// Parses the integers args[first] to args[first + names.size() - 1] into values.
bool integerArguments(const Command& command, std::span<const std::string> args,
                      std::initializer_list<std::string_view> names, int32_t* values,
                      std::ostream& err) {
    // args must hold at least names.size() words and values must have room for as many integers;
    // the callers check the word count first. A bad word ends the loop with the values before it
    // already stored, so after false the array is not to be used.
    size_t k = 0;
    for (const std::string_view name : names) {
        const std::optional<int32_t> value = integerArgument(command, name, args[k], err);
        if (!value) {
            return false;
        }
        values[k] = *value;
        ++k;
    }
    return true;
}

void printLine(std::ostream& out, const JsonWriter& json) {
    out << json.text() << '\n';
}

}  // namespace

int runTableCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                    std::ostream& err) {
    if (!expectArguments(commandNamed("table"), args, 0, err)) {
        return kExitBadUsage;
    }
    JsonWriter json;
    writeRouteTable(json, session.state.routes);
    printLine(out, json);
    return kExitOk;
}

int runSettingsCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                       std::ostream& err) {
    if (!expectArguments(commandNamed("settings"), args, 0, err)) {
        return kExitBadUsage;
    }
    JsonWriter json;
    writeSettings(json, session.state.settings, session.state.transfer);
    printLine(out, json);
    return kExitOk;
}

int runCaptureCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                      std::ostream& err) {
    const Command& command = commandNamed("capture");
    if (!expectArguments(command, args, 4, err)) {
        return kExitBadUsage;
    }
    // Only the first three words are integers; the fourth, MODE, is compared as text further down.
    int32_t values[3];
    if (!integerArguments(command, args, {"R", "QX", "QY"}, values, err)) {
        return kExitBadUsage;
    }
    const int32_t routeIndex = values[0];
    // findCapture gets the index only after this test: with routeCount 5 it lets 0 to 4 through.
    if (routeIndex < 0 || routeIndex >= session.state.routes.routeCount) {
        err << "capture: R must be a route index from 0 to routeCount - 1 ("
            << session.state.routes.routeCount - 1 << "), not " << routeIndex << "\n";
        return kExitBadUsage;
    }
    CaptureMode mode;
    if (args[3] == "boarding") {
        mode = kBoarding;
    } else if (args[3] == "alighting") {
        mode = kAlighting;
    } else {
        err << "capture: MODE must be boarding or alighting, not " << quotedWord(args[3]) << "\n";
        return kExitBadUsage;
    }
    JsonWriter json;
    writeCapture(json, findCapture(session.state.routes, session.state.settings, routeIndex,
                                   values[1], values[2], mode, session.path));
    printLine(out, json);
    return kExitOk;
}

int runTripCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                   std::ostream& err) {
    const Command& command = commandNamed("trip");
    if (!expectArguments(command, args, 4, err)) {
        return kExitBadUsage;
    }
    int32_t values[4];
    if (!integerArguments(command, args, {"SX", "SY", "DX", "DY"}, values, err)) {
        return kExitBadUsage;
    }
    JsonWriter json;
    json.beginObject();
    // The first two values are the start, the last two the destination. The candidates stay in the
    // session, where rankAndShowTrips picks them up.
    searchTrips(session.state.routes, session.state.routeIndex, session.state.settings,
                session.state.candidates, {values[0], values[1]}, {values[2], values[3]},
                session.path);
    // Written before the ranking runs, because rankAndShowTrips works on the same table and the
    // answer shows it both before and after.
    json.key("search");
    writeCandidateTable(json, session.state.candidates, session.state.candidates.count);
    RecordingPresenter presenter;
    rankAndShowTrips(session.state.candidates, session.state.settings, presenter, session.path);
    json.key("table");
    writeCandidateTable(json, session.state.candidates, session.state.candidates.count);
    json.key("calls");
    writeCalls(json, presenter.calls());
    json.endObject();
    printLine(out, json);
    return kExitOk;
}

int runZoneCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                   std::ostream& err) {
    const Command& command = commandNamed("zone");
    if (!expectArguments(command, args, 2, err)) {
        return kExitBadUsage;
    }
    int32_t values[2];
    if (!integerArguments(command, args, {"X", "Y"}, values, err)) {
        return kExitBadUsage;
    }
    RecordingPresenter presenter;
    zoneQuery(session.state.routes, session.state.routeIndex, session.state.settings,
              session.state.candidates, presenter, {values[0], values[1]}, session.path);
    // Each listed route wrote one slot and added one line.
    int32_t listed = 0;
    // Gives the number of slots to print: the calls openRouteList, addRouteLine, addRouteLine make
    // listed 2.
    for (const PresenterCall& call : presenter.calls()) {
        listed += call.kind == PresenterCall::Kind::addRouteLine ? 1 : 0;
    }
    JsonWriter json;
    json.beginObject();
    json.key("table");
    // writeCandidateTable prints up to the largest of listed, count and shownCount; without
    // listed, slots beyond the other two would be left out.
    writeCandidateTable(json, session.state.candidates, listed);
    json.key("calls");
    writeCalls(json, presenter.calls());
    json.endObject();
    printLine(out, json);
    return kExitOk;
}

int runRoutesCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                     std::ostream& err) {
    if (!expectArguments(commandNamed("routes"), args, 0, err)) {
        return kExitBadUsage;
    }
    RecordingPresenter presenter;
    listAllRoutes(session.state.routes, session.state.candidates, presenter, session.state.flags);
    JsonWriter json;
    json.beginObject();
    json.key("table");
    // routeCount stands for the slots the listing wrote, so they are printed even if the table's
    // own counts are lower.
    writeCandidateTable(json, session.state.candidates, session.state.routes.routeCount);
    json.key("calls");
    writeCalls(json, presenter.calls());
    json.endObject();
    printLine(out, json);
    return kExitOk;
}

namespace {

// The words of a batch line, separated by blanks (a carriage return before the line feed is a
// blank too, so that a file written with CR LF reads the same).
std::vector<std::string> splitWords(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        // After trailing blanks begin equals line.size() and no word is added, so "trip 1  2\r"
        // gives trip, 1 and 2. Quotes have no special meaning here.
        const size_t begin = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            ++i;
        }
        if (i > begin) {
            words.emplace_back(line.substr(begin, i - begin));
        }
    }
    return words;
}

std::string errorObject(std::string_view message) {
    JsonWriter json;
    json.beginObject().key("error").string(message).endObject();
    return json.text();
}

// The message a command wrote, without its line feed.
std::string oneLine(std::string message) {
    // Removes only line breaks at the end; one inside the message stays.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return message;
}

}  // namespace

int runBatchCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                    std::ostream& err) {
    if (!expectArguments(commandNamed("batch"), args, 0, err)) {
        return kExitBadUsage;
    }
    int status = kExitOk;
    std::string line;
    // A null input, or one without lines, skips the loop and gives kExitOk with no output. A last
    // line without a line feed is still answered.
    while (session.input != nullptr && std::getline(*session.input, line)) {
        const std::vector<std::string> words = splitWords(line);
        std::string answer;
        bool failed = true;
        if (words.empty()) {
            // A blank line gets an answer too, so the n-th answer belongs to the n-th input line.
            answer = errorObject("blank line");
        } else if (const Command* command = findCommand(words[0]);
                   command == nullptr || !command->inBatch) {
            // Reached for an unknown name and for a command whose inBatch is false; only the first
            // has a null pointer, which picks the wording.
            answer =
                errorObject((command == nullptr ? "unknown command " : "not a batch command ") +
                            quotedWord(words[0]));
        } else {
            // Both streams are local, so that a command's output or message can become the one
            // answer line. On failure whatever it had put in result is dropped.
            std::ostringstream result;
            std::ostringstream message;
            const int code = command->run(session, std::span(words).subspan(1), result, message);
            if (code == kExitOk) {
                answer = oneLine(result.str());
                failed = false;
            } else {
                answer = errorObject(oneLine(message.str()));
            }
        }
        if (failed) {
            // One failed line marks the whole batch as failed, yet the later lines still run.
            status = kExitFailed;
        }
        out << answer << '\n';
        // A caller that sends one line through a pipe and waits for its answer could otherwise
        // wait on buffered output.
        out.flush();
    }
    return status;
}

}  // namespace korvane::cli
