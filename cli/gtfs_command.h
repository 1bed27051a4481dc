/*
 * Declares the gtfs command together with the help texts that describe its arguments, output and
 * exit behaviour.
 */
#pragma once
#include <iosfwd>
#include <span>
#include <string>

#include "cli/command_table.h"

namespace korvane::cli {

// helpText puts two blanks before a synopsis, but only before its first line; the second line
// therefore carries its own indent.
inline constexpr const char* kGtfsSynopsis =
    "gtfs FEED OUTDIR [--map FILE --world FILE --crs CRS] [--metres-per-pixel M]\n"
    "       [--routes ID,ID,...] [--attribution TEXT]";
// The line breaks matter: helpText splits a summary at them and indents each line itself, so none
// starts with blanks. The limits and the default scale are plain text here and have to be kept in
// step with the import by hand.
inline constexpr const char* kGtfsSummary =
    "Imports a GTFS feed (a zip archive or a folder) into OUTDIR: Bus.tx2, ff1.dat, ff1.wld,\n"
    "ff1.prj, routes-mapping.csv, places.csv, city.ini and skipped.csv, all or none. Each route\n"
    "and direction becomes one record of at most 30 points, cut to the stretch its trips ride.\n"
    "Routes that cannot be used, or beyond the 400 numbers and 800 records a route database\n"
    "holds, are left out with the reason (skipped.csv); stray stops far from the network too.\n"
    "Without --map the command draws the city map itself, at M metres a pixel (default 15);\n"
    "with --map, --world and --crs the routes go onto that georeferenced map (world file, and a\n"
    "reference system such as EPSG:32630 or a .prj file). --routes takes only the given\n"
    "route_ids; --attribution is printed on the drawn map. Progress and what was left out go to\n"
    "standard error, a summary to standard output; bad input names the file and line, exit\n"
    "code 1, nothing written.";

// Turns a GTFS feed into a route database and a map (import/).
int runGtfsCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                   std::ostream& err);

}  // namespace korvane::cli
