/*
 * Runs CsvReader over small tables held in strings and compares its records, line numbers and
 * error texts with the expected ones. readAll reads the header first, then calls next() until it
 * gives false, then looks at error(). It flattens all of this into a list of strings, so one table
 * of cases covers good and bad input alike.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/gtfs/csv_reader.h"

namespace {

// Every record of a table as "a|b|c", with the line it starts on, or the error.
std::vector<std::string> readAll(const std::string& text, std::vector<std::string> columns) {
    CsvReader reader(text, "t.txt");
    std::vector<std::string> out;
    if (!reader.readHeader()) {
        return {reader.error()};
    }
    while (reader.next()) {
        std::string row = std::to_string(reader.line()) + ":";
        for (size_t i = 0; i < columns.size(); ++i) {
            // Fields are looked up by column name, so they come out in the order of columns, not
            // of the file; a name the header lacks reads as empty.
            row += (i == 0 ? "" : "|") + std::string(reader.field(reader.column(columns[i])));
        }
        out.push_back(row);
    }
    // next() gives false both at the end and on an error, so only error() tells them apart;
    // records read before the error stay in the list.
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
        {"blank lines skipped", "id,name\n\n1,One\n\n\n2,Two\n", {"3:1|One", "6:2|Two"}},
        {"a missing column reads empty", "id\n7\n", {"2:7|"}},
        {"empty fields", "id,name\n,\n", {"2:|"}},
        {"too few fields",
         "id,name\n1,One\n2\n",
         {"2:1|One", "t.txt:3: 1 fields where the header has 2"}},
        {"too many fields", "id,name\n1,One,x\n", {"t.txt:2: 3 fields where the header has 2"}},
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readAll(c.text, {"id", "name"}), c.expected);
    }
}

}  // namespace
