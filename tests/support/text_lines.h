#pragma once
#include <sstream>
#include <string>
#include <vector>

// The lines of a program's output or of a written file, without their line ends; a last line
// without one counts too.
inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}
