#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/result.h"

namespace korvane::gtfs {

// One table of a GTFS feed, read by the feed's CSV rules (RFC 4180): fields separated by commas,
// a field in double quotes may hold commas, line breaks and doubled quotes; lines end in LF or
// CR LF; a UTF-8 byte-order mark before the header is dropped; columns are found by their header
// name, in any order, and columns nobody asks for are ignored. Blank lines are skipped.
//
// The reader pulls the table from its source a chunk at a time and keeps only the current
// record: its fields' bytes in one buffer, where each field ends in another, so that a table
// never has to be whole in memory and a record costs no allocation per field. Header and records
// have a size limit far above any real GTFS table, so that a hostile file (a line of millions of
// commas, a line that never ends) is refused after a bounded read instead of filling memory.
//
// Written by hand: Qt and the standard library have no CSV reader, and the reader must know the
// line on which each record starts to name it in a message.
class CsvReader {
public:
    // Puts up to size bytes of the table into buffer and returns how many, 0 at its end; or
    // fails with the whole message, which names the file.
    using Source = std::function<files::Result<size_t>(char* buffer, size_t size)>;

    static constexpr size_t kChunkBytes = size_t{1} << 20;       // read from a source at a time
    static constexpr size_t kMaxHeaderBytes = size_t{64} << 10;  // the header line
    static constexpr size_t kMaxColumns = 1000;                  // columns in the header
    static constexpr size_t kMaxRecordBytes = size_t{1} << 20;  // one record, line breaks in it too

    // Reads the table from source. fileName only names the file in messages.
    CsvReader(Source source, std::string fileName);
    // Reads the table from text, which must outlive the reader.
    CsvReader(std::string_view text, std::string fileName);

    // Reads the header line; false (with error()) when the text has none or it is malformed.
    bool readHeader();

    // The index of a column by its name (blanks around header names do not count), or -1.
    int column(std::string_view name) const;

    // Reads the next record; false at the end of the text or on an error (then error() is set).
    // A record must have as many fields as the header.
    bool next();

    // The field of the current record in column index, blanks around it removed; empty for -1.
    // Valid until the next call of next().
    std::string_view field(int index) const;
    // How many fields the header or the record just read has (a record that next() accepts has
    // as many as the header).
    size_t fieldCount() const { return m_fields.size(); }

    uint64_t line() const { return m_recordLine; }  // the line the current record starts on, from 1
    const std::string& error() const { return m_error; }
    const std::string& fileName() const { return m_fileName; }

    // "stops.txt:12: " + message, naming the current record.
    std::string at(std::string_view message) const;

private:
    // Makes at least atLeast bytes of the table available from m_data[m_pos] where the table
    // still has them; false when none is left (at the end, or the source failed: m_error set).
    bool fill(size_t atLeast = 1);
    // Reads one record into m_fields: at most maxBytes bytes and maxFields fields; more fields
    // are an error in the header and only counted in a record (into fields, which counts them
    // all). False at the end of the table or on an error.
    bool readRecord(size_t maxFields, size_t maxBytes, bool header, uint64_t& fields);
    // The common record, taken without copying: no quotes, within the chunk at hand and the
    // limits; its fields are views of the chunk. False, with nothing read, for any other.
    bool readPlainRecord(size_t maxFields, size_t maxBytes, uint64_t& fields);
    // Any record, copied field by field into m_record with its quotes undone.
    bool readAnyRecord(size_t maxFields, size_t maxBytes, bool header, uint64_t& fields);
    uint64_t position() const { return m_chunkStart + m_pos; }  // in the table, from 0

    Source m_source;
    std::string m_fileName;
    // What the source gave last. Left unset when made: the source writes what is read, and a
    // small table then costs the pages it fills, not a clearing of the whole chunk.
    std::unique_ptr<char[]> m_chunk;
    const char* m_data = nullptr;  // the bytes at hand: m_chunk's, or the whole text
    size_t m_size = 0;
    size_t m_pos = 0;
    uint64_t m_chunkStart = 0;  // where m_data[0] is in the table
    bool m_started = false;     // the byte-order mark has been looked for
    uint64_t m_line = 1;        // the line m_pos is on
    uint64_t m_recordLine = 0;
    std::vector<std::string> m_header;
    std::vector<std::string_view> m_fields;  // the current record's, in the chunk or m_record
    std::string m_record;                    // a record's fields, quotes undone, one after another
    std::vector<size_t> m_ends;              // where each field of m_record ends
    std::string m_error;
};

// A field as a CSV writer puts it (RFC 4180): in double quotes with its quotes doubled when it
// holds a comma, a quote or a line break, else as it is. Beside the reader because neither Qt nor
// the standard library writes CSV either.
std::string csvField(std::string_view text);

}  // namespace korvane::gtfs
