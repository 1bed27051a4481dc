#include <iostream>
#include <string>
#include <vector>

#include "cli/korvane_cli.h"

using korvane::cli::runCli;

// korvane-cli's helper program: the whole command line with every command in this process.
// korvane-cli starts it for the commands that need the map tools, with the same arguments.
int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv, argv + argc);
    return runCli(args, std::cin, std::cout, std::cerr);
}
