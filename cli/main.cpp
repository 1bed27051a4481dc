#include <iostream>
#include <string>
#include <vector>

#include "cli/korvane_cli.h"

#ifndef KORVANE_HELPER_FOLDER
#error "KORVANE_HELPER_FOLDER names the helper programs' folder relative to korvane-cli's"
#endif

using korvane::cli::CliTools;
using korvane::cli::runCliWith;

// korvane-cli: the planning in this process, and the commands that need more (the places, the
// map) through the helper programs, so that a query starts without loading what only they need.
int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv, argv + argc);
    return runCliWith(CliTools{nullptr, nullptr, KORVANE_HELPER_FOLDER}, args, std::cin, std::cout,
                      std::cerr);
}
