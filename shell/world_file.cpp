#include "shell/world_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <system_error>

#include "files/number_text.h"

namespace korvane::shell {

using files::parseDouble;
using files::PlusSign;

namespace {

constexpr std::uintmax_t kLargestWorldFile = 4096;  // six numbers take some 100 bytes
constexpr double kSmallestScale = 0.001;            // metres a pixel
constexpr double kLargestScale = 10000;
constexpr double kSquareTolerance = 0.01;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::optional<double> worldFileScale(std::string_view text) {
    std::array<double, 6> values{};
    size_t found = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty()) {
            continue;  // blank lines, a trailing one above all, are no numbers
        }
        if (found == values.size()) {
            return std::nullopt;  // a seventh number: not a world file
        }
        // The C locale's decimal point whatever the program's locale is.
        const std::optional<double> value = parseDouble(line, PlusSign::allowed);
        if (!value) {
            return std::nullopt;
        }
        values[found++] = *value;
    }
    if (found != values.size()) {
        return std::nullopt;
    }
    const double along = std::hypot(values[0], values[1]);
    const double down = std::hypot(values[2], values[3]);
    if (!(along >= kSmallestScale && along <= kLargestScale && down >= kSmallestScale &&
          down <= kLargestScale) ||
        std::abs(along - down) > kSquareTolerance * std::max(along, down)) {
        return std::nullopt;
    }
    return (along + down) / 2;
}

std::optional<double> readWorldFileScale(const std::filesystem::path& file) {
    // Only a regular file is opened, so that a pipe or a device cannot block the start.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > kLargestWorldFile) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text(kLargestWorldFile + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    const auto read = static_cast<size_t>(in.gcount());
    if (read > kLargestWorldFile) {
        return std::nullopt;  // grew since its size was asked
    }
    text.resize(read);
    return worldFileScale(text);
}

}  // namespace korvane::shell
