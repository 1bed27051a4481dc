// The settings file: any bytes as korvane.ini are loaded, the four values are saved into it and
// the file is read again. Every other section, key and comment must read as before, and the saved
// values must read back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"
#include "settings/profile_file.h"
#include "settings/search_settings.h"

using namespace korvane::settings;

namespace {

// Folds only ASCII A to Z, so "SKOR" equals "skor", while bytes outside that range must match
// exactly whatever the locale.
bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Returns a view into the caller's characters, so the text must outlive it. A '\r' goes only from
// the end, which makes CRLF lines read like LF ones.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

struct Entry {
    std::string section;
    std::string key;
};

// Every section and key name the text holds, by a reading of its own: a line "[name]" (anything
// after the last ']' ignored) opens a section, a line with '=' is a key of the section open.
std::vector<Entry> entriesOf(std::string_view text) {
    std::vector<Entry> entries;
    std::string section;
    // Kept apart from the name because "[]" opens a section whose name is empty; keys ahead of the
    // first header are skipped.
    bool inSection = false;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t newline = text.find('\n', pos);
        const size_t end = newline == std::string_view::npos ? text.size() : newline;
        const std::string_view line = trim(text.substr(pos, end - pos));
        // On a last line without '\n' this lands one past the size, which ends the loop.
        pos = end + 1;
        if (!line.empty() && line.front() == '[') {
            // The last ']' counts: "[a]b] x" names the section "a]b". A '[' line with no ']'
            // leaves the earlier section open and is never taken as a key, even if it holds '='.
            const size_t close = line.rfind(']');
            if (close != std::string_view::npos && close > 0) {
                section = std::string(trim(line.substr(1, close - 1)));
                inSection = true;
            }
            continue;
        }
        const size_t equals = line.find('=');
        // Finding '=' proves the line is not empty, so front() must stay after that test. A line
        // "=x" yields an empty key.
        if (inSection && equals != std::string_view::npos && line.front() != ';') {
            entries.push_back({section, std::string(trim(line.substr(0, equals)))});
        }
    }
    return entries;
}

// Saving may change these entries, so the comparison of old and new values has to pass over them.
bool isSavedKey(const Entry& entry) {
    if (!equalNoCase(entry.section, "options")) {
        return false;
    }
    for (const char* key : {"K1", "K2", "K3", "skor"}) {
        if (equalNoCase(entry.key, key)) {
            return true;
        }
    }
    return false;
}

// The views point into the text given, which must stay alive while they are used. Lines are
// trimmed, so a change of indentation or line ending does not count as a lost comment.
std::vector<std::string_view> commentLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t newline = text.find('\n', pos);
        const size_t end = newline == std::string_view::npos ? text.size() : newline;
        const std::string_view line = trim(text.substr(pos, end - pos));
        if (!line.empty() && line.front() == ';') {
            lines.push_back(line);
        }
        pos = end + 1;
    }
    return lines;
}

// Built on the first call and shared by every later run in the process, so each input is written
// to the same path.
const ScratchFolder& scratch() {
    static const ScratchFolder folder;
    return folder;
}

}  // namespace

int fuzzSettingsFile(const uint8_t* data, size_t size) {
    const std::string before(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path file = scratch().file("korvane.ini");
    scratch().write(file, before);

    SearchSettings loaded;
    setDefaultSettings(loaded);
    // Only K1 of this result is used: a loaded 1 is saved as 2 and anything else as 1, so the
    // saved K1 cannot match the old one by chance.
    loadSettings(loaded, file);
    // New values that differ from whatever was there.
    const SearchSettings saved{loaded.K1 == 1 ? 2 : 1, -7, 0, static_cast<int32_t>(size)};
    FUZZ_CHECK(saveSettings(saved, file), "a regular file is saved");

    const std::optional<std::string> after = readProfileFile(file);
    // Has to precede the uses of *after below, since an empty optional holds no text to search.
    FUZZ_CHECK(after.has_value(), "the saved file reads");
    SearchSettings reread;
    loadSettings(reread, file);
    FUZZ_CHECK(reread.K1 == saved.K1 && reread.K2 == saved.K2 && reread.K3 == saved.K3 &&
                   reread.skor == saved.skor,
               "the saved values read back");

    // The names come from the text before saving, so keys that saving adds are not compared.
    for (const Entry& entry : entriesOf(before)) {
        if (isSavedKey(entry)) {
            continue;
        }
        // Both values come from findProfileString; entriesOf supplies only the names to ask for. A
        // name listed twice just repeats the same lookup.
        FUZZ_CHECK(findProfileString(before, entry.section, entry.key) ==
                       findProfileString(*after, entry.section, entry.key),
                   (entry.section + "/" + entry.key).c_str());
    }
    const std::vector<std::string_view> comments = commentLines(*after);
    for (const std::string_view comment : commentLines(before)) {
        bool kept = false;
        for (const std::string_view line : comments) {
            // Tests presence, not order or number: two equal comments before are both satisfied by
            // one after.
            kept = kept || line == comment;
        }
        FUZZ_CHECK(kept, "a comment line survives");
    }
    return 0;
}

KORVANE_FUZZ_ENTRY(fuzzSettingsFile)
