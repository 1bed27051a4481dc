#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "import/csv_reader.h"

using namespace korvane::files;
using namespace korvane::gtfs;

namespace {

// A source that hands out the text a few bytes at a time, so that every boundary a table's
// chunks may have falls somewhere inside a quote, a doubled quote, a CR LF or the byte-order mark.
CsvReader::Source piecesOf(std::string text, size_t piece) {
    return [text = std::move(text), piece, at = size_t{0}](char* buffer,
                                                           size_t size) mutable -> Result<size_t> {
        // Once at reaches the end the smallest of the three is 0, which tells the reader that the
        // text is over. A text of 10 bytes in pieces of 7 comes as 7, 3, 0.
        const size_t n = std::min({piece, size, text.size() - at});
        std::memcpy(buffer, text.data() + at, n);
        at += n;
        return n;
    };
}

// Every record of a table as "a|b|c", with the line it starts on, or the error.
std::vector<std::string> readAll(CsvReader& reader, const std::vector<std::string>& columns) {
    std::vector<std::string> out;
    if (!reader.readHeader()) {
        return {reader.error()};
    }
    while (reader.next()) {
        std::string row = std::to_string(reader.line()) + ":";
        for (size_t i = 0; i < columns.size(); ++i) {
            row += (i == 0 ? "" : "|") + std::string(reader.field(reader.column(columns[i])));
        }
        out.push_back(row);
    }
    // next() returns false both at the end and on an error; rows read before the error stay in
    // front of its message.
    if (!reader.error().empty()) {
        out.push_back(reader.error());
    }
    return out;
}

TEST(CsvReader, ReadsTheFeedsCsvRules) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> expected;  // columns id and name
    };
    const Case cases[] = {
        {"plain", "id,name\n1,One\n2,Two\n", {"2:1|One", "3:2|Two"}},
        {"columns in any order, extra ones ignored", "colour,name,id\nred,One,1\n", {"2:1|One"}},
        {"byte-order mark and CR LF",
         "\xEF\xBB\xBFid,name\r\n1,One\r\n2,Two",
         {"2:1|One", "3:2|Two"}},
        {"quotes, commas, doubled quotes",
         "id,name\n1,\"One, \"\"the first\"\"\"\n",
         {"2:1|One, \"the first\""}},
        {"a line break inside quotes counts lines",
         "id,name\n1,\"One\nand a half\"\n2,Two\n",
         {"2:1|One\nand a half", "4:2|Two"}},
        {"blanks around fields and header names", " id , name \n 1 , One \n", {"2:1|One"}},
        {"blanks around quotes", "id,name\n1,  \"One\"  \n", {"2:1|One"}},
        {"blank lines skipped", "id,name\n\n1,One\n\n\n2,Two\n", {"3:1|One", "6:2|Two"}},
        {"a missing column reads empty", "id\n7\n", {"2:7|"}},
        {"empty fields", "id,name\n,\n", {"2:|"}},
        {"an empty quoted field last", "id,name\n1,\"\"", {"2:1|"}},
        {"too few fields",
         "id,name\n1,One\n2\n",
         {"2:1|One", "t.txt:3: 1 fields where the header has 2"}},
        {"too many fields", "id,name\n1,One,x\n", {"t.txt:2: 3 fields where the header has 2"}},
        {"too many fields, one quoted with commas",
         "id,name\n1,One,\"x,y\",z\n",
         {"t.txt:2: 4 fields where the header has 2"}},
        {"an unclosed quote",
         "id,name\n1,\"One\n2,Two\n",
         {"t.txt:2: a quoted field is not closed before the end of the file"}},
        {"text after a closing quote",
         "id,name\n1,\"One\"x\n",
         {"t.txt:2: text after the closing quote of a field"}},
        {"a stray quote",
         "id,name\n1,O\"ne\n",
         {"t.txt:2: a quote inside a field that does not start with one"}},
        {"no header", "", {"t.txt:1: no header line"}},
        {"only a byte-order mark", "\xEF\xBB\xBF", {"t.txt:1: no header line"}},
        {"a byte-order mark's first byte is no mark", "\xEF,id,name\n\xEF,1,One\n", {"2:1|One"}},
        // No GTFS table comes near these sizes: a hostile file is refused after a bounded read.
        {"a header of 1001 columns",
         std::string(1000, ',') + "\n",
         {"t.txt:1: a header of more than 1000 columns"}},
        {"a header line longer than 64 KiB",
         "id,name," + std::string(64 * 1024, 'x') + "\n1,One,x\n",
         {"t.txt:1: a header line longer than 64 KiB"}},
        {"a record longer than 1 MiB",
         "id,name\n1,\"" + std::string(1 << 20, 'x') + "\"\n",
         {"t.txt:2: a record longer than 1 MiB"}},
        {"a record longer than 1 MiB, of blank lines in quotes",
         "id,name\n1,\"" + std::string(1 << 20, '\n') + "\"\n",
         {"t.txt:2: a record longer than 1 MiB"}},
        {"a record of commas",
         "id,name\n1,One" + std::string(1 << 20, ',') + "\n",
         {"t.txt:2: at least 1048574 fields where the header has 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsvReader whole(c.text, "t.txt");
        EXPECT_EQ(readAll(whole, {"id", "name"}), c.expected);
        for (const size_t piece : {size_t{1}, size_t{2}, size_t{7}, CsvReader::kChunkBytes}) {
            // The header of 1001 columns is only 1001 bytes long and still goes through each size;
            // the texts of 64 KiB and more are read in pieces of 7 and of kChunkBytes.
            if (piece < 7 && c.text.size() > 4096) {
                continue;  // the large cases need no byte by byte reading
            }
            SCOPED_TRACE(piece);
            CsvReader pieces(piecesOf(c.text, piece), "t.txt");
            EXPECT_EQ(readAll(pieces, {"id", "name"}), c.expected);
        }
    }
}

// The source stops in the middle of the record "2,Tw": that half record must not come out as a
// row, and the source's message arrives as it is, with no table name and line put before it.
TEST(CsvReader, ASourceThatFailsStopsTheReadingWithItsMessage) {
    int calls = 0;
    CsvReader reader(
        [&calls](char* buffer, size_t) -> Result<size_t> {
            ++calls;
            if (calls == 1) {
                constexpr std::string_view kText = "id,name\n1,One\n2,Tw";
                std::memcpy(buffer, kText.data(), kText.size());
                return kText.size();
            }
            return failure("feed.zip: t.txt in the archive: damaged archive (CRC error)");
        },
        "t.txt");
    EXPECT_EQ(readAll(reader, {"id", "name"}),
              (std::vector<std::string>{
                  "2:1|One", "feed.zip: t.txt in the archive: damaged archive (CRC error)"}));
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(calls, 2);  // a failed source is not asked again
}

// Line numbers past what an int holds: records of line breaks in quotes, 2^31 of them, and a
// record after them.
TEST(CsvReader, CountsLinesPastTwoBillion) {
    // Eight bytes below the record limit leave room for the two quotes and the line end, so a
    // record comes close to the limit without passing it and few of them are needed.
    constexpr size_t kRecordBreaks = CsvReader::kMaxRecordBytes - 8;
    // Rounds up, so that the breaks of all records together are at least 2^31.
    constexpr uint64_t kRecords = ((uint64_t{1} << 31) + kRecordBreaks - 1) / kRecordBreaks;
    std::string record = "\"" + std::string(kRecordBreaks, '\n') + "\"\n";
    uint64_t records = 0;
    size_t at = 0;  // in record
    int part = 0;   // the header, the records, the last record, the end
    CsvReader reader(
        [&](char* buffer, size_t size) -> Result<size_t> {
            if (part == 0) {
                ++part;
                std::memcpy(buffer, "id\n", 3);
                return size_t{3};
            }
            if (part == 1) {
                // A record may be larger than the buffer: at remembers how far it got, and the
                // next record starts only once this one is out in full.
                const size_t n = std::min(size, record.size() - at);
                std::memcpy(buffer, record.data() + at, n);
                at += n;
                if (at == record.size()) {
                    at = 0;
                    part += ++records == kRecords ? 1 : 0;
                }
                return n;
            }
            if (part == 2) {
                ++part;
                std::memcpy(buffer, "7\n,\n", 4);
                return size_t{4};
            }
            return size_t{0};
        },
        "t.txt");
    ASSERT_TRUE(reader.readHeader());
    uint64_t read = 0;
    // The loop also ends on an error or an early end, which the two assertions after it tell apart
    // from meeting the record "7".
    while (reader.next() && reader.field(0) != "7") {
        ++read;
    }
    ASSERT_EQ(reader.error(), "");
    ASSERT_EQ(read, kRecords);
    const uint64_t line = 2 + kRecords * (kRecordBreaks + 1);
    EXPECT_GT(line, uint64_t{1} << 31);
    EXPECT_EQ(reader.line(), line);
    // The record after "7" is a lone comma, two empty fields under a header of one, so an error
    // message has to carry a line number past 2^31 as well.
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.error(),
              "t.txt:" + std::to_string(line + 1) + ": 2 fields where the header has 1");
}

}  // namespace
