/*
 * Builds JSON text by appending to one string, with a stack of flags, one per open object or
 * array, to place the commas. Each value and key passes through beforeValue first, so callers
 * never write separators; they must pair the begin and end calls and follow each key with a value.
 */
#include "cli/json_writer.h"

#include <cassert>
#include <charconv>
#include <cmath>

namespace korvane::cli {

// The sign of a not-a-number is dropped. 32 characters are enough, since the longest shortest form
// of a double, such as -2.2250738585072014e-308, takes 24.
std::string formatDouble(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    // std::to_chars without a precision gives the shortest round-trip form.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// For {"a":1,"b":2} the key "a" finds the flag false and sets it, the 1 only clears m_afterKey,
// and the key "b" finds the flag true and writes the comma. At the top level the stack is empty
// and no comma is written.
void JsonWriter::beforeValue() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasElement.empty()) {
        if (m_hasElement.back()) {
            m_text += ',';
        }
        m_hasElement.back() = true;
    }
}

JsonWriter& JsonWriter::beginObject() {
    beforeValue();
    m_text += '{';
    m_hasElement.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    assert(!m_hasElement.empty());  // closes only what it opened
    m_text += '}';
    m_hasElement.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    beforeValue();
    m_text += '[';
    m_hasElement.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    assert(!m_hasElement.empty());  // closes only what it opened
    m_text += ']';
    m_hasElement.pop_back();
    return *this;
}

// Takes the comma for the whole member; m_afterKey then keeps the value from adding another after
// the colon.
JsonWriter& JsonWriter::key(std::string_view name) {
    beforeValue();
    appendQuoted(name);
    m_text += ':';
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::integer(int64_t value) {
    beforeValue();
    m_text += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::number(double value) {
    if (!std::isfinite(value)) {
        // Returns before beforeValue because string calls it itself; calling it twice would put a
        // stray comma into an array.
        return string(formatDouble(value));
    }
    beforeValue();
    m_text += formatDouble(value);
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
    beforeValue();
    m_text += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view value) {
    beforeValue();
    appendQuoted(value);
    return *this;
}

void JsonWriter::appendQuoted(std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    m_text += '"';
    for (const char ch : value) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters. As unsigned they reach the last branch, and UTF-8 text is copied unchanged.
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            m_text += '\\';
            m_text += ch;
        } else if (ch == '\n') {
            m_text += "\\n";
        } else if (ch == '\r') {
            m_text += "\\r";
        } else if (ch == '\t') {
            m_text += "\\t";
        } else if (byte < 0x20) {
            m_text += "\\u00";
            m_text += kHex[byte >> 4];
            m_text += kHex[byte & 0xF];
        } else {
            m_text += ch;
        }
    }
    m_text += '"';
}

}  // namespace korvane::cli
