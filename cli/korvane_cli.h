#pragma once
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::cli {

struct MapTools;

// How a run of the command line gets the commands that need the map tools (map_tools.h): in this
// process when tools is given; otherwise handOver gets the command's name and the whole command
// line (args[0] being the program's name) before anything has been read or written, and the run
// ends with the exit code it returns. handOver returns only when it could not hand over, saying
// why on err.
struct MapToolsAccess {
    const MapTools* tools = nullptr;
    int (*handOver)(std::string_view command, const std::vector<std::string>& args,
                    std::ostream& err) = nullptr;
};

// The command line on the given words (args[0] being the program's name), reading standard input
// from in: parses the options, loads the routes and settings, runs the command and returns the
// exit code. Messages go to err, one a line, each starting with "korvane-cli: ".
int runCliWith(const MapToolsAccess& access, const std::vector<std::string>& args, std::istream& in,
               std::ostream& out, std::ostream& err);

// runCliWith with every command in this process. The map tools' library (korvane_cli_commands)
// defines it: the helper program and the tests run it, korvane-cli itself does not.
int runCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err);

// The text --help prints.
std::string helpText();

}  // namespace korvane::cli
