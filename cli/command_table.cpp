/*
 * Holds the table of commands and answers questions about it: its rows in order, the row of a
 * name, and the tools a row needs for given arguments. A row pairs help texts with a function
 * pointer, so running a command is a lookup followed by a call through run. Some rows point to
 * small wrappers, which fetch the real function from the session's tool tables at the time of the
 * call; needsOf tells a caller beforehand which table must be set. A compile-time check ties batch
 * to the tools its lines may use.
 */
#include "cli/command_table.h"

#include <algorithm>
#include <cassert>

#include "cli/change_command.h"
#include "cli/check_command.h"
#include "cli/command_tools.h"
#include "cli/explain_command.h"
#include "cli/gtfs_command.h"
#include "cli/planning_commands.h"
#include "cli/route_text_commands.h"

namespace korvane::cli {

namespace {

// The commands of the tools run as the session's tools: this table names them without linking
// what they need.
int runWithPlaceTools(CliSession& session, std::span<const std::string> args, std::ostream& out,
                      std::ostream& err) {
    // placeTools is null in a program without these tools, so the pointer has to be set before run
    // is called on a row with Needs::unicode. The assert states that rule for debug builds; with
    // NDEBUG defined it is gone and the next line uses the pointer as it is.
    assert(session.placeTools != nullptr);
    return session.placeTools->places(session, args, out, err);
}

// The template argument picks a field of MapTools at compile time, and each instance is an
// ordinary function that fits the run field of a row. runWithMapTools<&MapTools::map>, for one,
// calls whatever function the session's table holds in map. Naming the field and not the function
// behind it is what keeps this code from having to link that function.
template <CommandFunction MapTools::*tool>
int runWithMapTools(CliSession& session, std::span<const std::string> args, std::ostream& out,
                    std::ostream& err) {
    // The rows with Needs::map come through here. check and import do not, as their rows name
    // their own functions, so this assert says nothing about mapTools for them.
    assert(session.mapTools != nullptr);
    // The brackets are needed: a call binds tighter than ->*, so without them the compiler would
    // try to call tool itself.
    return (session.mapTools->*tool)(session, args, out, err);
}

// The one place that knows every command: --help lists them in this order, the dispatch and
// batch look them up here.
constexpr Command kCommands[] = {
    {"table", "table",
     "Loads the route database and prints routeCount and records 0 to routeCount (the record\n"
     "right after the last route included, at most 800): number, kind, pointCount, x[30], y[30].",
     "korvane-cli --routes Bus.tx2 table", true, runTableCommand},
    {"settings", "settings",
     "Prints the settings in force after the defaults, the settings file and the options:\n"
     "K1, K2, K3, skor, and from section transfer of the file the change penalty, the change\n"
     "walk allowance and the least ride on each route of a change\n"
     "(\"transfer\":{\"penalty\":..,\"walk\":..,\"ride\":..}); a penalty or ride below 0 in the\n"
     "file is read as 0.",
     "korvane-cli --settings korvane.ini --skor 5 settings", true, runSettingsCommand},
    {"capture", "capture R QX QY MODE",
     "The capture point of route index R (0 to routeCount - 1) for the map point (QX, QY),\n"
     "MODE boarding or alighting: x, y, walk, sample, segment.",
     "korvane-cli capture 0 120 340 boarding", true, runCaptureCommand},
    {"trip", "trip SX SY DX DY",
     "The trip query from (SX, SY) to (DX, DY): the candidate table right after the search\n"
     "(\"search\"), after ranking and filtering with K1 and K2 (\"table\"), and the drawing and\n"
     "list calls the ranking made (\"calls\").",
     "korvane-cli trip 100 200 900 640", true, runTripCommand},
    {"zone", "zone X Y",
     "The zone query at (X, Y): every route whose boarding capture walks less than K3; the\n"
     "candidate table afterwards and the calls.",
     "korvane-cli --K3 12 zone 450 380", true, runZoneCommand},
    {"routes", "routes",
     "The route listing: every loaded route in table order; the candidate table afterwards and\n"
     "the calls.",
     "korvane-cli routes", true, runRoutesCommand},
    {"change", "change SX SY DX DY",
     "The trips with one change from (SX, SY) to (DX, DY), whether or not a direct trip\n"
     "exists: up to 10, best first, one for each pair of route numbers, as {\"trips\":[...]}.\n"
     "Each trip names both routes (index and number), the start, the boarding point, where it\n"
     "leaves the first route and boards the second, the alighting point and the destination,\n"
     "the three walks, the two rides, the change penalty and the score. A change rides each\n"
     "route at least the transfer ride and walks less than either route's own direct trip;\n"
     "records of fewer than 2 points take no part. A search that runs out of its time (half a\n"
     "second) is cut short: no trips and \"complete\":false. The candidate table stays as it\n"
     "was.",
     "korvane-cli change 386 628 1773 1448", true, runChangeCommand},
    {"explain", "explain R SX SY DX DY",
     "Why route R is offered for the trip from (SX, SY) to (DX, DY), or why not. R is a route\n"
     "number (every record with it, in table order) or #I, a record index. For each record:\n"
     "the boarding and alighting captures, the walks against the walking limit, the order on\n"
     "one segment, a reversed match (kind, the following record's number, the repair), the\n"
     "candidate (ride, score), score x 1000 against K1, the walks against K2, and the verdict:\n"
     "shown with its rank, or the first test that failed (walk-limit, order, reversed-kind,\n"
     "reversed-twin, K1, K2). The values are those of trip; the candidate table stays as it was.",
     "korvane-cli explain 24 386 628 955 796", true, runExplainCommand},
    {"places", "places TEXT",
     "The city's named places whose names hold TEXT, from places.csv in the folder of the\n"
     "route database, matched as the window's find field matches: anywhere in the name, case\n"
     "and accents aside (\"ё\" is \"е\", \"é\" is \"e\", \"й\" is \"и\"), blanks counted\n"
     "once. Every match, best first: names that start with TEXT, then names where it starts a\n"
     "word, then the rest, shorter names first within each, then in the file's order; a name\n"
     "at several points is several places. Prints {\"places\":[...]}, each place as\n"
     "{\"name\":..,\"x\":..,\"y\":..,\"kind\":..} (map pixels); a blank TEXT matches nothing.\n"
     "The words after places make TEXT, one blank between two, so a name need not be quoted.\n"
     "Without places.csv, or with one that cannot be read, the reason goes to standard error\n"
     "and the exit code is 1.",
     "korvane-cli places рынок", true, runWithPlaceTools, Needs::unicode},
    {"check", "check [--map FILE]",
     "Lints the route database without changing it: records with fewer than 2 points,\n"
     "repeated consecutive points, kinds other than 0 and 1, kind 1 records followed by one of\n"
     "the same number, numbers used by more than two records, the number that ended the table\n"
     "when it is above 400, a file cut short or with bytes the reader never reads, and with\n"
     "--map the map's own check and points outside the map. One JSON line per finding, then a\n"
     "summary line; exit code 0 when there is nothing to report, 1 otherwise.",
     "korvane-cli --routes Bus.tx2 check --map ff1.dat", false, runCheckCommand,
     Needs::mapWithOption},
    {"render", "render (trip SX SY DX DY|zone X Y|route R) --out FILE.png [--crop] [--scale N]",
     "Draws what the window shows after that query into a PNG file: the map (ff1.dat, or\n"
     "--map FILE) with the trips or routes in the program's pens and order, and circles around\n"
     "the query's points as on the printed page. A trip query that shows no direct trip goes\n"
     "on to the trips with one change, as the window does: each listed as its first route's\n"
     "number, an arrow and its second's, the best one drawn; records of fewer than 2 points\n"
     "take no part in a change. route R draws one route as a choice in the route list does:\n"
     "#I is record I, a number its first record. --crop keeps the drawing and 20 pixels\n"
     "around it; --scale N (1 to 8) makes every pixel N x N. FILE's folder must exist; FILE is\n"
     "replaced whole, and when it is a symbolic link the file it names is replaced (the link\n"
     "stays). Prints file, left, top, width, height, scale and the route list's lines (for\n"
     "route: record and number).",
     "korvane-cli render trip 386 628 955 796 --out trip.png --crop --scale 2", false,
     runWithMapTools<&MapTools::render>, Needs::map},
    {"map", "map FILE",
     "Loads a map image file (ff1.dat) as the program does and prints width, height,\n"
     "bitsPerPixel, compression, bfOffBits and paletteEntries; a file the program would refuse\n"
     "gives the reason on standard error and exit code 1.",
     "korvane-cli map ff1.dat", false, runWithMapTools<&MapTools::map>, Needs::map},
    {"batch", "batch",
     "Reads the commands table, settings, capture, trip, zone, routes, change, explain and\n"
     "places from standard input, one a line, words separated by blanks, and prints one JSON\n"
     "object per line. The candidate table carries over from line to line, as in the running\n"
     "program. A blank or bad line prints {\"error\":\"...\"} and the run goes on; the exit\n"
     "code is then 1.",
     "printf 'trip 100 200 900 640\\nzone 450 380\\n' | korvane-cli batch", false, runBatchCommand,
     Needs::unicode},
    {"export", "export",
     "Prints the loaded routes as editable text, one record a line: number, kind, then the\n"
     "points as x,y; a comment line on top names the columns. The record after the last route\n"
     "is no route and is left out. \"export --routes FILE\" reads FILE, as the option would.",
     "korvane-cli --routes Bus.tx2 export > routes.txt", false, runExportCommand},
    {"import", "import TEXT OUT [--map FILE]",
     "Reads route text as export writes it and writes the route database OUT. Every line is\n"
     "checked: number 1 to 400, kind 0 to 65535, at most 30 points, coordinates 0 to 65535, at\n"
     "most 800 routes, and with --map every point inside that map (loaded as the program\n"
     "does). On any fault each is listed as TEXT:LINE: on standard error, the exit code is 1\n"
     "and OUT is left as it was; otherwise OUT is replaced whole and nothing is printed.",
     "korvane-cli import routes.txt Bus.tx2 --map ff1.dat", false, runImportCommand,
     Needs::mapWithOption},
    {"gtfs", kGtfsSynopsis, kGtfsSummary, "korvane-cli gtfs GTFS_Accra.zip accra", false,
     runWithMapTools<&MapTools::gtfs>, Needs::map},
};

// A line of batch runs in the process that reads the batch, which has the place tools and no
// more (batch needs Needs::unicode): no line may need the map tools.
static_assert(std::none_of(std::begin(kCommands), std::end(kCommands), [](const Command& command) {
    // The condition describes a bad row. places passes with inBatch and Needs::unicode; render
    // would stop the build if its inBatch became true, since it has Needs::map.
    // Needs::mapWithOption is barred as well, because a line with --map would need the map tools.
    // The last part pins the batch row to Needs::unicode, so that its places lines find the place
    // tools. Rows that leave needs out, such as table and trip, get Needs::nothing from the
    // default in Command.
    return (command.inBatch && command.needs != Needs::nothing &&
            command.needs != Needs::unicode) ||
           (command.name == "batch" && command.needs != Needs::unicode);
}));

}  // namespace

// The span points into an array with static storage, so it and pointers to its rows stay valid and
// can be kept for the whole run.
std::span<const Command> commandTable() {
    return kCommands;
}

// Settles the one need that depends on the arguments, so that a caller has just nothing, unicode
// and map to handle. check without words gives Needs::nothing, and check --map ff1.dat gives
// Needs::map. Ask before calling run, as the answer decides which tool table the session has to
// hold.
Needs needsOf(const Command& command, std::span<const std::string> args) {
    if (command.needs == Needs::mapWithOption) {
        // The exact word --map counts at any position; whether a file name follows is not looked
        // at here. Another option that needs the map tools would have to be searched for here too.
        return std::find(args.begin(), args.end(), "--map") != args.end() ? Needs::map
                                                                          : Needs::nothing;
    }
    return command.needs;
}

// Compares the whole name, case included, and returns null for an unknown one, so a name from the
// user has to be checked before use. runExplainCommand looks up its own name and dereferences the
// answer at once, which holds only as long as a row is called explain.
const Command* findCommand(std::string_view name) {
    // The loop goes by reference because the address of the row is returned; a copy would be gone
    // when the function ends. Of two rows with equal names the first would win.
    for (const Command& command : kCommands) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

}  // namespace korvane::cli
