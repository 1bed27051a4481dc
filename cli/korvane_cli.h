#pragma once
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"

namespace korvane::cli {

struct PlaceTools;
struct MapTools;

// What a program of korvane-cli has of the tools (command_tools.h), and where its helper
// programs lie, relative to its own folder, for a command that needs tools it lacks.
struct CliTools {
    const PlaceTools* places = nullptr;
    const MapTools* map = nullptr;
    std::string_view helperFolder;
};

// The command line on the given words (args[0] being the program's name), reading standard input
// from in: parses the options, loads the routes and settings, runs the command and returns the
// exit code. Messages go to err, one a line, each starting with "korvane-cli: ". A command that
// needs tools the program lacks goes, as the whole command line and before anything has been
// read or written, to the helper program that has them (helper_programs.h).
int runCliWith(const CliTools& tools, const std::vector<std::string>& args, std::istream& in,
               std::ostream& out, std::ostream& err);

// runCliWith with every command in this process. The map tools' library (korvane_cli_commands)
// defines it: the map helper and the tests run it.
int runCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err);

// The options before the command.
std::span<const CommandLineOption> cliOptions();

// The text --help prints.
std::string helpText();

}  // namespace korvane::cli
