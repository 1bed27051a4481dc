#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::cli {

// korvane-cli's options are read the way Qt's QCommandLineParser reads them (with options after
// the first positional word taken as positional), which the program used until its start-up
// came to matter: reading them here spares the planning the loading of Qt. Its rules, which
// every message and answer keeps:
//
//   --NAME, --NAME VALUE, --NAME=VALUE   an option by its name (a letter's name too: --h)
//   -XYZ                                 the letters X, Y and Z, each an option; a letter that
//                                        takes a value takes the rest of the word (after one
//                                        '='), or else the next word
//   --                                   every word after it is positional
//   -                                    a positional word, after which options still count
//   any other word                       positional, and so is every word after it
//
// An unknown name is noted and the words go on; a missing or unexpected value stops there.
struct CommandLineOption {
    std::string_view name;    // --name
    std::string_view letter;  // -x as well, or empty
    bool takesValue = false;
};

struct ParsedCommandLine {
    // Why the words are no command line, as one sentence, or empty. Several faults give the last
    // missing or unexpected value, or else every unknown name.
    std::string error;
    std::vector<std::string> positional;
    // For each option, in the order given: every value it was given, in order; and whether it
    // was given at all.
    std::vector<std::vector<std::string>> values;
    std::vector<bool> given;

    bool ok() const { return error.empty(); }
    bool isSet(size_t option) const { return given[option]; }
    // The last value given, or an empty one.
    std::string value(size_t option) const {
        return values[option].empty() ? std::string() : values[option].back();
    }
};

// Parses the words after the program's name against the options.
ParsedCommandLine parseCommandLine(std::span<const CommandLineOption> options,
                                   std::span<const std::string> words);

}  // namespace korvane::cli
