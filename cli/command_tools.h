#pragma once
#include <filesystem>

#include "cli/command_table.h"
#include "files/result.h"
#include "routes/route_text.h"

namespace korvane::cli {

// Most commands are the planning's plain C++, but a few need more, and loading it costs a start
// of korvane-cli many times what a trip query takes: matching a typed place name as the window
// does needs Qt Core's Unicode tables; loading a map, drawing on it and making one need Qt Gui,
// and the GTFS import libzip and PROJ as well. So those commands live in libraries of their own,
// and the command table and the commands of the plain library reach them only through these
// tables, which a program has or lacks as it links them. korvane-cli has neither: it hands a
// command that needs them to a helper program that has them (helper_programs.h).

// Qt Core (korvane_cli_places).
struct PlaceTools {
    CommandFunction places = nullptr;
};

// Qt Gui, libzip and PROJ (korvane_cli_commands).
struct MapTools {
    CommandFunction render = nullptr;
    CommandFunction map = nullptr;
    CommandFunction gtfs = nullptr;
    // The size of a map file loaded as the program loads it, or the reason it is refused (for
    // check --map and import --map).
    files::Result<routes::MapSize> (*loadMapSize)(const std::filesystem::path& file) = nullptr;
};

// Each in this process, defined by the library that holds the tools.
const PlaceTools& placeTools();
const MapTools& mapTools();

}  // namespace korvane::cli
