#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace korvane::cli {

// The command line on the given words (args[0] being the program's name), reading standard input
// from in: parses the options, loads the routes and settings, runs the command and returns the
// exit code. Messages go to err, one a line, each starting with "korvane-cli: ".
int runCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err);

// The text --help prints.
std::string helpText();

}  // namespace korvane::cli
