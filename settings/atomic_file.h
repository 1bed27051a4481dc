#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The whole contents of a regular file of at most maxBytes, or nothing when there is no such
// file, it is not a regular file or it cannot be read (see regular_file.h).
std::optional<std::string> readWholeFile(const std::filesystem::path& file,
                                         uint64_t maxBytes = uint64_t{1} << 30);

// Writes all of data to the open file descriptor fd, going on after short writes and interrupted
// calls; false on any other failure.
bool writeAll(int fd, std::string_view data);

// Replaces a file's contents so that readers see either the old file whole or the new one whole:
// the data goes to a temporary file ".NAME.XXXXXX" in the same folder, is flushed to the disk and
// then renamed over the old file. A missing folder is created. A symbolic link is followed to the
// file it names, and that file is replaced in its own folder, so the link stays a link. Anything
// that exists and is not a regular file (a folder, a device such as /dev/full, a FIFO) is never
// replaced. An existing file keeps its permissions.
//
// A save killed midway leaves its temporary file behind; each write removes such leftovers of the
// same file name. Every writer holds a lock on its temporary file while it works, so a leftover
// is told from the temporary file of a save going on at the same time by its lock being free.
//
// On any failure the temporary file is removed, the old file is left as it was, the result is
// false and, when reason is given, it says why in one line.
bool atomicWriteFile(const std::filesystem::path& file, std::string_view data,
                     std::string* reason = nullptr);
