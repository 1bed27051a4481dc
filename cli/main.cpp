#include <iostream>
#include <string>
#include <vector>

#include "cli/korvane_cli.h"
#include "cli/map_helper.h"

using korvane::cli::handOverToMapHelper;
using korvane::cli::MapToolsAccess;
using korvane::cli::runCliWith;

// korvane-cli: the planning in this process, the map's commands through the helper program, so
// that a query starts without loading what only the map needs.
int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv, argv + argc);
    return runCliWith(MapToolsAccess{nullptr, handOverToMapHelper}, args, std::cin, std::cout,
                      std::cerr);
}
