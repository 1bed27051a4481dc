#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "files/atomic_file.h"

namespace korvane::settings {

// A private profile (INI) file read and written the way the desktop's profile functions do it.
//   [section]        section and key names match without regard to ASCII case
//   key = value      blanks around names and values are trimmed; a value in a pair of
//   ; comment        matching double or single quotes loses them; CR LF reads like LF
// The first matching section and, within it, the first matching key win.

inline constexpr size_t kProfileValueMax = 99;  // characters of a value that a read takes
// The largest settings file read; a larger one is taken as unreadable (and so never replaced).
inline constexpr uint64_t kMaxProfileFileBytes = uint64_t{1} << 30;

// The value of key in section, as stored in the text (trimmed, unquoted, at most maxLength
// characters), or nothing when the text has no such key in that section. The search settings
// take 99 characters as the desktop's profile functions do; a value such as a folder's path,
// which a cut would turn into another folder, is taken whole.
inline constexpr size_t kProfileValueWhole = std::string_view::npos;
std::optional<std::string> findProfileString(std::string_view text, std::string_view section,
                                             std::string_view key,
                                             size_t maxLength = kProfileValueMax);

// The text with key set to value in section: the key's first line in the section has its value
// replaced in place, or `key=value` is added at the end of the section, or the section with the
// key is added at the end of the text. Every other byte stays as it was.
std::string setProfileString(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view value);

// The whole text of a settings file, or nothing when there is no such file or it cannot be read
// (it is not a regular file, is unreadable or is larger than kMaxProfileFileBytes).
std::optional<std::string> readProfileFile(const std::filesystem::path& file);

// Sets the keys in the file in order and replaces the file atomically (its folder and the file
// are created when missing). A file that is there but cannot be read is left alone. The read,
// the change and the replacing happen under the file's update lock (see UpdateLock), so that
// two programs saving at once (two windows, say) each keep the other's keys; a writer that does
// not get the lock within lockWait gives up. False when the file was not written (with reason,
// when given, naming the file and saying why); the old file is whole.
bool writePrivateProfileStrings(std::string_view section,
                                std::span<const std::pair<std::string, std::string>> entries,
                                const std::filesystem::path& file, std::string* reason = nullptr,
                                std::chrono::milliseconds lockWait = files::kUpdateLockWait);

// A value read as a decimal integer: leading blanks skipped, an optional sign, then the digits
// up to the first other character; no leading digit gives 0; outside the 32-bit range the
// nearest end of it.
int32_t parseProfileInt(std::string_view text);

}  // namespace korvane::settings
