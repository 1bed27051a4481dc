#pragma once
#include <iosfwd>
#include <span>
#include <string>

#include "cli/command_table.h"

namespace korvane::cli {

// The route database as editable text (routes/route_text): export prints it, import checks a text
// and writes a database from it.
int runExportCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                     std::ostream& err);
int runImportCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                     std::ostream& err);

}  // namespace korvane::cli
