#pragma once
#include <iosfwd>
#include <span>
#include <string>

#include "cli/command_table.h"

namespace korvane::cli {

// The commands that run one planning operation on the session and print one JSON object.
int runTableCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                    std::ostream& err);
int runSettingsCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                       std::ostream& err);
int runCaptureCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                      std::ostream& err);
int runTripCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                   std::ostream& err);
int runZoneCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                   std::ostream& err);
int runRoutesCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                     std::ostream& err);

// Reads commands from the session's input one a line and answers each with one JSON object;
// the session (and so its CandidateTable) carries over from line to line.
int runBatchCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                    std::ostream& err);

}  // namespace korvane::cli
