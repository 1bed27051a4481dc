/*
 * Two command handlers that take the route database out to text and back in. Export prints the
 * table held in the session, while import works on the files named in its arguments and leaves the
 * session's routes as they are. Both hand back an exit code and put what went wrong on err.
 */
#include "cli/route_text_commands.h"

#include <cassert>
#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "cli/command_tools.h"
#include "planning/route_index.h"
#include "routes/route_text.h"

namespace korvane::cli {

using files::Result;
using routes::exportRouteText;
using routes::importRouteFile;
using routes::loadRouteTable;
using routes::MapSize;
using routes::RouteFileImport;
using routes::RouteTextError;

int runExportCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                     std::ostream& err) {
    const Command& command = *findCommand("export");
    // "export --routes FILE" reads like "--routes FILE export", the option before the command.
    if (args.size() == 2 && args[0] == "--routes") {
        session.routesFile = args[1];
        loadRouteTable(session.state.routes, session.routesFile);
        // The index is built from the table, so it has to follow the load; the old one would still
        // describe the routes held before.
        session.state.routeIndex = planning::RouteIndex(session.state.routes);
    } else if (!expectArguments(command, args, 0, err)) {
        return kExitBadUsage;
    }
    out << exportRouteText(session.state.routes);
    return kExitOk;
}

int runImportCommand(CliSession& session, std::span<const std::string> args, std::ostream&,
                     std::ostream& err) {
    const Command& command = *findCommand("import");
    // TEXT and OUT, and "--map FILE" before, between or after them.
    std::vector<std::string> files;
    // Empty also means that no --map has been seen yet, which is how a second one is refused.
    std::string mapFile;
    for (size_t k = 0; k < args.size(); ++k) {
        if (args[k] == "--map") {
            if (k + 1 == args.size() || !mapFile.empty()) {
                err << "import: --map takes one map file; usage: " << command.synopsis << "\n";
                return kExitBadUsage;
            }
            // Steps over the file name so that it is not collected as TEXT or OUT: "a.txt --map m
            // out" leaves a.txt and out in files.
            mapFile = args[++k];
        } else {
            files.push_back(args[k]);
        }
    }
    // Past this check files[0] and files[1] exist, which the code below relies on.
    if (!expectArguments(command, files, 2, err)) {
        return kExitBadUsage;
    }
    // Stays without a value when there is no --map, and the import then runs without a map size.
    std::optional<MapSize> mapSize;
    if (!mapFile.empty()) {
        // Map tools are needed only with --map; a session without them can still import.
        assert(session.mapTools != nullptr);
        const Result<MapSize> loaded = session.mapTools->loadMapSize(mapFile);
        if (!loaded) {
            err << mapFile << ": " << loaded.reason() << "\n";
            return kExitFailed;
        }
        mapSize = loaded.value();
    }
    const RouteFileImport result = importRouteFile(files[0], files[1], mapSize);
    for (const RouteTextError& error : result.errors) {
        err << files[0] << ":" << error.line << ": " << error.message << "\n";
    }
    if (!result.failure.empty()) {
        err << "import: " << result.failure << "\n";
    }
    if (!result.errors.empty()) {
        err << "import: " << files[1] << " not written\n";
    }
    return result.ok() ? kExitOk : kExitFailed;
}

}  // namespace korvane::cli
