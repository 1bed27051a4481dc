/*
 * Loads one map image file and prints its description as a line of JSON, or the reason for a
 * refusal on err.
 */
#include "cli/map_command.h"

#include <filesystem>
#include <ostream>

#include "display/map_description.h"
#include "display/map_image.h"

namespace korvane::cli {

using display::describeMapJson;
using display::loadMapImage;
using display::MapImage;
using display::MapLoadResult;

int runMapCommand(CliSession& /*session*/, std::span<const std::string> args, std::ostream& out,
                  std::ostream& err) {
    // The count is checked first because args[0] is read below without a further test.
    if (!expectArguments(*findCommand("map"), args, 1, err)) {
        return kExitBadUsage;
    }
    MapImage map;
    const MapLoadResult result = loadMapImage(map, std::filesystem::path(args[0]));
    if (!result.ok) {
        err << args[0] << ": " << result.reason << "\n";
        return kExitFailed;
    }
    out << describeMapJson(map) << '\n';
    return kExitOk;
}

}  // namespace korvane::cli
