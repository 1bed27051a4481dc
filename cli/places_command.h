#pragma once
#include <iosfwd>
#include <span>
#include <string>

#include "cli/command_table.h"

namespace korvane::cli {

// places TEXT: the city's named places whose names hold TEXT (matched as the window's find field
// matches), best first, as one line {"places":[{"name":..,"x":..,"y":..,"kind":..},...]}. They
// are read from places.csv in the folder of the route database; without that file, or with one
// that cannot be read, the reason goes to err and the exit code is kExitFailed. The words after
// the command are the text, one blank between each two, so that a batch line (split at blanks)
// and an unquoted name of two words say the same as the quoted name.
int runPlacesCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                     std::ostream& err);

}  // namespace korvane::cli
