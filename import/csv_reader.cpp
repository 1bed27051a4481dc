/*
 * Turns CSV bytes, pulled from a callback or lying in a caller's text, into records whose fields
 * are string views. A caller runs readHeader() once, looks up indexes with column(), then
 * alternates next() and field(). Underneath, fill() keeps the unread bytes at m_data[m_pos], and
 * readRecord() skips line breaks and tries the fast readPlainRecord(); when that gives up,
 * readAnyRecord() starts again from the same byte. The first failure stays in m_error, after which
 * readHeader() and next() return false.
 */
#include "import/csv_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace korvane::gtfs {

using files::Result;

namespace {

// Line breaks are not blanks here, so one at the edge of a quoted field survives trimming.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The bytes that end a run of ordinary ones outside quotes.
constexpr std::array<bool, 256> kSpecial = [] {
    std::array<bool, 256> special{};
    for (const unsigned char c : {',', '\n', '\r', '"'}) {
        special[c] = true;
    }
    return special;
}();

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

CsvReader::CsvReader(Source source, std::string fileName)
    : m_source(std::move(source)), m_fileName(std::move(fileName)) {}

// m_source stays empty, so fill() never loads or moves anything, and the fields of plain records
// are views straight into the caller's text.
CsvReader::CsvReader(std::string_view text, std::string fileName)
    : m_fileName(std::move(fileName)), m_data(text.data()), m_size(text.size()) {}

std::string CsvReader::at(std::string_view message) const {
    return m_fileName + ":" + std::to_string(m_recordLine) + ": " + std::string(message);
}

// Each turn of the loop asks the source once, so a source that hands out a few bytes at a time is
// asked again until atLeast are there. True means only that some byte is left: near the end there
// may be fewer than atLeast. A call may move the chunk's bytes, so pointers and views into it must
// not be used afterwards.
bool CsvReader::fill(size_t atLeast) {
    while (m_size - m_pos < atLeast && m_source) {
        if (m_chunk == nullptr) {
            m_chunk = std::make_unique_for_overwrite<char[]>(kChunkBytes);
        }
        // The bytes not read yet move to the chunk's start; only a few are ever left.
        const size_t kept = m_size - m_pos;
        if (kept > 0) {
            std::memmove(m_chunk.get(), m_data + m_pos, kept);
        }
        // Makes up for m_pos going back to 0, so position() is the same before and after. With
        // m_chunkStart 0 and m_pos 1000, the start becomes 1000 and m_pos 0.
        m_chunkStart += m_pos;
        m_data = m_chunk.get();
        m_size = kept;
        m_pos = 0;
        const Result<size_t> got = m_source(m_chunk.get() + kept, kChunkBytes - kept);
        if (!got || *got == 0) {
            if (!got) {
                m_error =
                    !got.reason().empty() ? got.reason() : m_fileName + ": cannot read the file";
            }
            m_source = nullptr;  // at its end or failed: not asked again
            break;
        }
        // The count is capped at the room offered, so m_size cannot pass the end of the chunk
        // whatever number the source returns.
        m_size += std::min(*got, kChunkBytes - kept);
    }
    return m_pos < m_size;
}

bool CsvReader::readHeader() {
    if (!m_error.empty()) {
        return false;
    }
    if (!m_started) {
        m_started = true;
        constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
        // fill() can succeed with fewer than three bytes; substr() then gives a shorter view,
        // which simply compares unequal.
        if (fill(kByteOrderMark.size()) &&
            std::string_view(m_data + m_pos, m_size - m_pos).substr(0, kByteOrderMark.size()) ==
                kByteOrderMark) {
            m_pos += kByteOrderMark.size();
        }
    }
    uint64_t fields = 0;
    if (!readRecord(kMaxColumns, kMaxHeaderBytes, true, fields)) {
        if (m_error.empty()) {
            // A table without records leaves m_recordLine at 0, while messages count lines from 1.
            m_recordLine = 1;
            m_error = at("no header line");
        }
        return false;
    }
    m_header.clear();
    // The names are copied, as the views in m_fields last only until the next record is read.
    for (size_t i = 0; i < m_fields.size(); ++i) {
        m_header.emplace_back(field(static_cast<int>(i)));
    }
    return true;
}

int CsvReader::column(std::string_view name) const {
    // The first match wins when two columns share a name. The search is linear, so an index is
    // best looked up once per table, not per record.
    for (size_t i = 0; i < m_header.size(); ++i) {
        if (m_header[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Needs readHeader() first: with an empty header the field limit is 0, and as a record counts at
// least one field, it would be refused.
bool CsvReader::next() {
    if (!m_error.empty()) {
        return false;
    }
    uint64_t fields = 0;
    if (!readRecord(m_header.size(), kMaxRecordBytes, false, fields)) {
        return false;
    }
    if (fields != m_header.size()) {
        m_error = at(std::to_string(fields) + " fields where the header has " +
                     std::to_string(m_header.size()));
        return false;
    }
    return true;
}

std::string_view CsvReader::field(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_fields.size()) {
        return {};
    }
    // Trimming comes after the quotes are undone, so blanks just inside the quotes go as well.
    return trimmed(m_fields[static_cast<size_t>(index)]);
}

bool CsvReader::readRecord(size_t maxFields, size_t maxBytes, bool header, uint64_t& fields) {
    // Blank lines between records are skipped.
    while (fill()) {
        const char* p = m_data + m_pos;
        const char* const end = m_data + m_size;
        uint64_t lines = 0;  // counted apart from m_line, which the bytes might alias
        // A line holding only spaces or tabs is not skipped: it becomes a record of one field.
        while (p < end && (*p == '\n' || *p == '\r')) {
            lines += *p == '\n' ? 1 : 0;
            ++p;
        }
        m_line += lines;
        m_pos = static_cast<size_t>(p - m_data);
        if (p < end) {
            break;
        }
    }
    if (m_pos >= m_size) {
        return false;  // the end of the table, or the source failed
    }
    // Set before parsing, since at() takes the line from it; quoted line breaks may carry m_line
    // further while the record is read.
    m_recordLine = m_line;
    m_fields.clear();
    return readPlainRecord(maxFields, maxBytes, fields) ||
           readAnyRecord(maxFields, maxBytes, header, fields);
}

bool CsvReader::readPlainRecord(size_t maxFields, size_t maxBytes, uint64_t& fields) {
    const char* const begin = m_data + m_pos;
    const char* const chunkEnd = m_data + m_size;
    // One byte past the limit is looked at, so a line break right after maxBytes bytes still ends
    // the record here.
    const char* const end = begin + std::min<size_t>(m_size - m_pos, maxBytes + 1);
    const char* start = begin;  // of the current field
    for (const char* p = begin; p < end; ++p) {
        if (!kSpecial[static_cast<unsigned char>(*p)]) {
            continue;
        }
        // The record's fields once this one ends, and the one a comma begins.
        const size_t atLeast = m_fields.size() + (*p == ',' ? 2 : 1);
        // With a limit of 3 and two fields stored, a comma would make 4 and stops the scan, while
        // a line break makes 3 and is accepted.
        if (*p == '"' || atLeast > maxFields) {
            break;  // quotes, or fields past the limit: the general way tells what they are
        }
        m_fields.emplace_back(start, static_cast<size_t>(p - start));
        if (*p == ',') {
            start = p + 1;
            continue;
        }
        const char* next = p + 1;
        if (*p == '\r') {
            if (next == chunkEnd) {
                break;  // the LF of a CR LF may be in the next chunk
            }
            next += *next == '\n' ? 1 : 0;
        }
        // m_pos moves only here, once the whole line is known. Leaving the loop any other way
        // keeps the record unread for readAnyRecord().
        m_pos = static_cast<size_t>(next - m_data);
        ++m_line;
        fields = m_fields.size();
        return true;
    }
    // Fields gathered before giving up would otherwise stand in front of those readAnyRecord()
    // appends.
    m_fields.clear();
    return false;
}

bool CsvReader::readAnyRecord(size_t maxFields, size_t maxBytes, bool header, uint64_t& fields) {
    const uint64_t start = position();
    m_record.clear();
    m_ends.clear();
    fields = 1;
    bool storing = true;     // fields beyond maxFields are only counted
    bool quoted = false;     // inside a quoted field
    bool wasQuoted = false;  // the current field had quotes: only blanks may follow them
    bool blank = true;       // the current field holds nothing but blanks so far
    size_t fieldStart = 0;   // where the current field begins in m_record
    for (;;) {
        if (m_pos == m_size && !fill()) {
            if (!m_error.empty()) {
                return false;
            }
            if (quoted) {
                m_error = at("a quoted field is not closed before the end of the file");
                return false;
            }
            break;  // the last record may end without a line break
        }
        // Measured with position(), as m_pos starts again from 0 when the record crosses into
        // another chunk.
        const uint64_t taken = position() - start;
        if (taken > maxBytes) {
            m_error =
                header ? at("a header line longer than " + std::to_string(maxBytes >> 10) + " KiB")
                : storing ? at("a record longer than " + std::to_string(maxBytes >> 20) + " MiB")
                          : at("at least " + std::to_string(fields) +
                               " fields where the header has " + std::to_string(maxFields));
            return false;
        }
        // Runs of ordinary bytes are taken at once, never more than the record may still hold.
        const char* const p = m_data + m_pos;
        const char* const end =
            p + static_cast<size_t>(std::min<uint64_t>(m_size - m_pos, maxBytes + 1 - taken));
        const char* q = p;
        if (quoted) {
            q = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(end - p)));
            q = q == nullptr ? end : q;
            m_line += static_cast<uint64_t>(std::count(p, q, '\n'));
            if (storing) {
                m_record.append(p, q);
            }
            m_pos += static_cast<size_t>(q - p);
            if (q == end) {
                continue;
            }
            ++m_pos;  // a quote: a doubled one stands for itself, a single one ends the quotes
            // If the quote was the chunk's last byte, fill() fetches the one after it. A failed
            // source is told apart from the table's end, where the quote simply closes the field.
            if (fill() && m_data[m_pos] == '"') {
                if (storing) {
                    m_record += '"';
                }
                ++m_pos;
            } else if (!m_error.empty()) {
                return false;
            } else {
                quoted = false;
            }
            continue;
        }
        while (q < end && !kSpecial[static_cast<unsigned char>(*q)]) {
            ++q;
        }
        if (q != p) {
            if (wasQuoted) {
                if (!std::all_of(p, q, isBlank)) {
                    m_error = at("text after the closing quote of a field");
                    return false;
                }
            } else {
                if (storing) {
                    m_record.append(p, q);
                }
                blank = blank && std::all_of(p, q, isBlank);
            }
            m_pos += static_cast<size_t>(q - p);
            continue;
        }
        const char c = *p;
        ++m_pos;
        if (c == ',') {
            if (storing) {
                m_ends.push_back(m_record.size());
            }
            ++fields;
            if (fields > maxFields) {
                if (header) {
                    m_error = at("a header of more than " + std::to_string(maxFields) + " columns");
                    return false;
                }
                // The field this comma ended is already in m_ends; later ones are only counted.
                // Under a header of 3 columns, the record 1,2,3,4,5 stores three fields and leaves
                // fields at 5, the number next() puts in its message.
                storing = false;
            }
            fieldStart = m_record.size();
            wasQuoted = false;
            blank = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && fill() && m_data[m_pos] == '\n') {
                ++m_pos;
            }
            if (!m_error.empty()) {
                return false;
            }
            ++m_line;
            break;
        } else if (!wasQuoted && blank) {  // a quote opens the field
            if (storing) {
                // Drops the blanks stored ahead of the opening quote, which are not part of the
                // quoted value.
                m_record.resize(fieldStart);
            }
            quoted = true;
            wasQuoted = true;
        } else if (wasQuoted) {
            m_error = at("text after the closing quote of a field");
            return false;
        } else {
            m_error = at("a quote inside a field that does not start with one");
            return false;
        }
    }
    if (storing) {
        m_ends.push_back(m_record.size());
    }
    // The views are made only now that m_record is complete, because appending may move its
    // buffer. Ends 1 and 3 over the bytes abc give the fields a and bc.
    size_t begin = 0;
    for (const size_t end : m_ends) {
        m_fields.push_back(std::string_view(m_record).substr(begin, end - begin));
        begin = end;
    }
    return true;
}

// Blanks at the edges do not cause quoting, so CsvReader would trim them when reading the field
// back.
std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string out = "\"";
    for (const char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

}  // namespace korvane::gtfs
