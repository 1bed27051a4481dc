#include "routes/route_table.h"

#include <istream>

#include "files/regular_file.h"

namespace korvane::routes {

using files::RegularFileBuffer;

namespace {

// Reads the file a word at a time. At the end of the file every read gives 0xFFFF and the reader
// stays at the end; a lone byte left over makes no word and counts as the end as well.
class WordReader {
public:
    explicit WordReader(std::istream& in) : m_in(in) {}

    int32_t read() {
        if (m_atEnd) {
            return 0xFFFF;
        }
        char bytes[2];
        if (!m_in.read(bytes, 2)) {
            m_atEnd = true;
            return 0xFFFF;
        }
        return static_cast<unsigned char>(bytes[0]) | (static_cast<unsigned char>(bytes[1]) << 8);
    }

    bool atEnd() const { return m_atEnd; }

private:
    std::istream& m_in;
    bool m_atEnd = false;
};

}  // namespace

int32_t loadRouteTable(RouteTable& table, std::istream& in) {
    table = RouteTable{};
    WordReader reader(in);
    int32_t count = 0;
    while (true) {
        RouteRecord& record = table.records[count];
        const int32_t number = reader.read();
        if (number == 0) {
            break;
        }
        record.number = number;
        if (number > kMaxRouteNumber) {
            break;
        }
        record.kind = reader.read();
        const int32_t pointCount = reader.read();
        record.pointCount = pointCount > kMaxRoutePoints ? kMaxRoutePoints : pointCount;
        for (int32_t i = 0; i < pointCount; ++i) {
            const int32_t px = reader.read();
            const int32_t py = reader.read();
            if (i < kMaxRoutePoints) {
                record.x[i] = px;
                record.y[i] = py;
            }
        }
        if (reader.atEnd()) {
            break;
        }
        ++count;
        if (count == kMaxRoutes) {
            break;
        }
    }
    table.routeCount = count;
    return count;
}

int32_t loadRouteTable(RouteTable& table, const std::filesystem::path& file) {
    // Anything but a regular file (a folder, a FIFO, a device) is a database that cannot be
    // opened: a FIFO would block the start, a device never end. The reader itself stops after
    // 800 records, so no cap on the bytes is needed.
    RegularFileBuffer buffer(file);
    if (!buffer.isOpen()) {
        table = RouteTable{};
        table.routeCount = 1;
        return 1;
    }
    std::istream in(&buffer);
    return loadRouteTable(table, in);
}

}  // namespace korvane::routes
