// korvane-cli batch in this process, its input lines from the fuzzer, on a small route database
// of its own: every input line gets exactly one line of output, and each is a JSON object.
#include <QByteArray>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cli/korvane_cli.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"
#include "routes/route_writer.h"

using namespace korvane::routes;

using korvane::cli::runCli;

namespace {

// Three routes across a 200 x 200 pixel town, one that may be ridden both ways and two with
// the same number, so that trips, repairs and zones all have something to find.
std::string townRoutes() {
    std::vector<RouteRecord> records(3);
    const int32_t points[3][4][2] = {
        {{10, 10}, {100, 10}, {100, 100}, {190, 100}},
        {{190, 100}, {100, 100}, {100, 10}, {10, 10}},
        {{20, 180}, {20, 20}, {180, 20}, {180, 180}},
    };
    const int32_t numbers[3] = {27, 27, 5};
    for (size_t r = 0; r < 3; ++r) {
        records[r].number = numbers[r];
        records[r].kind = r == 2 ? 1 : 0;
        records[r].pointCount = 4;
        for (size_t k = 0; k < 4; ++k) {
            records[r].x[k] = points[r][k][0];
            records[r].y[k] = points[r][k][1];
        }
    }
    return encodeRouteDatabase(records);
}

struct Files {
    ScratchFolder folder;
    std::string routes;
    std::string settings;
    Files() {
        routes = folder.file("Bus.tx2").string();
        settings = folder.file("korvane.ini").string();
        folder.write(routes, townRoutes());
        folder.write(settings, "[options]\nK1=900\nK2=400\nK3=30\nskor=9\n");
    }
};

const Files& files() {
    static const Files made;
    return made;
}

// The lines std::getline reads from the text: a last line without its line feed counts.
size_t inputLines(const std::string& text) {
    size_t lines = 0;
    for (const char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

}  // namespace

int fuzzCliBatch(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int code =
        runCli({"korvane-cli", "--routes", files().routes, "--settings", files().settings, "batch"},
               in, out, err);
    FUZZ_CHECK(code == 0 || code == 1, "batch ends with 0 or 1");
    const std::string output = out.str();
    FUZZ_CHECK(output.empty() || output.back() == '\n', "whole lines");
    size_t lines = 0;
    size_t pos = 0;
    while (pos < output.size()) {
        const size_t end = output.find('\n', pos);
        const QByteArray line = QByteArray::fromStdString(output.substr(pos, end - pos));
        QJsonParseError error{};
        const QJsonDocument json = QJsonDocument::fromJson(line, &error);
        FUZZ_CHECK(error.error == QJsonParseError::NoError && json.isObject(),
                   "each line is a JSON object");
        ++lines;
        pos = end + 1;
    }
    FUZZ_CHECK(lines == inputLines(input), "one output line for each input line");
    return 0;
}

KORVANE_FUZZ_ENTRY(fuzzCliBatch)
