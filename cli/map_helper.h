#pragma once
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::cli {

// korvane-cli's helper program: the same command line with every command in its own process,
// map tools included (map_tools.h). It lies at one place relative to korvane-cli itself, the
// same in the build folder and under the install prefix (KORVANE_MAP_HELPER, as the build gives
// it: the libexec folder's korvane/korvane-cli-map, seen from the folder of the programs). It is
// never looked for on the PATH or in the working folder, which a user of the planning cannot
// vouch for.
std::filesystem::path mapHelperOf(const std::filesystem::path& program);

// Replaces this process by the helper, found from /proc/self/exe, with the same arguments,
// standard streams and environment, so that the command's output and exit code are the
// helper's. Returns only when the helper cannot be started: then says so on err, naming command
// and the helper's place, and returns kExitFailed.
int handOverToMapHelper(std::string_view command, const std::vector<std::string>& args,
                        std::ostream& err);

}  // namespace korvane::cli
