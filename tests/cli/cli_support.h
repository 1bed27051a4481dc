/*
 * Gives the command-line tests a way to run the program's entry function on plain strings and to
 * write small route files for it. A test writes its files through a TempConfig, passes the path in
 * the arguments and compares the returned code and texts.
 */
#pragma once
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "cli/korvane_cli.h"
#include "routes/route_writer.h"
#include "tests/planning/route_fixtures.h"
#include "tests/settings/temp_config.h"

// What one run of the command line gave.
struct CliRun {
    // Stays -1 until a run has set it.
    int code = -1;
    std::string out;
    std::string err;
};

// runCli in this process, standard input given as text.
inline CliRun runInProcess(std::vector<std::string> args, const std::string& input = "") {
    // runCli expects the program's name first, as in argv, so callers pass only what follows it.
    args.insert(args.begin(), "korvane-cli");
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    CliRun run;
    run.code = korvane::cli::runCli(args, in, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// A route database file in the temporary configuration folder.
inline std::string writeRoutes(const TempConfig& config, const std::string& name,
                               std::initializer_list<RouteShape> shapes) {
    std::vector<korvane::routes::RouteRecord> records;
    for (const RouteShape& shape : shapes) {
        // Records keep the order of the shapes, so a shape's position is its routeIndex in the
        // output.
        records.push_back(makeRecord(shape));
    }
    const std::filesystem::path file = config.file(name);
    config.write(file, korvane::routes::encodeRouteDatabase(records));
    return file.string();
}

inline int lineCount(const std::string& text) {
    int lines = 0;
    for (const char ch : text) {
        // Counts line ends, so text after the last one is not counted and an empty text has 0
        // lines.
        lines += ch == '\n' ? 1 : 0;
    }
    return lines;
}
