#pragma once
#include <string>
#include <string_view>
#include <vector>

// One table of a GTFS feed, read by the feed's CSV rules (RFC 4180): fields separated by commas,
// a field in double quotes may hold commas, line breaks and doubled quotes; lines end in LF or
// CR LF; a UTF-8 byte-order mark before the header is dropped; columns are found by their header
// name, in any order, and columns nobody asks for are ignored. Blank lines are skipped.
//
// Written by hand: Qt and the standard library have no CSV reader, and the reader must know the
// line on which each record starts to name it in a message.
class CsvReader {
public:
    // text must outlive the reader. fileName only names the file in messages.
    CsvReader(std::string_view text, std::string fileName);

    // Reads the header line; false (with error()) when the text has none or it is malformed.
    bool readHeader();

    // The index of a column by its name (blanks around header names do not count), or -1.
    int column(std::string_view name) const;

    // Reads the next record into fields(); false at the end of the text or on an error (then
    // error() is set). A record must have as many fields as the header.
    bool next();

    // The field of the current record in column index, blanks around it removed; empty for -1.
    std::string_view field(int index) const;

    int line() const { return m_recordLine; }  // the line the current record starts on, from 1
    const std::string& error() const { return m_error; }
    const std::string& fileName() const { return m_fileName; }

    // "stops.txt:12: " + message, naming the current record.
    std::string at(std::string_view message) const;

private:
    bool readRecord(std::vector<std::string>& into);

    std::string_view m_text;
    std::string m_fileName;
    size_t m_pos = 0;
    int m_line = 1;  // the line m_pos is on
    int m_recordLine = 0;
    std::vector<std::string> m_header;
    std::vector<std::string> m_fields;
    std::string m_error;
};
