#include "cli/places_command.h"

#include <QString>
#include <filesystem>
#include <ostream>

#include "cli/command_tools.h"
#include "cli/json_writer.h"
#include "places/place_match.h"
#include "places/place_table.h"

namespace korvane::cli {

using files::Result;
using places::kPlacesFile;
using places::matchPlaces;
using places::Place;
using places::PlaceTable;
using places::readPlaces;

namespace {

// The name as JSON may hold it: a file written by hand may hold bytes that are no UTF-8, which
// would make the line no JSON at all; each such sequence becomes U+FFFD.
std::string validUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
        .toUtf8()
        .toStdString();
}

}  // namespace

int runPlacesCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                     std::ostream& err) {
    const Command& command = *findCommand("places");
    if (args.empty() && !expectArguments(command, args, 1, err)) {
        return kExitBadUsage;
    }
    std::string text = args[0];
    for (size_t k = 1; k < args.size(); ++k) {
        text += ' ' + args[k];
    }
    // Beside the routes, as the window finds it beside the routes it opens.
    const std::filesystem::path file = session.routesFile.parent_path() / kPlacesFile;
    const Result<PlaceTable> table = readPlaces(file);
    if (!table) {
        err << "places: " << table.reason() << "\n";
        return kExitFailed;
    }
    // Every match: the list is for reading and for scripts, which cut it as they need.
    JsonWriter json;
    json.beginObject();
    json.key("places").beginArray();
    for (const Place* place : matchPlaces(*table, text)) {
        json.beginObject();
        json.key("name").string(validUtf8(place->name));
        json.key("x").integer(place->x);
        json.key("y").integer(place->y);
        json.key("kind").string(validUtf8(place->kind));
        json.endObject();
    }
    json.endArray();
    json.endObject();
    out << json.text() << "\n";
    return kExitOk;
}

const PlaceTools& placeTools() {
    static constexpr PlaceTools kPlaceTools = {runPlacesCommand};
    return kPlaceTools;
}

}  // namespace korvane::cli
