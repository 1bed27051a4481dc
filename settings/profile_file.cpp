#include "settings/profile_file.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "settings/atomic_file.h"

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// One line of the text: its content without the line ending, and where it lies.
struct Line {
    size_t begin = 0;       // offset of the first character
    size_t contentEnd = 0;  // offset after the content (before CR LF or LF)
    size_t end = 0;         // offset after the line ending
    std::string_view content;
};

std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t newline = text.find('\n', pos);
        Line line;
        line.begin = pos;
        line.end = newline == std::string_view::npos ? text.size() : newline + 1;
        line.contentEnd = newline == std::string_view::npos ? text.size() : newline;
        if (line.contentEnd > line.begin && text[line.contentEnd - 1] == '\r') {
            --line.contentEnd;
        }
        line.content = text.substr(line.begin, line.contentEnd - line.begin);
        lines.push_back(line);
        pos = line.end;
    }
    return lines;
}

// The name of a section line ("[ name ]" gives "name"), or nothing for any other line. A line
// that opens a bracket but never closes it names no section and does not end the one before.
std::optional<std::string_view> sectionName(std::string_view content) {
    const std::string_view trimmed = trimBlanks(content);
    if (trimmed.empty() || trimmed.front() != '[') {
        return std::nullopt;
    }
    const std::string_view inner = trimmed.substr(1);
    const size_t close = inner.rfind(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return trimBlanks(inner.substr(0, close));
}

bool isComment(std::string_view content) {
    const std::string_view trimmed = trimBlanks(content);
    return !trimmed.empty() && trimmed.front() == ';';
}

// Offset of the '=' of a key line whose name matches key, or npos.
size_t matchingKeyEquals(std::string_view content, std::string_view key) {
    if (isComment(content)) {
        return std::string_view::npos;
    }
    const size_t equals = content.find('=');
    if (equals == std::string_view::npos ||
        !equalNoCase(trimBlanks(content.substr(0, equals)), key)) {
        return std::string_view::npos;
    }
    return equals;
}

// The lines [first, last) of the first section named section, the header line excluded.
struct SectionSpan {
    size_t header = 0;
    size_t first = 0;
    size_t last = 0;
};

std::optional<SectionSpan> findSection(const std::vector<Line>& lines, std::string_view section) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines[i].content);
        if (!name || !equalNoCase(*name, section)) {
            continue;
        }
        SectionSpan span{i, i + 1, i + 1};
        while (span.last < lines.size() && !sectionName(lines[span.last].content)) {
            ++span.last;
        }
        return span;
    }
    return std::nullopt;
}

std::string_view lineEndingOf(std::string_view text) {
    return text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
}

}  // namespace

std::optional<std::string> findProfileString(std::string_view text, std::string_view section,
                                             std::string_view key) {
    const std::vector<Line> lines = splitLines(text);
    const auto span = findSection(lines, section);
    if (!span) {
        return std::nullopt;
    }
    for (size_t i = span->first; i < span->last; ++i) {
        const std::string_view content = lines[i].content;
        const size_t equals = matchingKeyEquals(content, key);
        if (equals == std::string_view::npos) {
            continue;
        }
        std::string_view value = trimBlanks(content.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(value.substr(0, kProfileValueMax));
    }
    return std::nullopt;
}

std::string setProfileString(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view value) {
    const std::vector<Line> lines = splitLines(text);
    const std::string_view ending = lineEndingOf(text);
    std::string out;
    out.reserve(text.size() + key.size() + value.size() + section.size() + 8);
    const auto span = findSection(lines, section);
    if (!span) {
        out.append(text);
        if (!out.empty() && out.back() != '\n') {
            out.append(ending);
        }
        out.append("[").append(section).append("]").append(ending);
        out.append(key).append("=").append(value).append(ending);
        return out;
    }
    for (size_t i = span->first; i < span->last; ++i) {
        const Line& line = lines[i];
        const size_t equals = matchingKeyEquals(line.content, key);
        if (equals == std::string_view::npos) {
            continue;
        }
        // Keep the line up to the '=' and the blanks after it, and its line ending.
        size_t valueStart = line.begin + equals + 1;
        while (valueStart < line.contentEnd && isBlank(text[valueStart])) {
            ++valueStart;
        }
        out.append(text.substr(0, valueStart));
        out.append(value);
        out.append(text.substr(line.contentEnd));
        return out;
    }
    // No such key: add it after the section's last line that is not blank.
    size_t after = span->header;
    for (size_t i = span->first; i < span->last; ++i) {
        if (!trimBlanks(lines[i].content).empty()) {
            after = i;
        }
    }
    const Line& anchor = lines[after];
    out.append(text.substr(0, anchor.end));
    if (anchor.end == anchor.contentEnd) {  // the last line of a text without a final newline
        out.append(ending);
    }
    out.append(key).append("=").append(value).append(ending);
    out.append(text.substr(anchor.end));
    return out;
}

std::string getPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue,
                                    const std::filesystem::path& file) {
    if (const auto text = readWholeFile(file)) {
        if (auto value = findProfileString(*text, section, key)) {
            return *value;
        }
    }
    return std::string(defaultValue.substr(0, kProfileValueMax));
}

bool writePrivateProfileStrings(std::string_view section,
                                std::span<const std::pair<std::string, std::string>> entries,
                                const std::filesystem::path& file) {
    std::string text = readWholeFile(file).value_or(std::string());
    for (const auto& [key, value] : entries) {
        text = setProfileString(text, section, key, value);
    }
    return atomicWriteFile(file, text);
}

int32_t parseProfileInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate as a negative number so that the 32-bit minimum needs no special case.
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 - (text[i] - '0');
        if (value < kMin) {
            return negative ? static_cast<int32_t>(kMin) : static_cast<int32_t>(kMax);
        }
    }
    if (negative) {
        return static_cast<int32_t>(value);
    }
    return value < -kMax ? static_cast<int32_t>(kMax) : static_cast<int32_t>(-value);
}
