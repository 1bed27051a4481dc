/*
 * Sorts a program's words into option values, positional words and one error sentence. A parser
 * serves a single call: run walks the words once, noteOption marks a name as given or collects it
 * as unknown, and takeValue or readLetters fetch the value, moving the shared position when that
 * value is the next word. Options are known by their index in the caller's list, which is also how
 * the result is read.
 */
#include "cli/command_line.h"

#include <optional>

namespace korvane::cli {

namespace {

class Parser {
public:
    Parser(std::span<const CommandLineOption> options, std::span<const std::string> words)
        : m_options(options), m_words(words) {
        // One slot per option from the start, so isSet and value can index them for an option that
        // no word named.
        m_result.values.resize(options.size());
        m_result.given.resize(options.size());
    }

    ParsedCommandLine run() {
        bool onlyPositional = false;
        std::vector<std::string> unknown;
        for (m_at = 0; m_at < m_words.size(); ++m_at) {
            const std::string& word = m_words[m_at];
            if (onlyPositional) {
                m_result.positional.push_back(word);
            } else if (word == "--") {
                onlyPositional = true;
            } else if (word.starts_with("--")) {
                // In --skor=5 the '=' is at 6, so 4 characters give skor. Without an '=' find
                // gives npos, and npos - 2 is still far longer than the word, so substr takes the
                // rest.
                const std::string name = word.substr(2, word.find('=') - 2);
                if (const std::optional<size_t> option = noteOption(name, unknown)) {
                    takeValue(*option, word);
                }
            } else if (word == "-") {
                m_result.positional.push_back(word);
            } else if (word.starts_with('-')) {
                readLetters(word, unknown);
            } else {
                m_result.positional.push_back(word);
                onlyPositional = true;
            }
        }
        // A value fault set by takeValue outranks the unknown names, which are reported when there
        // is no such fault.
        if (m_result.error.empty() && !unknown.empty()) {
            if (unknown.size() == 1) {
                m_result.error = "Unknown option '" + unknown.front() + "'.";
            } else {
                m_result.error = "Unknown options: " + unknown.front();
                for (size_t i = 1; i < unknown.size(); ++i) {
                    m_result.error += ", " + unknown[i];
                }
                m_result.error += ".";
            }
        }
        // This moves the member out, so run works once per parser.
        return std::move(m_result);
    }

private:
    std::optional<size_t> find(std::string_view name) const {
        for (size_t i = 0; i < m_options.size(); ++i) {
            // An option without a letter has an empty one, which the empty name of a word such as
            // --=5 would otherwise match.
            if (name == m_options[i].name || (!name.empty() && name == m_options[i].letter)) {
                return i;
            }
        }
        return std::nullopt;
    }

    std::optional<size_t> noteOption(const std::string& name, std::vector<std::string>& unknown) {
        const std::optional<size_t> option = find(name);
        if (option) {
            m_result.given[*option] = true;
        } else {
            unknown.push_back(name);
        }
        return option;
    }

    // The value of an option written as word: after its '=', or else the next word. A word that
    // gives an option without a value one all the same is a fault, and so is a missing value.
    void takeValue(size_t option, const std::string& word) {
        const size_t assign = word.find('=');
        if (!m_options[option].takesValue) {
            if (assign != std::string::npos) {
                m_result.error = "Unexpected value after '" + word.substr(0, assign) + "'.";
            }
        } else if (assign != std::string::npos) {
            m_result.values[option].push_back(word.substr(assign + 1));
        } else if (m_at + 1 < m_words.size()) {
            // Advancing m_at makes run skip the word, which is taken whatever it looks like: a --
            // here is a value and does not end the options.
            m_result.values[option].push_back(m_words[++m_at]);
        } else {
            m_result.error = "Missing value after '" + word + "'.";
        }
    }

    // -XYZ: one option a letter, up to a letter that takes a value (which takes the rest) or an
    // '='; the last letter looked at then reads its value as a word of its own would.
    void readLetters(const std::string& word, std::vector<std::string>& unknown) {
        std::string letter;
        for (size_t at = 1; at < word.size(); ++at) {
            letter = word.substr(at, 1);
            const std::optional<size_t> option = noteOption(letter, unknown);
            if (!option) {
                continue;
            }
            const bool assignFollows = at + 1 < word.size() && word[at + 1] == '=';
            if (m_options[*option].takesValue) {
                if (at + 1 < word.size()) {
                    // Both -ofile and -o=file give file, and -o= gives an empty value, since
                    // substr may start at the word's very end.
                    m_result.values[*option].push_back(word.substr(at + (assignFollows ? 2 : 1)));
                    return;
                }
                break;
            }
            if (assignFollows) {
                break;
            }
        }
        // A letter that takes a value and ends the word gets the next word here, and -v=1 for a v
        // without a value gets its error here. An unknown last letter is already noted and finds
        // nothing.
        if (const std::optional<size_t> option = find(letter)) {
            takeValue(*option, word);
        }
    }

    std::span<const CommandLineOption> m_options;
    std::span<const std::string> m_words;
    size_t m_at = 0;
    ParsedCommandLine m_result;
};

}  // namespace

ParsedCommandLine parseCommandLine(std::span<const CommandLineOption> options,
                                   std::span<const std::string> words) {
    return Parser(options, words).run();
}

}  // namespace korvane::cli
