/*
 * Splits CSV text into records one at a time, reading from the caller's buffer. readHeader has to
 * run before next, because column searches the stored header and next compares a record's field
 * count with it. Both go through readRecord, which moves a shared position and line counter
 * forward. When it returns false, an empty error means the text simply ended.
 */
#include "tools/gtfs/csv_reader.h"

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

CsvReader::CsvReader(std::string_view text, std::string fileName)
    : m_text(text), m_fileName(std::move(fileName)) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (m_text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        // Left in place, the mark would become part of the first column's name and column would
        // not find it.
        m_text.remove_prefix(kByteOrderMark.size());
    }
}

std::string CsvReader::at(std::string_view message) const {
    return m_fileName + ":" + std::to_string(m_recordLine) + ": " + std::string(message);
}

bool CsvReader::readHeader() {
    if (!readRecord(m_header)) {
        // No error here means the text was empty or held only blank lines, so no record has set
        // m_recordLine yet.
        if (m_error.empty()) {
            m_recordLine = 1;
            m_error = at("no header line");
        }
        return false;
    }
    for (std::string& name : m_header) {
        name = std::string(trimmed(name));
    }
    return true;
}

int CsvReader::column(std::string_view name) const {
    for (size_t i = 0; i < m_header.size(); ++i) {
        if (m_header[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool CsvReader::next() {
    if (!readRecord(m_fields)) {
        return false;
    }
    if (m_fields.size() != m_header.size()) {
        m_error = at(std::to_string(m_fields.size()) + " fields where the header has " +
                     std::to_string(m_header.size()));
        return false;
    }
    return true;
}

std::string_view CsvReader::field(int index) const {
    // A missing optional column has index -1 and reads like an empty field, so callers need no
    // extra case. The view points into m_fields and is good only until the following call of next.
    if (index < 0 || static_cast<size_t>(index) >= m_fields.size()) {
        return {};
    }
    return trimmed(m_fields[static_cast<size_t>(index)]);
}

bool CsvReader::readRecord(std::vector<std::string>& into) {
    // Blank lines between records are skipped.
    while (m_pos < m_text.size() && (m_text[m_pos] == '\n' || m_text[m_pos] == '\r')) {
        if (m_text[m_pos] == '\n') {
            ++m_line;
        }
        ++m_pos;
    }
    if (m_pos >= m_text.size()) {
        return false;
    }
    m_recordLine = m_line;
    into.clear();
    into.emplace_back();
    bool quoted = false;     // inside a quoted field
    bool wasQuoted = false;  // the current field had quotes: only blanks may follow them
    while (m_pos < m_text.size()) {
        const char c = m_text[m_pos++];
        if (quoted) {
            if (c == '"') {
                // A doubled quote stands for one quote character, so "a""b" becomes a"b.
                if (m_pos < m_text.size() && m_text[m_pos] == '"') {
                    into.back() += '"';
                    ++m_pos;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n') {
                    ++m_line;
                }
                into.back() += c;
            }
            continue;
        }
        if (c == ',') {
            into.emplace_back();
            wasQuoted = false;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && m_pos < m_text.size() && m_text[m_pos] == '\n') {
                ++m_pos;
            }
            ++m_line;
            return true;
        } else if (c == '"' && !wasQuoted && trimmed(into.back()).empty()) {
            // Blanks before the opening quote are dropped; those after the closing quote match no
            // branch below and vanish too.
            into.back().clear();
            quoted = true;
            wasQuoted = true;
        } else if (wasQuoted && c != ' ' && c != '\t') {
            m_error = at("text after the closing quote of a field");
            return false;
        } else if (c == '"') {
            m_error = at("a quote inside a field that does not start with one");
            return false;
        } else if (!wasQuoted) {
            into.back() += c;
        }
    }
    if (quoted) {
        m_error = at("a quoted field is not closed before the end of the file");
        return false;
    }
    // The last record may end without a line break.
    return true;
}
