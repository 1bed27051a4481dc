// The files the demo city generator writes: the same bytes on every run, maps in exactly the
// bitmap layout the map reader relies on, a route database that loads and fits the map, the
// names on the map in places.csv and the town's name in city.ini.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QImage>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/atomic_file.h"
#include "routes/route_table.h"
#include "settings/profile_file.h"
#include "tests/support/temp_folder.h"
#include "tools/democity/city_model.h"
#include "tools/democity/demo_generator.h"
#include "tools/democity/map_palette.h"

using namespace korvane::democity;
using namespace korvane::files;
using namespace korvane::mapdraw;
using namespace korvane::routes;
using namespace korvane::settings;

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path kDemoDir = KORVANE_DEMO_DIR;
const fs::path kSmallMap = KORVANE_SMALL_MAP;

// Runs the generator with these arguments; its exit code, or -1 when it did not run.
int runGenerator(const std::vector<std::string>& args) {
    std::vector<std::string> all = {KORVANE_DEMOCITY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

std::string contents(const fs::path& file) {
    return readWholeFile(file).value_or("<missing>");
}

uint32_t u16(const std::string& b, size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}
uint32_t u32(const std::string& b, size_t at) {
    return u16(b, at) | (u16(b, at + 2) << 16);
}

TEST(DemoCityFiles, SameBytesOnEveryRun) {
    TempFolder dir;
    for (const char* run : {"first", "second"}) {
        const fs::path out = dir.path() / run;
        ASSERT_EQ(runGenerator({"--fonts", KORVANE_MAP_FONT_DIR, "--small4",
                                (out / "small4.dat").string(), out.string()}),
                  0);
    }
    for (const char* file : {"ff1.dat", "Bus.tx2", "places.csv", "city.ini", "small4.dat"}) {
        SCOPED_TRACE(file);
        const std::string first = contents(dir.path() / "first" / file);
        ASSERT_NE(first, "<missing>");
        EXPECT_TRUE(first == contents(dir.path() / "second" / file));
        // The files of the build (the ones the program is started on) are those same bytes.
        const fs::path built = std::string_view(file) == "small4.dat" ? kSmallMap : kDemoDir / file;
        EXPECT_TRUE(first == contents(built));
    }
}

TEST(DemoCityFiles, GeneratorRefusesBadArguments) {
    EXPECT_EQ(runGenerator({}), 1);
    EXPECT_EQ(runGenerator({"--colours", "8"}), 1);
    EXPECT_EQ(runGenerator({"--fonts"}), 1);
    TempFolder dir;
    EXPECT_EQ(runGenerator({"--fonts", (dir.path() / "none").string(), dir.path().string()}), 1);
    EXPECT_FALSE(fs::exists(dir.path() / "ff1.dat"));
}

// Every header field of both maps, and every pixel as an independent decoder (Qt's) reads it.
TEST(DemoCityFiles, MapLayout) {
    struct Case {
        const char* name;
        fs::path file;
        int width;
        int height;
        int bits;
        uint32_t offBits;
        uint32_t colours;
    };
    const Case cases[] = {
        {"ff1.dat", kDemoDir / "ff1.dat", 2400, 1800, 8, 1078, 256},
        {"small4.dat", kSmallMap, kSmallMapWidth, kSmallMapHeight, 4, 118, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string b = contents(c.file);
        const uint32_t rowBytes = (static_cast<uint32_t>(c.width) * c.bits + 31) / 32 * 4;
        ASSERT_EQ(b.size(), c.offBits + rowBytes * c.height);
        EXPECT_EQ(b.substr(0, 2), "BM");                        // bfType
        EXPECT_EQ(u32(b, 2), b.size());                         // bfSize
        EXPECT_EQ(u32(b, 6), 0u);                               // bfReserved1, bfReserved2
        EXPECT_EQ(u32(b, 10), c.offBits);                       // bfOffBits
        EXPECT_EQ(u32(b, 14), 40u);                             // biSize
        EXPECT_EQ(static_cast<int32_t>(u32(b, 18)), c.width);   // biWidth
        EXPECT_EQ(static_cast<int32_t>(u32(b, 22)), c.height);  // biHeight: positive, bottom-up
        EXPECT_EQ(u16(b, 26), 1u);                              // biPlanes
        EXPECT_EQ(u16(b, 28), static_cast<uint32_t>(c.bits));   // biBitCount
        EXPECT_EQ(u32(b, 30), 0u);                              // biCompression: BI_RGB
        EXPECT_EQ(u32(b, 34), rowBytes * c.height);             // biSizeImage
        EXPECT_EQ(u32(b, 46), c.colours);                       // biClrUsed
        EXPECT_EQ(54 + 4 * c.colours, c.offBits);               // the colour table fills the gap

        QImage image;
        ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(b.data()),
                                       static_cast<int>(b.size()), "BMP"));
        ASSERT_EQ(image.width(), c.width);
        ASSERT_EQ(image.height(), c.height);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            const size_t row = c.offBits + static_cast<size_t>(c.height - 1 - y) * rowBytes;
            for (int x = 0; x < c.width; ++x) {
                const auto byte = static_cast<unsigned char>(b[row + (c.bits == 8 ? x : x / 2)]);
                const int index = c.bits == 8 ? byte : (x % 2 == 0 ? byte >> 4 : byte & 15);
                const size_t entry = 54 + 4 * static_cast<size_t>(index);
                const QRgb expected = qRgb(static_cast<unsigned char>(b[entry + 2]),
                                           static_cast<unsigned char>(b[entry + 1]),
                                           static_cast<unsigned char>(b[entry]));
                wrong += image.pixel(x, y) == expected ? 0 : 1;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

std::unique_ptr<RouteTable> loadDemoRoutes() {
    auto table = std::make_unique<RouteTable>();
    loadRouteTable(*table, kDemoDir / "Bus.tx2");
    return table;
}

TEST(DemoCityFiles, RouteDatabaseFitsTheMap) {
    const std::string bytes = contents(kDemoDir / "Bus.tx2");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string(2, '\0'));  // the zero word
    const auto table = loadDemoRoutes();
    EXPECT_EQ(table->routeCount, 110);
    EXPECT_EQ(table->records[table->routeCount].number, 0);
    std::set<int> numbers;
    for (int r = 0; r < table->routeCount; ++r) {
        const RouteRecord& record = table->records[r];
        SCOPED_TRACE("record " + std::to_string(r) + ", route " + std::to_string(record.number));
        numbers.insert(record.number);
        EXPECT_GE(record.number, 1);
        EXPECT_LE(record.number, 400);
        EXPECT_GE(record.pointCount, 2);
        EXPECT_LE(record.pointCount, 30);
        for (int k = 0; k < record.pointCount; ++k) {
            // Inside the printed frame, which is inside the map.
            EXPECT_GT(record.x[k], 22);
            EXPECT_GT(record.y[k], 22);
            EXPECT_LT(record.x[k], 2400 - 22);
            EXPECT_LT(record.y[k], 1800 - 22);
        }
    }
    EXPECT_EQ(numbers.size(), 60u);
}

// Where a route turns, the map shows a street: the pixel under every route point reads as the fill
// of a street (white, the yellow of a main road, or the green strip of the boulevard), that is
// its nearest base colour is one of those; an antialiased edge between two fills counts too.
TEST(DemoCityFiles, RoutePointsLieOnStreets) {
    const std::string b = contents(kDemoDir / "ff1.dat");
    ASSERT_EQ(b.size(), 1078u + 2400u * 1800u);
    const std::array<Rgb, 256> palette = fullPalette();
    const std::array<Rgb, 16> base = basePalette();
    PaletteMapper nearestBase(base);
    const auto table = loadDemoRoutes();
    for (int r = 0; r < table->routeCount; ++r) {
        const RouteRecord& record = table->records[r];
        for (int k = 0; k < record.pointCount; ++k) {
            const size_t at = 1078 + static_cast<size_t>(1799 - record.y[k]) * 2400 + record.x[k];
            const Rgb colour = palette[static_cast<unsigned char>(b[at])];
            const Rgb reads = base[nearestBase.nearest(colour)];
            const bool street = reads == mapcolour::kPaper || reads == mapcolour::kAvenue ||
                                reads == mapcolour::kPark;
            EXPECT_TRUE(street) << "route " << record.number << " point " << record.x[k] << ","
                                << record.y[k] << " colour " << int(colour.r) << ","
                                << int(colour.g) << "," << int(colour.b);
        }
    }
}

// The records of a CSV text read by RFC 4180: fields separated by commas, a field in double
// quotes may hold commas, line breaks and doubled quotes; lines end in LF or CR LF. Nothing when
// the text breaks those rules. Written here, small and strict, because Qt and the standard
// library read no CSV, and this test wants any stray quote or unclosed field reported.
std::optional<std::vector<std::vector<std::string>>> readCsv(std::string_view text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"' && field.empty()) {
            for (++i;; ++i) {
                if (i == text.size()) {
                    return std::nullopt;  // an unclosed quote
                }
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i];
            }
            if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                return std::nullopt;  // text after the closing quote
            }
            continue;
        }
        const char c = text[i++];
        if (c == ',') {
            record.push_back(std::move(field));
            field.clear();
        } else if (c == '\n' || (c == '\r' && i < text.size() && text[i] == '\n')) {
            i += c == '\r' ? 1 : 0;
            record.push_back(std::move(field));
            field.clear();
            records.push_back(std::move(record));
            record.clear();
        } else if (c == '"' || c == '\r') {
            return std::nullopt;  // a quote inside an unquoted field, or a bare CR
        } else {
            field += c;
        }
    }
    if (!field.empty() || !record.empty()) {
        return std::nullopt;  // the last line has no line ending
    }
    return records;
}

