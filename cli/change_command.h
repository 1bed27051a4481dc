#pragma once
#include <iosfwd>
#include <span>
#include <string>

#include "cli/command_table.h"

namespace korvane::cli {

// change SX SY DX DY: the trips with one change from (SX, SY) to (DX, DY), whether or not a
// direct trip exists, as one line {"trips":[...]}, best first. The candidate table stays as it
// was.
int runChangeCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                     std::ostream& err);

}  // namespace korvane::cli
