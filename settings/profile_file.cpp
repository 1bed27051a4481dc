#include "settings/profile_file.h"

#include <cstdint>
#include <limits>

#include "files/atomic_file.h"
#include "files/regular_file.h"

namespace korvane::settings {

using files::atomicWriteFile;
using files::FileRead;
using files::FileReadStatus;
using files::readRegularFile;
using files::UpdateLock;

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

// One line of the text: its content without the line ending, and where it lies. Lines end at
// LF; a CR right before it (or at the very end of the text) belongs to the ending.
struct Line {
    size_t begin = 0;       // offset of the first character
    size_t contentEnd = 0;  // offset after the content (before CR LF or LF)
    size_t end = 0;         // offset after the line ending
    std::string_view content;
};

// The line that starts at pos (pos < text.size()). The text is scanned line by line where it is
// needed, never split up front: a settings file of many megabytes costs no more than its bytes.
Line lineAt(std::string_view text, size_t pos) {
    const size_t newline = text.find('\n', pos);
    Line line;
    line.begin = pos;
    line.end = newline == std::string_view::npos ? text.size() : newline + 1;
    line.contentEnd = newline == std::string_view::npos ? text.size() : newline;
    if (line.contentEnd > line.begin && text[line.contentEnd - 1] == '\r') {
        --line.contentEnd;
    }
    line.content = text.substr(line.begin, line.contentEnd - line.begin);
    return line;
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

// The header line of the first section named section and the offset where its lines begin.
struct SectionStart {
    Line header;
    size_t body = 0;  // offset of the first line after the header
};

std::optional<SectionStart> findSection(std::string_view text, std::string_view section) {
    for (size_t pos = 0; pos < text.size();) {
        const Line line = lineAt(text, pos);
        const auto name = sectionName(line.content);
        if (name && equalNoCase(*name, section)) {
            return SectionStart{line, line.end};
        }
        pos = line.end;
    }
    return std::nullopt;
}

// Where key stands in the section, or, when it is missing, the section's last line that is not
// blank (the header when there is none), after which it is added.
struct KeyPlace {
    bool found = false;
    Line line;  // the key's line, or the line to add it after
};

KeyPlace findKey(std::string_view text, const SectionStart& section, std::string_view key) {
    KeyPlace place{false, section.header};
    for (size_t pos = section.body; pos < text.size();) {
        const Line line = lineAt(text, pos);
        if (sectionName(line.content)) {
            break;
        }
        if (matchingKeyEquals(line.content, key) != std::string_view::npos) {
            return {true, line};
        }
        if (!trimBlanks(line.content).empty()) {
            place.line = line;
        }
        pos = line.end;
    }
    return place;
}

std::string_view lineEndingOf(std::string_view text) {
    return text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
}

// Ends the text's last line when it has no line feed. A last line that ends in a bare CR only
// needs the LF: that CR already reads as part of its line ending, and a second one would not.
void completeLastLine(std::string& text, std::string_view ending) {
    if (text.empty() || text.back() == '\n') {
        return;
    }
    text.append(text.back() == '\r' ? "\n" : ending);
}

// ending: the line ending of the text as it was before this save, so that every line a save
// adds ends alike, even when the first one completed a last line that ended in a bare CR.
void setInPlace(std::string& text, std::string_view section, std::string_view key,
                std::string_view value, std::string_view ending) {
    const auto start = findSection(text, section);
    if (!start) {
        completeLastLine(text, ending);
        text.append("[").append(section).append("]").append(ending);
        text.append(key).append("=").append(value).append(ending);
        return;
    }
    const KeyPlace place = findKey(text, *start, key);
    const Line& line = place.line;
    if (place.found) {
        // Keep the line up to the '=' and the blanks after it, and its line ending.
        size_t valueStart = line.begin + matchingKeyEquals(line.content, key) + 1;
        while (valueStart < line.contentEnd && isBlank(text[valueStart])) {
            ++valueStart;
        }
        text.replace(valueStart, line.contentEnd - valueStart, value);
        return;
    }
    // The line the key goes after may be the last one, without a line feed: it is ended first,
    // or the new key would join it.
    if (line.end == text.size()) {
        completeLastLine(text, ending);
        text.append(key).append("=").append(value).append(ending);
        return;
    }
    std::string added;
    added.append(key).append("=").append(value).append(ending);
    text.insert(line.end, added);
}

}  // namespace

std::optional<std::string> findProfileString(std::string_view text, std::string_view section,
                                             std::string_view key, size_t maxLength) {
    const auto start = findSection(text, section);
    if (!start) {
        return std::nullopt;
    }
    const KeyPlace place = findKey(text, *start, key);
    if (!place.found) {
        return std::nullopt;
    }
    const std::string_view content = place.line.content;
    std::string_view value = trimBlanks(content.substr(matchingKeyEquals(content, key) + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value.substr(0, maxLength));
}

std::string setProfileString(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view value) {
    std::string out;
    out.reserve(text.size() + key.size() + value.size() + section.size() + 8);
    out.append(text);
    setInPlace(out, section, key, value, lineEndingOf(text));
    return out;
}

std::optional<std::string> readProfileFile(const std::filesystem::path& file) {
    FileRead read = readRegularFile(file, kMaxProfileFileBytes);
    if (!read.ok()) {
        return std::nullopt;
    }
    return std::move(read.data);
}

bool writePrivateProfileStrings(std::string_view section,
                                std::span<const std::pair<std::string, std::string>> entries,
                                const std::filesystem::path& file, std::string* reason,
                                std::chrono::milliseconds lockWait) {
    UpdateLock lock;
    if (!lock.lock(file, lockWait, reason)) {
        return false;
    }
    // Only a file that is not there starts from nothing: one that is there but cannot be read
    // (no permission, a folder, a device, too large) would lose everything else it holds.
    FileRead read = readRegularFile(file, kMaxProfileFileBytes);
    if (!read.ok() && read.status != FileReadStatus::missing) {
        if (reason != nullptr) {
            *reason = file.string() + " is not replaced: " + read.reason;
        }
        return false;
    }
    std::string text = std::move(read.data);
    const std::string_view ending = lineEndingOf(text);
    for (const auto& [key, value] : entries) {
        setInPlace(text, section, key, value, ending);
    }
    return atomicWriteFile(file, text, reason);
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

}  // namespace korvane::settings
