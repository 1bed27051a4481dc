#pragma once
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "planning/candidate_table.h"
#include "planning/planning_state.h"
#include "planning/route_queries.h"
#include "routes/route_table.h"
#include "settings/search_settings.h"
#include "settings/transfer_settings.h"

namespace korvane::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;    // the operation (or a batch line) failed
inline constexpr int kExitBadUsage = 2;  // bad arguments: a message on standard error only

struct PlaceTools;
struct MapTools;

// What one run of the command line works on: loaded once, then shared by every command of the
// run, the way the running program keeps its planning state for its whole life.
struct CliSession {
    planning::PlanningState state;  // the routes, the settings, the candidate table, the list flags
    std::filesystem::path routesFile;  // where the routes were loaded from
    std::istream* input = nullptr;     // standard input, for commands that read it
    std::ostream* progress = nullptr;  // standard error as the command runs, for long ones
    planning::PlanningPath path =
        planning::PlanningPath::fast;  // --literal: every sample, the reference
    // The commands that need more than the planning's plain C++ (command_tools.h): set whenever
    // a command that needs them runs; null in a program that lacks them, which hands such a
    // command to a helper program.
    const PlaceTools* placeTools = nullptr;
    const MapTools* mapTools = nullptr;
};

// A command gets the words after its name. It checks them all before it writes anything, writes
// its result to out and returns an exit code. On kExitBadUsage it has written one line (without
// the program's name) to err and nothing to out; the caller prefixes what goes to err.
using CommandFunction = int (*)(CliSession& session, std::span<const std::string> args,
                                std::ostream& out, std::ostream& err);

// What a command needs beyond the planning's plain C++ (command_tools.h).
enum class Needs {
    nothing,
    unicode,        // the place tools: places, and batch, whose lines may be places
    map,            // the map tools
    mapWithOption,  // the map tools when one of its arguments is --map, otherwise nothing
};

struct Command {
    std::string_view name;
    std::string_view synopsis;  // "capture R QX QY MODE"
    std::string_view summary;   // what it does and prints, for --help
    std::string_view example;   // one invocation, for --help
    bool inBatch;               // may be a line of batch
    CommandFunction run;
    Needs needs = Needs::nothing;
};

// What the command needs given these words after its name: Needs::nothing, unicode or map.
Needs needsOf(const Command& command, std::span<const std::string> args);

// Every command, in the order --help lists them. A new command is one function and one row.
std::span<const Command> commandTable();
const Command* findCommand(std::string_view name);

// Argument helpers for the commands. Each writes its one-line message to err on failure.

// True when args has exactly count words; otherwise names the synopsis.
bool expectArguments(const Command& command, std::span<const std::string> args, size_t count,
                     std::ostream& err);

// A decimal integer with an optional sign that fits 32 bits, the whole word and nothing else.
std::optional<int32_t> parseInteger(std::string_view text);

// parseInteger with a message naming the command and the argument.
std::optional<int32_t> integerArgument(const Command& command, std::string_view argumentName,
                                       std::string_view text, std::ostream& err);

// A word of the user's, quoted and cut short for a message.
std::string quotedWord(std::string_view text);

}  // namespace korvane::cli
