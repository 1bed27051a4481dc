#include <iostream>
#include <string>
#include <vector>

#include "cli/command_tools.h"
#include "cli/korvane_cli.h"

using korvane::cli::CliTools;
using korvane::cli::placeTools;
using korvane::cli::runCliWith;

// korvane-cli's helper for places and batch: the whole command line with the place tools in this
// process, and the map's commands through the map helper beside it.
int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv, argv + argc);
    return runCliWith(CliTools{&placeTools(), nullptr, "."}, args, std::cin, std::cout, std::cerr);
}
