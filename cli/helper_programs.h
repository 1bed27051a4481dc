#pragma once
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_table.h"

namespace korvane::cli {

// korvane-cli's helper programs: the same command line with more of the commands in their own
// process (command_tools.h). korvane-cli-places has the place tools, for places and for batch,
// whose lines may be places; korvane-cli-map has every command.
inline constexpr std::string_view kPlacesHelper = "korvane-cli-places";
inline constexpr std::string_view kMapHelper = "korvane-cli-map";

// The helper that has what a command needs (Needs::unicode or Needs::map).
std::string_view helperFor(Needs needs);

// Replaces this process by the helper, with the same arguments, standard streams and environment,
// so that the command's output and exit code are the helper's own. The helper lies in
// helperFolder, relative to the folder of the running program as /proc/self/exe gives it: one
// place, the same in the build folder and under the install prefix, never looked for on the PATH
// or in the working folder, which a user of the planning cannot vouch for. Returns only when the
// helper cannot be started: then says so on err, naming the command and the helper's place, and
// returns kExitFailed.
int handOverToHelper(std::string_view helperFolder, std::string_view helper,
                     std::string_view command, const std::vector<std::string>& args,
                     std::ostream& err);

}  // namespace korvane::cli
