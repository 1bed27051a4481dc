#pragma once
#include <filesystem>

#include "cli/command_table.h"
#include "files/result.h"
#include "routes/route_text.h"

namespace korvane::cli {

// What some commands need of the map: loading a map file as the program does, drawing on it,
// and (gtfs) making one. That takes Qt Gui, and the GTFS import libzip and PROJ as well, which
// together cost a start of korvane-cli many times what a trip query takes. So they live in a
// library of their own (korvane_cli_commands), which the helper program and the tests link and
// korvane-cli does not: korvane-cli hands a command that needs them to the helper (see
// map_helper.h), and the commands it runs itself reach them only through this table.
struct MapTools {
    CommandFunction render = nullptr;
    CommandFunction map = nullptr;
    CommandFunction gtfs = nullptr;
    // The size of a map file loaded as the program loads it, or the reason it is refused (for
    // check --map and import --map).
    files::Result<routes::MapSize> (*loadMapSize)(const std::filesystem::path& file) = nullptr;
};

}  // namespace korvane::cli
