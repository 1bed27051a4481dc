#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::files {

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

// How long a writer waits for another writer of the same file to finish before it gives up. A
// save holds the lock for as long as a read, a write and two flushes take, well under a second
// even on a slow disk; a lock held for longer belongs to a writer that hangs.
inline constexpr std::chrono::milliseconds kUpdateLockWait{5000};

// The lock that writers of one file hold around each read-modify-write of it: without it, two
// writers that both read the file before either renames its new version over it lose the change
// of the one that renames first. The lock is advisory (flock) and lies in the lock file
// ".NAME.lock" beside the file the symbolic links end at, so that writers naming the file through
// different links share it. The lock file is made when missing and never removed: a writer removing
// it could leave another holding the lock on a file nobody opens any more. Every call takes a lock
// of its own, so threads of one process take turns as separate processes do. It is let go when
// the object goes.
class UpdateLock {
public:
    UpdateLock() = default;
    ~UpdateLock();
    UpdateLock(UpdateLock&& other) noexcept;
    UpdateLock& operator=(UpdateLock&& other) noexcept;
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

    // Takes the lock of file's updates, waiting at most wait for a writer that holds it; the
    // file's folder is made when missing. False when it is not taken, and then reason, when
    // given, names the file and says why in one line: another program is writing it, or the lock
    // file cannot be made or is not a regular file. Where the file system has no locks, writers
    // do not take turns, which is no worse than without the lock, and the result is true.
    bool lock(const std::filesystem::path& file, std::chrono::milliseconds wait,
              std::string* reason = nullptr);

private:
    int m_fd = -1;
};

// Where a test makes atomicReplaceFiles fail as the system would: the hook is asked before each
// file is written into the staging folder (write) and before each is moved into place (rename),
// and returns 0 to go on or an errno value for that step to fail with. It is asked once more when
// every file is in place, before the staging folder is removed (cleanup); there its answer is not
// used, and a test can only kill the process to show a run cut short at that point.
enum class ReplaceStep { write, rename, cleanup };
using ReplaceFaults = std::function<int(ReplaceStep step, const std::string& name)>;

// Replaces a set of files in one folder all or none: files maps plain file names (no slashes, not
// "." or "..") to their new contents. The new files are written and flushed to the disk in a
// locked staging folder ".korvane-staging.XXXXXX" inside the folder first; only when every one is
// there is anything replaced, and the old files are kept (as hard links, or moved aside where the
// file system has none) until all the new ones are in place, so that a rename failing midway puts
// them back. A missing folder is created.
//
// Each file is treated as atomicWriteFile treats its one: a symbolic link is followed and the file
// it names replaced in its own folder (staged in a staging folder beside it), so the link stays a
// link; anything that is not a regular file is never replaced, and is refused before any file is;
// an existing file keeps its permissions and a new one gets 0666 less the umask.
//
// A run killed midway is finished by the next call on the folder: one killed before all the files
// were in place is undone, one killed after is left with the new files, and its staging folders go.
// A staging folder whose lock a live writer holds is left alone, and so are the leftover temporary
// files ".NAME.XXXXXX" of single-file writes; those whose lock is free are removed. Calls on the
// same folder from several processes or threads take turns. Each file is replaced by one rename,
// so a reader sees every file old or new whole; one that reads several while they are moved in
// can find some new and some old, for that moment only.
//
// On failure the result is false, the folder is as it was and, when reason is given, it names the
// file and says why in one line.
bool atomicReplaceFiles(const std::filesystem::path& folder,
                        const std::map<std::string, std::string>& files,
                        std::string* reason = nullptr, const ReplaceFaults& faults = {});

}  // namespace korvane::files
