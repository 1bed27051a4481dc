#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The whole contents of a file, or nothing when it cannot be opened or read.
std::optional<std::string> readWholeFile(const std::filesystem::path& file);

// Replaces a file's contents so that readers see either the old file whole or the new one whole:
// the data goes to a temporary file in the same folder, is flushed to the disk and then renamed
// over the old file. A missing folder is created. On any failure the temporary file is removed,
// the old file is left as it was and the result is false. An existing file keeps its permissions.
bool atomicWriteFile(const std::filesystem::path& file, std::string_view data);
