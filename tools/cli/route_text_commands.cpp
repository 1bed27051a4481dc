/*
 * Exports the session's routes as text and imports a route text file into a route file. Both
 * commands check their arguments before doing any work and answer with an exit code. Export writes
 * to the output stream, while import leaves the session alone and sends its messages to the error
 * stream.
 */
#include "route_text_commands.h"

#include <ostream>

#include "tools/routetext/route_text.h"

int runExportCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                     std::ostream& err) {
    const Command& command = *findCommand("export");
    // "export --routes FILE" reads like "--routes FILE export", the option before the command.
    if (args.size() == 2 && args[0] == "--routes") {
        // The session takes over the new path as well, so its file name and its loaded table stay
        // in step.
        session.routesFile = args[1];
        loadRouteTable(session.routes, session.routesFile);
    } else if (!expectArguments(command, args, 0, err)) {
        return kExitBadUsage;
    }
    out << exportRouteText(session.routes);
    return kExitOk;
}

int runImportCommand(CliSession&, std::span<const std::string> args, std::ostream&,
                     std::ostream& err) {
    const Command& command = *findCommand("import");
    if (!expectArguments(command, args, 2, err)) {
        return kExitBadUsage;
    }
    const RouteFileImport result = importRouteFile(args[0], args[1]);
    for (const RouteTextError& error : result.errors) {
        err << args[0] << ":" << error.line << ": " << error.message << "\n";
    }
    if (!result.failure.empty()) {
        err << "import: " << result.failure << "\n";
    }
    if (!result.errors.empty()) {
        err << "import: " << args[1] << " not written\n";
    }
    return result.ok() ? kExitOk : kExitFailed;
}
