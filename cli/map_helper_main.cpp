#include <iostream>
#include <string>
#include <vector>

#include "cli/korvane_cli.h"

using korvane::cli::runCli;

// korvane-cli's helper for the map's commands: the whole command line with every command in this
// process.
int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv, argv + argc);
    return runCli(args, std::cin, std::cout, std::cerr);
}
