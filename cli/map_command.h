#pragma once
#include <iosfwd>
#include <span>
#include <string>

#include "cli/command_table.h"

namespace korvane::cli {

// Loads a map image file as the program does and prints its description; a refused file gives
// its reason on err and kExitFailed.
int runMapCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                  std::ostream& err);

}  // namespace korvane::cli
