#pragma once
#include <string>
#include <string_view>

namespace korvane::desktop {

// The manual page of korvane-cli, made from the text of its --help so that every option and
// command the program has is on the page, in the program's own words.

// Text as roff reads it literally: backslashes, minus signs, and a dot or quote at the start of
// a line escaped.
std::string roffEscaped(std::string_view text);

// The help text's options, commands, notes and exit codes as roff, put in place of @OPTIONS@,
// @COMMANDS@, @NOTES@ and @EXIT_STATUS@ in the page's template; @VERSION@ becomes version.
// Fails (returns false, with what is wrong in `why`) when the help text lacks one of its parts.
bool writeManPage(std::string_view helpText, std::string_view pageTemplate,
                  std::string_view version, std::string& page, std::string& why);

}  // namespace korvane::desktop