std::optional<int> wholeNumber(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

bool validUtf8(const std::string& text) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded =
        decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return !decoder.hasError() && !decoded.isEmpty();
}

Rgb labelInk(LabelStyle style) {
    switch (style) {
        case LabelStyle::District:
            return mapcolour::kCasing;
        case LabelStyle::Park:
            return mapcolour::kParkInk;
        case LabelStyle::Water:
            return mapcolour::kWaterInk;
        case LabelStyle::Place:
            return mapcolour::kInk;
    }
    return mapcolour::kInk;
}

// Each row of places.csv names what the map prints there: a street (lanes are drawn without
// their names, so never a lane's), a district, a park, the river or a landmark, each in its own
// ink. That ink is looked for round the row's point in ff1.dat, so that rows whose points are off
// the printed text (shifted, or given another name's point) show.
TEST(DemoCityFiles, PlacesAreTheNamesTheMapPrints) {
    using namespace mapcolour;
    const City city = buildDemoCity(kDemoMapWidth, kDemoMapHeight);
    std::map<std::string, Rgb> inkOf;
    for (const Street& street : city.streets) {
        if (street.kind != StreetKind::Lane) {
            inkOf[street.name] = kInk;
        }
    }
    std::map<std::string, int> labelled;  // every label of the model is drawn: its count
    for (const PlaceLabel& label : city.labels) {
        inkOf[label.text] = labelInk(label.style);
        ++labelled[label.text];
    }

    const auto records = readCsv(contents(kDemoDir / "places.csv"));
    ASSERT_TRUE(records.has_value());
    ASSERT_GE(records->size(), 2u);
    EXPECT_EQ(records->front(), (std::vector<std::string>{"name", "x", "y", "kind"}));

    const std::string map = contents(kDemoDir / "ff1.dat");
    ASSERT_EQ(map.size(), 1078u + 2400u * 1800u);
    const std::array<Rgb, 256> palette = fullPalette();
    const std::array<Rgb, 16> base = basePalette();
    PaletteMapper nearestBase(base);
    auto inkNear = [&](int x, int y, Rgb ink) {
        for (int dy = -7; dy <= 7; ++dy) {
            for (int dx = -7; dx <= 7; ++dx) {
                const size_t at = 1078 + static_cast<size_t>(1799 - (y + dy)) * 2400 + (x + dx);
                if (base[nearestBase.nearest(palette[static_cast<unsigned char>(map[at])])] ==
                    ink) {
                    return true;
                }
            }
        }
        return false;
    };

    std::map<std::string, int> rowsOf;
    for (size_t r = 1; r < records->size(); ++r) {
        const std::vector<std::string>& row = (*records)[r];
        SCOPED_TRACE("row " + std::to_string(r));
        ASSERT_EQ(row.size(), 4u);
        const std::string& name = row[0];
        EXPECT_TRUE(validUtf8(name)) << name;
        EXPECT_EQ(row[3], "label");
        ASSERT_EQ(inkOf.count(name), 1u) << name << " is no name the map prints";
        ++rowsOf[name];
        const std::optional<int> x = wholeNumber(row[1]);
        const std::optional<int> y = wholeNumber(row[2]);
        ASSERT_TRUE(x && y) << row[1] << "," << row[2];
        // Inside the printed frame, and not under the title box or the legend, which are drawn
        // over the town and would hide the name.
        const Point p{static_cast<double>(*x), static_cast<double>(*y)};
        const double m = city.frameMargin;
        EXPECT_TRUE(p.x > m && p.y > m && p.x < city.width - m && p.y < city.height - m)
            << name << " at " << *x << "," << *y;
        EXPECT_FALSE(city.cartouche.contains(p) || city.legend.contains(p))
            << name << " at " << *x << "," << *y;
        if (p.x > 7 && p.y > 7 && p.x < city.width - 8 && p.y < city.height - 8) {  // on the map
            EXPECT_TRUE(inkNear(*x, *y, inkOf[name])) << name << " at " << *x << "," << *y;
        }
    }
    for (const auto& [text, count] : labelled) {
        EXPECT_GE(rowsOf[text], count) << text;
    }
}

// The town's name in [city], and no [view]: the demo city opens at the map's top-left corner, as
// a city folder without city.ini does.
TEST(DemoCityFiles, CityIniNamesTheTownAndLeavesTheView) {
    const std::optional<std::string> text = readProfileFile(kDemoDir / "city.ini");
    ASSERT_TRUE(text.has_value());
    const City city = buildDemoCity(kDemoMapWidth, kDemoMapHeight);
    ASSERT_FALSE(city.name.empty());
    EXPECT_EQ(findProfileString(*text, "city", "name"), city.name);
    EXPECT_TRUE(validUtf8(city.name));
    std::vector<std::string> sections;
    size_t start = 0;
    while (start < text->size()) {
        const size_t end = std::min(text->find('\n', start), text->size());
        std::string_view line = std::string_view(*text).substr(start, end - start);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        if (line.starts_with('[')) {
            sections.emplace_back(line.substr(0, line.find(']') + 1));
        }
        start = end + 1;
    }
    EXPECT_EQ(sections, std::vector<std::string>{"[city]"});
}

}  // namespace
