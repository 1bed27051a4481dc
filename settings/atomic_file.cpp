#include "settings/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "settings/regular_file.h"

std::optional<std::string> readWholeFile(const std::filesystem::path& file, uint64_t maxBytes) {
    FileRead read = readRegularFile(file, maxBytes);
    if (!read.ok()) {
        return std::nullopt;
    }
    return std::move(read.data);
}

namespace {

constexpr int kMaxLinkSteps = 40;      // as the system's own limit on links in a path
constexpr int kTemporaryAttempts = 8;  // fresh temporary names tried before giving up

mode_t modeForNewFile() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool fail(std::string* reason, std::string text) {
    if (reason != nullptr) {
        *reason = std::move(text);
    }
    return false;
}

std::string errorText(int error) {
    return std::strerror(error);
}

// The file a chain of symbolic links ends at (the path itself when it is no link). A link that
// points nowhere gives the missing file it names, which the write then creates.
std::optional<std::filesystem::path> followLinks(std::filesystem::path file, std::string* reason) {
    for (int step = 0; step < kMaxLinkSteps; ++step) {
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return file;
        }
        std::string target(4096, '\0');
        const ssize_t length = ::readlink(file.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<size_t>(length) >= target.size()) {
            fail(reason, "the link " + file.string() + " cannot be read");
            return std::nullopt;
        }
        target.resize(static_cast<size_t>(length));
        const std::filesystem::path next(target);
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    fail(reason, "too many levels of symbolic links");
    return std::nullopt;
}

// A name mkstemp gives for the file: "." + name + "." + six letters or digits.
bool isTemporaryOf(std::string_view entry, std::string_view name) {
    const size_t prefix = name.size() + 2;
    if (entry.size() != prefix + 6 || entry[0] != '.' || entry.substr(1, name.size()) != name ||
        entry[prefix - 1] != '.') {
        return false;
    }
    for (const char c : entry.substr(prefix)) {
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit) {
            return false;
        }
    }
    return true;
}

// Removes the temporary files of earlier writes of name that were killed before they renamed
// theirs: regular files of the temporary name whose lock nobody holds.
void removeLeftovers(const std::filesystem::path& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryOf(entry->d_name, name)) {
            continue;
        }
        const int fd = ::openat(dirFd, entry->d_name,
                                O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(dirFd, entry->d_name, 0);
        }
        ::close(fd);  // releases the lock
    }
    ::closedir(dir);
}

// A fresh temporary file beside the target, locked. The lock is taken right after the file is
// made; if another writer's cleaning removed it in that moment, a new one is made.
int makeLockedTemporary(const std::filesystem::path& folder, const std::string& name,
                        std::string& path, std::string* reason) {
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        path = (folder / ("." + name + ".XXXXXX")).string();
        const int fd = ::mkstemp(path.data());
        if (fd < 0) {
            fail(reason,
                 "cannot make a temporary file in " + folder.string() + ": " + errorText(errno));
            return -1;
        }
        struct stat mine {};
        struct stat named {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &mine) == 0 &&
            ::stat(path.c_str(), &named) == 0 && mine.st_ino == named.st_ino &&
            mine.st_dev == named.st_dev) {
            return fd;
        }
        ::close(fd);
    }
    fail(reason, "cannot keep a temporary file in " + folder.string());
    return -1;
}

}  // namespace

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool atomicWriteFile(const std::filesystem::path& file, std::string_view data,
                     std::string* reason) {
    const std::optional<std::filesystem::path> target = followLinks(file, reason);
    if (!target) {
        return false;
    }
    struct stat old {};
    const bool exists = ::stat(target->c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        const FileRead what = readRegularFile(*target, 0);
        return fail(reason, target->string() + " is not replaced: " + what.reason);
    }
    std::error_code error;
    const std::filesystem::path folder =
        target->has_parent_path() ? target->parent_path() : std::filesystem::path(".");
    std::filesystem::create_directories(folder, error);
    if (error) {
        return fail(reason, "cannot make the folder " + folder.string() + ": " + error.message());
    }
    const std::string name = target->filename().string();
    removeLeftovers(folder, name);

    std::string temporary;
    const int fd = makeLockedTemporary(folder, name, temporary, reason);
    if (fd < 0) {
        return false;
    }
    const mode_t mode = exists ? (old.st_mode & 07777) : modeForNewFile();
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    int savedError = ok ? 0 : errno;
    // The temporary file stays locked until it has its final name.
    if (ok && ::rename(temporary.c_str(), target->c_str()) != 0) {
        ok = false;
        savedError = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        ::close(fd);
        return fail(reason, "cannot write " + target->string() + ": " + errorText(savedError));
    }
    ::close(fd);
    // Make the rename itself durable; a failure here leaves a whole file either way.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}
