/*
 * Builds a roff manual page by taking the help text apart by its layout. The text is split into
 * lines, the blocks under the two headings are cut out and converted, and the paragraphs after the
 * commands are sorted into notes and exit codes. The results then replace the placeholders in a
 * copy of the template. All of this depends on the exact headings, on entries indented by two
 * spaces and on blank lines between paragraphs.
 */
#include "desktop/man_page.h"

#include <sstream>
#include <vector>

namespace korvane::desktop {

namespace {

// Blank lines inside the text are kept as empty strings, since they mark where blocks and
// paragraphs end; a newline at the very end adds no extra line.
std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    std::istringstream stream{std::string(text)};
    std::string line;
    while (std::getline(stream, line)) {
        lines.push_back(line);
    }
    return lines;
}

// A line of nothing but spaces counts as indented by its whole length, so an empty line gives 0
// and two empty lines in a row end a block.
size_t indentOf(const std::string& line) {
    const size_t first = line.find_first_not_of(' ');
    return first == std::string::npos ? line.size() : first;
}

std::string trimmed(const std::string& line) {
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

// The lines after the heading up to the next blank line that is followed by a line without
// indentation (or the end): the block may hold blank lines between its entries.
std::vector<std::string> blockAfter(const std::vector<std::string>& lines,
                                    const std::string& heading, size_t& next) {
    std::vector<std::string> block;
    size_t i = 0;
    while (i < lines.size() && lines[i] != heading) {
        ++i;
    }
    // The first step passes the heading itself. Without the heading, i goes beyond the end, the
    // block stays empty, and the caller sees that as a missing part.
    for (++i; i < lines.size(); ++i) {
        if (lines[i].empty() && (i + 1 == lines.size() || indentOf(lines[i + 1]) == 0)) {
            break;
        }
        block.push_back(lines[i]);
    }
    // Index of the blank line that closed the block, or at least lines.size() when the text ran
    // out.
    next = i;
    return block;
}

// "  --routes FILE    the route database ..." with continuation lines indented further; an
// option whose names fill the line has its description on the next lines.
std::string optionsAsRoff(const std::vector<std::string>& block) {
    std::string roff;
    for (const std::string& line : block) {
        if (indentOf(line) == 2 && line.size() > 2 && line[2] == '-') {
            const std::string entry = line.substr(2);
            // Two spaces part the names from the description, as a single one occurs within the
            // names: in "--routes FILE    the route database" the gap is at 13. With no gap,
            // substr takes the whole entry.
            const size_t gap = entry.find("  ");
            roff += ".TP\n.B " + roffEscaped(entry.substr(0, gap)) + "\n";
            if (gap != std::string::npos) {
                roff += roffEscaped(trimmed(entry.substr(gap))) + "\n";
            }
        } else if (!trimmed(line).empty()) {
            roff += roffEscaped(trimmed(line)) + "\n";
        }
    }
    return roff;
}

// "  trip SX SY DX DY" then its summary indented six, ending with "Example: ...".
std::string commandsAsRoff(const std::vector<std::string>& block) {
    std::string roff;
    std::string synopsis;  // a command's synopsis, which may go on over several lines
    // Writes out the synopsis held back so far. It is collected first because .B takes its text
    // from a single line, while the help text may spread it over several.
    const auto endSynopsis = [&] {
        if (!synopsis.empty()) {
            roff += ".TP\n.B " + roffEscaped(synopsis) + "\n";
            synopsis.clear();
        }
    };
    for (const std::string& line : block) {
        const std::string text = trimmed(line);
        if (text.empty()) {
            continue;
        }
        if (indentOf(line) == 2) {
            endSynopsis();
            synopsis = text;
            continue;
        }
        // Only while a synopsis is pending; once the summary has begun, a line starting with a
        // bracket is ordinary text.
        if (!synopsis.empty() && text.front() == '[') {
            synopsis += " " + text;  // more options of the same command
            continue;
        }
        endSynopsis();
        if (text.rfind("Example: ", 0) == 0) {
            roff += ".br\nExample:\n.B " + roffEscaped(text.substr(9)) + "\n";
        } else {
            roff += roffEscaped(text) + "\n";
        }
    }
    // A last command with no summary after it would otherwise be lost.
    endSynopsis();
    return roff;
}

void replaceAll(std::string& text, std::string_view name, const std::string& value) {
    // The search resumes behind the inserted value, so a value that contains the name cannot keep
    // the loop going.
    for (size_t at = text.find(name); at != std::string::npos;
         at = text.find(name, at + value.size())) {
        text.replace(at, name.size(), value);
    }
}

}  // namespace

std::string roffEscaped(std::string_view text) {
    std::string roff;
    bool lineStart = true;
    for (const char ch : text) {
        // A dot or quote opening a line would make roff read it as a request; the zero-width \& in
        // front prevents that.
        if (lineStart && (ch == '.' || ch == '\'')) {
            roff += "\\&";
        }
        if (ch == '\\') {
            roff += "\\e";
        } else if (ch == '-') {
            roff += "\\-";
        } else {
            roff += ch;
        }
        // Text may hold several lines, as the paragraphs do, and each needs the check at its
        // start.
        lineStart = ch == '\n';
    }
    return roff;
}

// Sets page only on success and why only on failure; the other one is left as it was.
bool writeManPage(std::string_view helpText, std::string_view pageTemplate,
                  std::string_view version, std::string& page, std::string& why) {
    const std::vector<std::string> lines = linesOf(helpText);
    size_t afterOptions = 0;
    size_t afterCommands = 0;
    const std::vector<std::string> options =
        blockAfter(lines, "Options (before the command):", afterOptions);
    const std::vector<std::string> commands = blockAfter(lines, "Commands:", afterCommands);
    if (options.empty() || commands.empty()) {
        why = "the help text has no options or no commands";
        return false;
    }
    // The paragraphs after the commands: notes, and the exit codes.
    std::string notes;
    std::string exitStatus;
    std::string paragraph;
    const auto endParagraph = [&] {
        if (paragraph.empty()) {
            return;
        }
        std::string& to = paragraph.rfind("Exit codes:", 0) == 0 ? exitStatus : notes;
        // .PP goes between paragraphs but not before the first, and is added outside the escaping
        // so that it stays a macro.
        to += (to.empty() ? "" : ".PP\n") + roffEscaped(paragraph);
        paragraph.clear();
    };
    for (size_t i = afterCommands; i < lines.size(); ++i) {
        if (lines[i].empty()) {
            endParagraph();
        } else {
            paragraph += trimmed(lines[i]) + "\n";
        }
    }
    // The last paragraph need not have a blank line after it.
    endParagraph();
    if (exitStatus.empty()) {
        why = "the help text names no exit codes";
        return false;
    }
    page = std::string(pageTemplate);
    // The newline belongs to the name because each value ends with its own; the placeholder's line
    // goes without leaving a blank one.
    replaceAll(page, "@OPTIONS@\n", optionsAsRoff(options));
    replaceAll(page, "@COMMANDS@\n", commandsAsRoff(commands));
    replaceAll(page, "@NOTES@\n", notes);
    replaceAll(page, "@EXIT_STATUS@\n", exitStatus);
    replaceAll(page, "@VERSION@", std::string(version));
    return true;
}

}  // namespace korvane::desktop
