/*
 * Hands out the table of map tools and runs the command line with both tool tables filled in.
 */
#include "cli/command_tools.h"

#include "cli/gtfs_command.h"
#include "cli/korvane_cli.h"
#include "cli/map_command.h"
#include "cli/render_command.h"
#include "display/map_image.h"

namespace korvane::cli {

using display::loadMapImage;
using display::MapImage;
using display::MapLoadResult;
using files::failure;
using files::Result;
using routes::MapSize;

namespace {

Result<MapSize> loadMapSize(const std::filesystem::path& file) {
    MapImage map;
    const MapLoadResult loaded = loadMapImage(map, file);
    if (!loaded.ok) {
        return failure(loaded.reason);
    }
    return MapSize{map.width, map.height};
}

}  // namespace

const MapTools& mapTools() {
    // The values go in by position, in the order of MapTools' fields. render, map and gtfs share
    // one type, so swapping two of them would still compile and run the wrong command.
    static constexpr MapTools kMapTools = {runRenderCommand, runMapCommand, runGtfsCommand,
                                           loadMapSize};
    return kMapTools;
}

int runCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err) {
    return runCliWith(CliTools{&placeTools(), &mapTools(), {}}, args, in, out, err);
}

}  // namespace korvane::cli
