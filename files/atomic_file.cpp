#include "files/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "files/regular_file.h"

namespace korvane::files {

std::optional<std::string> readWholeFile(const std::filesystem::path& file, uint64_t maxBytes) {
    FileRead read = readRegularFile(file, maxBytes);
    if (!read.ok()) {
        return std::nullopt;
    }
    return std::move(read.data);
}

namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinkSteps = 40;      // as the system's own limit on links in a path
constexpr int kTemporaryAttempts = 8;  // fresh temporary names tried before giving up
constexpr std::string_view kStagingPrefix = ".korvane-staging.";
constexpr uint64_t kMaxPlanBytes = uint64_t{64} << 20;
constexpr std::string_view kNoneReplaced = "; no file was replaced";

// What a staging folder holds: the new files under new/, the old ones kept under old/ until the
// run is over, the plan (what was replaced, see PlanEntry), the lock its writer holds while it
// works, and "pending", renamed to "done" once every new file is in place.
constexpr const char* kNewFolder = "new";
constexpr const char* kOldFolder = "old";
constexpr const char* kPlanFile = "plan";
constexpr const char* kLockFile = "lock";
constexpr const char* kPendingFile = "pending";
constexpr const char* kDoneFile = "done";

// A file descriptor that is closed with its owner.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

bool fail(std::string* reason, std::string text) {
    if (reason != nullptr) {
        *reason = std::move(text);
    }
    return false;
}

std::string errorText(int error) {
    return std::strerror(error);
}

Fd openFolder(const fs::path& folder) {
    return Fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

Fd openFolderAt(int dirFd, const char* name) {
    return Fd(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool existsAt(int dirFd, const std::string& name) {
    struct stat info {};
    return ::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Makes renames and new names in the folder durable; a failure leaves whole files either way.
void syncFolder(int dirFd) {
    if (dirFd >= 0) {
        ::fsync(dirFd);
    }
}

// The file a chain of symbolic links ends at (the path itself when it is no link). A link that
// points nowhere gives the missing file it names, which the write then creates.
std::optional<fs::path> followLinks(fs::path file, std::string* reason) {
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
        const fs::path next(target);
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    fail(reason, "too many levels of symbolic links");
    return std::nullopt;
}

// What is at a target that may be replaced: nothing, or a regular file and its permissions. Any
// other kind of file gives the line that refuses it.
struct Existing {
    bool exists = false;
    mode_t mode = 0;
    std::string refusal;  // empty when the target may be replaced
};

// A file as a message names it: as it was given, and the file its links end at when that is
// another, since either may be what the reader recognises.
std::string shownAs(const fs::path& given, const fs::path& target) {
    return given.empty() || given == target
               ? target.string()
               : given.string() + " (a link to " + target.string() + ")";
}

// given: the path the caller named, when it differs from the target (a symbolic link).
Existing inspectTarget(const fs::path& target, const fs::path& given = {}) {
    Existing found;
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) {
        const std::string name = target.filename().string();
        if (name.empty() || name == "." || name == "..") {
            found.refusal = shownAs(given, target) + " is not replaced: it names a folder";
        }
        return found;
    }
    found.exists = true;
    found.mode = info.st_mode & 07777;
    if (!S_ISREG(info.st_mode)) {
        found.refusal =
            shownAs(given, target) + " is not replaced: " + readRegularFile(target, 0).reason;
    }
    return found;
}

bool isLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// prefix followed by six letters or digits, as mkstemp and mkdtemp name what they make.
bool isTemporaryName(std::string_view entry, std::string_view prefix) {
    if (entry.size() != prefix.size() + 6 || entry.substr(0, prefix.size()) != prefix) {
        return false;
    }
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                       isLetterOrDigit);
}

bool isTemporaryOf(std::string_view entry, const std::string& name) {
    return isTemporaryName(entry, "." + name + ".");
}

// Six random letters or digits. mkstemp would give such a name too, but it makes the file 0600,
// and setting the mode that a new file gets (0666 less the umask) afterwards means reading the
// umask, which can only be done by setting it: a race with every other thread that makes files.
// Made with 0666 by open, the file gets the umask from the kernel, as any new file does.
std::string randomSuffix() {
    static constexpr std::string_view kLetters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // A fresh source each time rather than a generator kept in the process: after a fork, parent
    // and child would draw the same names.
    std::random_device source;
    std::uniform_int_distribution<size_t> pick(0, kLetters.size() - 1);
    std::string suffix(6, '\0');
    for (char& c : suffix) {
        c = kLetters[pick(source)];
    }
    return suffix;
}

// Removes the temporary files of earlier writes of name that were killed before they renamed
// theirs: regular files of the temporary name whose lock nobody holds. Such files made before
// the writers took locks count as leftovers too.
void removeLeftovers(const fs::path& folder, const std::string& name) {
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

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether name in the folder is still the file open as fd: a lock taken on a file that another
// writer's cleaning removed meanwhile locks nothing anybody else looks at.
bool stillNamed(int dirFd, const char* name, int fd) {
    struct stat mine {};
    struct stat named {};
    return ::fstat(fd, &mine) == 0 && ::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(mine, named);
}

// A fresh temporary file ".NAME.XXXXXX" beside the target, locked. The lock is taken right after
// the file is made; if another writer's cleaning removed it in that moment, a new one is made.
int makeLockedTemporary(const fs::path& folder, const std::string& name, std::string& path,
                        std::string* reason) {
    const Fd dir = openFolder(folder);
    if (!dir.ok()) {
        fail(reason, "cannot open the folder " + folder.string() + ": " + errorText(errno));
        return -1;
    }
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        const std::string entry = "." + name + "." + randomSuffix();
        const int fd = ::openat(dir.get(), entry.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            fail(reason,
                 "cannot make a temporary file in " + folder.string() + ": " + errorText(errno));
            return -1;
        }
        if (::flock(fd, LOCK_EX) == 0 && stillNamed(dir.get(), entry.c_str(), fd)) {
            path = (folder / entry).string();
            return fd;
        }
        ::close(fd);
    }
    fail(reason, "cannot keep a temporary file in " + folder.string());
    return -1;
}

// Fills a file just made: the old file's permissions when there was one (a new file has its
// umask already), the data, and a flush to the disk. errno says why when it fails.
bool fillFile(int fd, const Existing& old, std::string_view data) {
    return (!old.exists || ::fchmod(fd, old.mode) == 0) && writeAll(fd, data) && ::fsync(fd) == 0;
}

// --- Replacing a set of files ---------------------------------------------------------------
//
// Every folder a file is replaced in gets a staging folder inside it: a rename works only within
// one file system, and the folder itself may be a mount point, so beside it (in its parent) could
// be another file system, or a place the user cannot write to. Files that symbolic links lead to
// in other folders are staged in a staging folder of their own there, for the same reason.
//
// The staging folder in the folder asked for is the run's main one: it alone says whether the run
// finished (its "done"), and it lists the others (the '@' lines of its plan), each of which names
// it back ('^'). A later call that finds a run's folders with their locks free undoes the run if it
// was not done, from what the staging folders still hold, and then removes them. Those steps are
// the same ones a failing run takes to put things back itself.

// One line of a plan: '=' a file that existed and is replaced, '+' a file that is made, '@' the
// path of another staging folder of the run, '^' the path of the run's main staging folder. Lines
// end with a NUL, which no path holds; a line cut short by a kill is dropped.
struct PlanEntry {
    char kind = '=';
    std::string text;
};

std::vector<PlanEntry> parsePlan(const std::string& bytes) {
    std::vector<PlanEntry> plan;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find('\0', start);
        if (end == std::string::npos) {
            break;
        }
        if (end > start + 1) {
            plan.push_back({bytes[start], bytes.substr(start + 1, end - start - 1)});
        }
        start = end + 1;
    }
    return plan;
}

// The plan of a staging folder; none yet (a run killed before it had planned) is an empty plan.
// Nothing when it is there but cannot be read: then what the run did is not known.
std::optional<std::vector<PlanEntry>> readPlan(const fs::path& staging) {
    const FileRead read = readRegularFile(staging / kPlanFile, kMaxPlanBytes);
    if (read.status == FileReadStatus::missing) {
        return std::vector<PlanEntry>{};
    }
    if (!read.ok()) {
        return std::nullopt;
    }
    return parsePlan(read.data);
}

std::string unreadablePlan(const fs::path& staging) {
    return "cannot read what the interrupted earlier replace in " + staging.string() + " did";
}

// Puts back what a run replaced in one folder, judged from what its staging folder still holds:
// an old file kept in old/ goes back over whatever is there (when it was not replaced yet, old/
// holds a hard link to it, and renaming a file over itself leaves it as it is), and a file the run
// made is removed once its new version has left new/. Empty when all went back, else the names
// that did not, with why.
std::string putBack(int folderFd, int stagingFd, const std::vector<PlanEntry>& plan) {
    const Fd newFolder = openFolderAt(stagingFd, kNewFolder);
    const Fd oldFolder = openFolderAt(stagingFd, kOldFolder);
    std::string failures;
    const auto note = [&failures](const std::string& name) {
        failures += (failures.empty() ? "" : ", ") + name + " (" + errorText(errno) + ")";
    };
    for (const PlanEntry& entry : plan) {
        const char* name = entry.text.c_str();
        if (entry.kind == '=' && oldFolder.ok() && existsAt(oldFolder.get(), entry.text)) {
            if (::renameat(oldFolder.get(), name, folderFd, name) != 0) {
                note(entry.text);
            }
        } else if (entry.kind == '+' &&
                   !(newFolder.ok() && existsAt(newFolder.get(), entry.text))) {
            if (::unlinkat(folderFd, name, 0) != 0 && errno != ENOENT) {
                note(entry.text);
            }
        }
    }
    return failures;
}

// Removes a staging folder in an order that a kill at any moment leaves safe: the plan goes first,
// so that what is left is never undone again in part, and the lock last, so that until the end
// a staging folder without a lock is empty.
void removeStaging(const fs::path& staging) {
    std::error_code ignored;
    fs::remove(staging / kPlanFile, ignored);
    for (auto it = fs::directory_iterator(staging, ignored); it != fs::directory_iterator();
         it.increment(ignored)) {
        if (it->path().filename() != kLockFile) {
            fs::remove_all(it->path(), ignored);
        }
    }
    fs::remove(staging / kLockFile, ignored);
    fs::remove(staging, ignored);
}

// A staging folder opened with its lock taken: nobody else is at work in it.
struct LockedStaging {
    fs::path path;
    Fd folder;
    Fd lock;
};

enum class LockResult { locked, busy, gone };

// Takes the lock of a staging folder without waiting. One without a lock file is either being made
// at this moment or was left by a writer killed right after making it; either way it is empty,
// and removing it costs the writer only a fresh try.
LockResult lockStaging(int parentFd, const fs::path& path, LockedStaging& out) {
    const std::string entry = path.filename().string();
    out.path = path;
    out.folder = openFolderAt(parentFd, entry.c_str());
    if (!out.folder.ok()) {
        return LockResult::gone;
    }
    out.lock = Fd(::openat(out.folder.get(), kLockFile, O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!out.lock.ok()) {
        if (errno == ENOENT && ::unlinkat(parentFd, entry.c_str(), AT_REMOVEDIR) == 0) {
            return LockResult::gone;
        }
        return LockResult::busy;
    }
    if (::flock(out.lock.get(), LOCK_EX | LOCK_NB) != 0) {
        return LockResult::busy;
    }
    if (!stillNamed(out.folder.get(), kLockFile, out.lock.get())) {
        return LockResult::gone;
    }
    return LockResult::locked;
}

// The folders of this call, each with the lock that makes calls on it take turns.
struct HeldFolder {
    dev_t dev = 0;
    ino_t ino = 0;
};

bool isHeld(const std::vector<HeldFolder>& held, const struct stat& info) {
    return std::any_of(held.begin(), held.end(), [&info](const HeldFolder& h) {
        return h.dev == info.st_dev && h.ino == info.st_ino;
    });
}

// Waits for the folder's turn lock. Where the file system has no locks, calls do not take turns,
// which is no worse than before; the staging folders' own locks still keep them apart.
void lockFolder(int fd) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

std::string inUse(const fs::path& folder) {
    return "an interrupted earlier replace cannot be finished while " + folder.string() +
           " is in use";
}

// Finishes a killed run whose main staging folder is locked here: undoes it when it was not done,
// then removes its staging folders, the others first so that no other staging folder is ever left
// without its main one while it may still have to be undone. Gives the reason when the run cannot
// be finished now; its folders then stay for a later call.
std::string finishRun(int mainParentFd, const LockedStaging& main,
                      const std::vector<HeldFolder>& held) {
    const std::optional<std::vector<PlanEntry>> read = readPlan(main.path);
    if (!read) {
        return unreadablePlan(main.path);
    }
    const std::vector<PlanEntry>& plan = *read;
    const bool done = existsAt(main.folder.get(), kDoneFile);
    struct stat mainInfo {};
    if (::fstat(main.folder.get(), &mainInfo) != 0) {
        return main.path.string() + ": " + errorText(errno);
    }
    struct Other {
        Fd parent;
        LockedStaging staging;
        std::vector<PlanEntry> plan;
    };
    std::vector<Other> others;
    for (const PlanEntry& entry : plan) {
        if (entry.kind != '@') {
            continue;
        }
        const fs::path path(entry.text);
        Other other{openFolder(path.parent_path()), {}, {}};
        struct stat parentInfo {};
        if (!other.parent.ok() || ::fstat(other.parent.get(), &parentInfo) != 0) {
            continue;  // its folder is gone, and nothing there can be put back
        }
        // Replacing in that folder is another call's turn unless this call holds it already.
        if (!isHeld(held, parentInfo) && ::flock(other.parent.get(), LOCK_EX | LOCK_NB) != 0 &&
            errno == EWOULDBLOCK) {
            return inUse(path.parent_path());
        }
        const LockResult lock = lockStaging(other.parent.get(), path, other.staging);
        if (lock == LockResult::gone) {
            continue;
        }
        if (lock == LockResult::busy) {
            return path.string() + " is in use";
        }
        std::optional<std::vector<PlanEntry>> otherPlan = readPlan(path);
        if (!otherPlan) {
            return unreadablePlan(path);
        }
        other.plan = std::move(*otherPlan);
        // Only a staging folder that names this one back belongs to the run.
        const auto owner = std::find_if(other.plan.begin(), other.plan.end(),
                                        [](const PlanEntry& e) { return e.kind == '^'; });
        struct stat ownerInfo {};
        if (owner == other.plan.end() || ::stat(owner->text.c_str(), &ownerInfo) != 0 ||
            !sameFile(ownerInfo, mainInfo)) {
            continue;
        }
        others.push_back(std::move(other));
    }
    if (!done) {
        for (const Other& other : others) {
            const std::string failures =
                putBack(other.parent.get(), other.staging.folder.get(), other.plan);
            if (!failures.empty()) {
                return "cannot put back " + failures + " in " +
                       other.staging.path.parent_path().string();
            }
            syncFolder(other.parent.get());
        }
        const std::string failures = putBack(mainParentFd, main.folder.get(), plan);
        if (!failures.empty()) {
            return "cannot put back " + failures + " in " + main.path.parent_path().string();
        }
        syncFolder(mainParentFd);
    }
    for (const Other& other : others) {
        removeStaging(other.staging.path);
        syncFolder(other.parent.get());
    }
    removeStaging(main.path);
    syncFolder(mainParentFd);
    return {};
}

// Finishes the killed runs whose staging folders are in the folder. Staging folders in use are
// left alone. Gives the reason when a run that touched this folder cannot be finished now: this
// call must not go on then, or undoing that run later would undo this one's files too.
std::string finishEarlierRuns(const fs::path& folder, int folderFd,
                              const std::vector<HeldFolder>& held) {
    std::vector<std::string> entries;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (isTemporaryName(entry->d_name, kStagingPrefix)) {
                entries.emplace_back(entry->d_name);
            }
        }
        ::closedir(dir);
    }
    for (const std::string& entry : entries) {
        LockedStaging staging;
        if (lockStaging(folderFd, folder / entry, staging) != LockResult::locked) {
            continue;
        }
        const std::optional<std::vector<PlanEntry>> read = readPlan(staging.path);
        if (!read) {
            return unreadablePlan(staging.path);
        }
        const std::vector<PlanEntry>& plan = *read;
        const auto owner = std::find_if(plan.begin(), plan.end(),
                                        [](const PlanEntry& e) { return e.kind == '^'; });
        if (owner == plan.end()) {
            if (std::string why = finishRun(folderFd, staging, held); !why.empty()) {
                return why;
            }
            continue;
        }
        // Another folder's run: its main staging folder decides, so that run is finished from
        // there, its folder's turn taken first as the run itself and any call finishing it do (a
        // main staging folder found locked then belongs to a run that is still going on). Without
        // a main staging folder (removed at the run's end, or the run was killed before it had
        // planned anything) nothing of this one was ever moved into place, and it just goes.
        const fs::path mainPath(owner->text);
        const Fd mainParent = openFolder(mainPath.parent_path());
        struct stat parentInfo {};
        if (mainParent.ok() && ::fstat(mainParent.get(), &parentInfo) == 0 &&
            !isHeld(held, parentInfo) && ::flock(mainParent.get(), LOCK_EX | LOCK_NB) != 0 &&
            errno == EWOULDBLOCK) {
            return inUse(mainPath.parent_path());
        }
        LockedStaging main;
        const LockResult mainLock =
            mainParent.ok() ? lockStaging(mainParent.get(), mainPath, main) : LockResult::gone;
        if (mainLock == LockResult::gone) {
            removeStaging(staging.path);
            syncFolder(folderFd);
            continue;
        }
        if (mainLock == LockResult::busy) {
            continue;  // its run is still going on
        }
        staging = LockedStaging{};  // finishRun takes this folder's lock itself
        if (std::string why = finishRun(mainParent.get(), main, held); !why.empty()) {
            return why;
        }
    }
    return {};
}

// A file to be replaced: its name in the folder it is replaced in, and what to write.
struct Staged {
    std::string name;
    fs::path shown;  // its path, for messages
    const std::string* data = nullptr;
    Existing old;
    bool keptAsLink = false;  // old/ holds a hard link to the old file
};

// One folder files are replaced in, with the staging folder of this run there.
struct Place {
    fs::path folder;
    Fd folderFd;
    struct stat info {};
    fs::path staging;  // empty until made
    Fd stagingFd;
    Fd lock;
    Fd newFolder;
    Fd oldFolder;
    std::vector<Staged> files;
};

// Makes and locks this run's staging folder in the place, with its new/ and old/ folders and the
// "pending" file whose rename to "done" marks the run finished, made now so that the step that
// finishes the run needs no room on the disk.
std::string makeStaging(Place& place) {
    const auto cannot = [&place](int error) {
        const std::string file =
            place.files.empty() ? "" : "cannot write " + place.files.front().shown.string() + ": ";
        return file + "no staging folder can be made in " + place.folder.string() + ": " +
               errorText(error);
    };
    const auto discard = [&place](int error) {
        removeStaging(place.staging);
        place.staging.clear();
        return error;
    };
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        std::string path = (place.folder / (std::string(kStagingPrefix) + "XXXXXX")).string();
        if (::mkdtemp(path.data()) == nullptr) {
            return cannot(errno);
        }
        const std::string entry = fs::path(path).filename().string();
        place.staging = path;
        // Gone again at any step below: another call took it for a leftover and removed it.
        place.stagingFd = openFolderAt(place.folderFd.get(), entry.c_str());
        if (!place.stagingFd.ok()) {
            continue;
        }
        const int staging = place.stagingFd.get();
        place.lock = Fd(
            ::openat(staging, kLockFile, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!place.lock.ok()) {
            if (errno == ENOENT) {
                continue;
            }
            return cannot(discard(errno));
        }
        if (::flock(place.lock.get(), LOCK_EX) != 0) {
            return cannot(discard(errno));
        }
        if (!stillNamed(staging, kLockFile, place.lock.get()) ||
            !stillNamed(place.folderFd.get(), entry.c_str(), staging)) {
            continue;
        }
        const Fd pending(::openat(staging, kPendingFile,
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!pending.ok() || ::mkdirat(staging, kNewFolder, 0700) != 0 ||
            ::mkdirat(staging, kOldFolder, 0700) != 0) {
            return cannot(discard(errno));
        }
        place.newFolder = openFolderAt(staging, kNewFolder);
        place.oldFolder = openFolderAt(staging, kOldFolder);
        return {};
    }
    place.staging.clear();
    return "cannot keep a staging folder in " + place.folder.string();
}

std::string writePlan(const Place& place, const std::string& bytes) {
    const Fd fd(::openat(place.stagingFd.get(), kPlanFile,
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.ok() || !writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0) {
        return "cannot write the plan in " + place.staging.string() + ": " + errorText(errno);
    }
    syncFolder(place.stagingFd.get());
    return {};
}

std::string planLine(char kind, const std::string& text) {
    std::string line(1, kind);
    line += text;
    line += '\0';
    return line;
}

bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The run once the folders are found and locked: everything that can fail before a file is
// replaced is done first, and what is replaced after is put back on a failure.
class Replace {
public:
    Replace(std::vector<Place>& places, const ReplaceFaults& faults)
        : m_places(places), m_faults(faults) {}
    ~Replace() {
        if (!m_keep) {
            for (const Place& place : m_places) {
                if (!place.staging.empty()) {
                    removeStaging(place.staging);
                }
            }
        }
    }
    Replace(const Replace&) = delete;
    Replace& operator=(const Replace&) = delete;

    // Empty on success, else the one line that says why, and whether files were put back.
    std::string run() {
        const auto none = [](const std::string& why) { return why + std::string(kNoneReplaced); };
        for (Place& place : m_places) {
            if (std::string why = makeStaging(place); !why.empty()) {
                return none(why);
            }
        }
        for (Place& place : m_places) {
            for (Staged& file : place.files) {
                if (std::string why = stage(place, file); !why.empty()) {
                    return none(why);
                }
            }
        }
        if (std::string why = writePlans(); !why.empty()) {
            return none(why);
        }
        if (std::string why = keepOldFiles(); !why.empty()) {
            return none(why);
        }
        for (Place& place : m_places) {
            for (Staged& file : place.files) {
                if (std::string why = moveIntoPlace(place, file); !why.empty()) {
                    return why + putEverythingBack();
                }
            }
        }
        for (const Place& place : m_places) {
            syncFolder(place.folderFd.get());
        }
        const Place& main = m_places.front();
        if (::renameat(main.stagingFd.get(), kPendingFile, main.stagingFd.get(), kDoneFile) != 0) {
            return "cannot finish the replace in " + main.folder.string() + ": " +
                   errorText(errno) + putEverythingBack();
        }
        syncFolder(main.stagingFd.get());
        fault(ReplaceStep::cleanup, {});
        // The others first: a main staging folder is never gone while another may still need it.
        for (size_t i = m_places.size(); i-- > 0;) {
            removeStaging(m_places[i].staging);
            m_places[i].staging.clear();
            syncFolder(m_places[i].folderFd.get());
        }
        return {};
    }

private:
    int fault(ReplaceStep step, const std::string& name) const {
        return m_faults ? m_faults(step, name) : 0;
    }

    std::string stage(const Place& place, const Staged& file) const {
        const Fd fd(::openat(place.newFolder.get(), file.name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        int error = fd.ok() ? fault(ReplaceStep::write, file.name) : errno;
        if (error == 0 && !fillFile(fd.get(), file.old, *file.data)) {
            error = errno;
        }
        if (error != 0) {
            return "cannot write " + file.shown.string() + ": " + errorText(error);
        }
        return {};
    }

    std::string writePlans() const {
        // The others' plans first: a main plan is the sign that files may have been moved.
        const Place& main = m_places.front();
        std::error_code error;
        const fs::path mainPath = fs::absolute(main.staging, error);
        if (error && m_places.size() > 1) {
            return "cannot find where " + main.staging.string() + " is: " + error.message();
        }
        std::string mainPlan;
        for (size_t i = 1; i < m_places.size(); ++i) {
            const Place& other = m_places[i];
            const fs::path otherPath = fs::absolute(other.staging, error);
            if (error) {
                return "cannot find where " + other.staging.string() + " is: " + error.message();
            }
            std::string plan = planLine('^', mainPath.string());
            for (const Staged& file : other.files) {
                plan += planLine(file.old.exists ? '=' : '+', file.name);
            }
            if (std::string why = writePlan(other, plan); !why.empty()) {
                return why;
            }
            mainPlan += planLine('@', otherPath.string());
        }
        for (const Staged& file : main.files) {
            mainPlan += planLine(file.old.exists ? '=' : '+', file.name);
        }
        return writePlan(main, mainPlan);
    }

    // Hard links to the old files, so that each is replaced in one rename and can be put back.
    // Where the file system has no hard links, the old file is moved aside just before its
    // replacement instead, which leaves its name missing for that moment.
    std::string keepOldFiles() {
        for (Place& place : m_places) {
            for (Staged& file : place.files) {
                if (!file.old.exists) {
                    continue;
                }
                const char* name = file.name.c_str();
                if (::linkat(place.folderFd.get(), name, place.oldFolder.get(), name, 0) == 0) {
                    file.keptAsLink = true;
                } else if (errno != EPERM && errno != EMLINK && errno != EOPNOTSUPP) {
                    return "cannot keep the old " + file.shown.string() + ": " + errorText(errno);
                }
            }
            syncFolder(place.oldFolder.get());
        }
        return {};
    }

    std::string moveIntoPlace(const Place& place, const Staged& file) {
        const char* name = file.name.c_str();
        int error = fault(ReplaceStep::rename, file.name);
        if (error == 0 && file.old.exists && !file.keptAsLink &&
            ::renameat(place.folderFd.get(), name, place.oldFolder.get(), name) != 0) {
            error = errno;
        }
        if (error == 0 &&
            ::renameat(place.newFolder.get(), name, place.folderFd.get(), name) != 0) {
            error = errno;
        }
        if (error != 0) {
            return "cannot replace " + file.shown.string() + ": " + errorText(error);
        }
        return {};
    }

    // After a failure midway: the old files go back. When one cannot, the staging folders stay,
    // with the old files in them, and the next call tries again.
    std::string putEverythingBack() {
        std::string failures;
        for (const Place& place : m_places) {
            std::vector<PlanEntry> plan;
            for (const Staged& file : place.files) {
                plan.push_back({file.old.exists ? '=' : '+', file.name});
            }
            const std::string missed = putBack(place.folderFd.get(), place.stagingFd.get(), plan);
            if (!missed.empty()) {
                failures += (failures.empty() ? "" : ", ") + missed;
            }
            syncFolder(place.folderFd.get());
        }
        if (!failures.empty()) {
            m_keep = true;
            return "; and " + failures + " could not be put back (the old files are in " +
                   m_places.front().staging.string() + ")";
        }
        return "; the files replaced so far were put back";
    }

    std::vector<Place>& m_places;
    const ReplaceFaults& m_faults;
    bool m_keep = false;
};

// A wait as the reason for giving up shows it: "5 s", or "250 ms" when it is no whole second.
std::string waitText(std::chrono::milliseconds wait) {
    return wait.count() % 1000 == 0 ? std::to_string(wait.count() / 1000) + " s"
                                    : std::to_string(wait.count()) + " ms";
}

// The lock file of an update, opened. Something that is not a regular file in its place is never
// opened (opening a device can have effects of its own); one that may not be written to, as when
// another user made it, is opened for reading, which takes a lock as well.
Fd openLockFile(const fs::path& lockFile, const std::string& cannotWrite, std::string* reason) {
    struct stat info {};
    if (::lstat(lockFile.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        fail(reason, cannotWrite + ": its lock file " + lockFile.string() + " cannot be used: " +
                         (S_ISLNK(info.st_mode) ? std::string("it is a symbolic link")
                                                : readRegularFile(lockFile, 0).reason));
        return Fd();
    }
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Fd fd(::open(lockFile.c_str(), O_RDWR | O_CREAT | kFlags, 0666));
    if (!fd.ok() && errno == EACCES) {
        fd = Fd(::open(lockFile.c_str(), O_RDONLY | kFlags));
    }
    if (!fd.ok()) {
        fail(reason, cannotWrite + ": cannot make its lock file " + lockFile.string() + ": " +
                         errorText(errno));
        return Fd();
    }
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        fail(reason, cannotWrite + ": its lock file " + lockFile.string() +
                         " cannot be used: it is not a regular file");
        return Fd();
    }
    return fd;
}

}  // namespace

UpdateLock::~UpdateLock() {
    if (m_fd >= 0) {
        ::close(m_fd);  // lets the lock go
    }
}

UpdateLock::UpdateLock(UpdateLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

UpdateLock& UpdateLock::operator=(UpdateLock&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

bool UpdateLock::lock(const std::filesystem::path& file, std::chrono::milliseconds wait,
                      std::string* reason) {
    *this = UpdateLock();
    const std::string cannotWrite = "cannot write " + file.string();
    std::string why;
    const std::optional<fs::path> target = followLinks(file, &why);
    if (!target) {
        return fail(reason, cannotWrite + ": " + why);
    }
    // Something that is no regular file is refused before a lock file is made beside it: a
    // link to a device would otherwise have one made in /dev.
    if (const Existing old = inspectTarget(*target, file); !old.refusal.empty()) {
        return fail(reason, old.refusal);
    }
    const std::string name = target->filename().string();
    const fs::path folder = target->has_parent_path() ? target->parent_path() : fs::path(".");
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        return fail(reason, "cannot make the folder " + folder.string() + ": " + error.message());
    }
    const fs::path lockFile = folder / ("." + name + ".lock");

    // flock itself waits without end, and only a signal would cut its wait short: a timer signal
    // is the whole process's, which a settings module has no business taking over. So the lock
    // is asked for without waiting, again and again with growing pauses, until the time is up.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::chrono::milliseconds pause{1};
    constexpr std::chrono::milliseconds kLongestPause{25};
    while (true) {
        Fd fd = openLockFile(lockFile, cannotWrite, reason);
        if (!fd.ok()) {
            return false;
        }
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            // A lock file that somebody removed or replaced meanwhile locks nothing the other
            // writers look at: the one now named so is locked instead.
            struct stat mine {};
            struct stat named {};
            if (::fstat(fd.get(), &mine) == 0 && ::lstat(lockFile.c_str(), &named) == 0 &&
                sameFile(mine, named)) {
                m_fd = fd.release();
                return true;
            }
        } else if (errno != EWOULDBLOCK && errno != EINTR) {
            // No locks on this file system (ENOLCK, EOPNOTSUPP): the update goes on without.
            m_fd = fd.release();
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return fail(reason, cannotWrite + ": another program is writing it and has not " +
                                    "finished within " + waitText(wait) + " (it holds the lock " +
                                    lockFile.string() + ")");
        }
        std::this_thread::sleep_for(
            std::min(pause, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now)));
        pause = std::min(pause * 2, kLongestPause);
    }
}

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
    std::string why;
    const std::optional<fs::path> target = followLinks(file, &why);
    if (!target) {
        return fail(reason, "cannot write " + file.string() + ": " + why);
    }
    const Existing old = inspectTarget(*target, file);
    if (!old.refusal.empty()) {
        return fail(reason, old.refusal);
    }
    std::error_code error;
    const fs::path folder = target->has_parent_path() ? target->parent_path() : fs::path(".");
    fs::create_directories(folder, error);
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
    bool ok = fillFile(fd, old, data);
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
    const Fd dir = openFolder(folder);
    syncFolder(dir.get());
    return true;
}

bool atomicReplaceFiles(const std::filesystem::path& folder,
                        const std::map<std::string, std::string>& files, std::string* reason,
                        const ReplaceFaults& faults) {
    const std::string kNone(kNoneReplaced);
    for (const auto& [name, data] : files) {
        if (!isPlainName(name)) {
            return fail(reason, "\"" + name + "\" is not a plain file name" + kNone);
        }
    }
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        return fail(reason,
                    "cannot make the folder " + folder.string() + ": " + error.message() + kNone);
    }

    // Where each file is replaced: the folder, or the folder of the file a link in it leads to.
    std::vector<Place> places;
    const auto placeFor = [&places](const fs::path& dir, std::string& why) -> Place* {
        Fd fd = openFolder(dir);
        struct stat info {};
        if (!fd.ok() || ::fstat(fd.get(), &info) != 0) {
            why = "cannot open the folder " + dir.string() + ": " + errorText(errno);
            return nullptr;
        }
        for (Place& place : places) {
            if (sameFile(place.info, info)) {
                return &place;
            }
        }
        Place& place = places.emplace_back();
        place.folder = dir;
        place.folderFd = std::move(fd);
        place.info = info;
        return &place;
    };
    std::string why;
    if (placeFor(folder, why) == nullptr) {
        return fail(reason, why + kNone);
    }
    // Everything is looked at before any folder a link leads to is made.
    struct Target {
        std::string name;  // as asked for
        const std::string* data;
        fs::path path;  // the file the links end at
        Existing old;
    };
    std::vector<Target> targets;
    for (const auto& [name, data] : files) {
        const std::optional<fs::path> target = followLinks(folder / name, &why);
        if (!target) {
            return fail(reason, (folder / name).string() + ": " + why + kNone);
        }
        Existing old = inspectTarget(*target, folder / name);
        if (!old.refusal.empty()) {
            return fail(reason, old.refusal + kNone);
        }
        targets.push_back({name, &data, *target, std::move(old)});
    }
    for (Target& target : targets) {
        const fs::path dir = target.path.parent_path();
        fs::create_directories(dir, error);
        if (error) {
            return fail(reason,
                        "cannot make the folder " + dir.string() + ": " + error.message() + kNone);
        }
        Place* place = placeFor(dir, why);
        if (place == nullptr) {
            return fail(reason, why + kNone);
        }
        const std::string targetName = target.path.filename().string();
        for (const Staged& other : place->files) {
            if (other.name == targetName) {
                return fail(reason, (folder / target.name).string() + " and " +
                                        other.shown.string() + " are the same file" + kNone);
            }
        }
        place->files.push_back(
            {targetName, target.path, target.data, std::move(target.old), false});
    }

    // Calls on the same folders take turns, the folders locked in one order so that two calls
    // sharing folders cannot each wait for the other.
    std::vector<Place*> order;
    std::vector<HeldFolder> held;
    for (Place& place : places) {
        order.push_back(&place);
        held.push_back({place.info.st_dev, place.info.st_ino});
    }
    std::sort(order.begin(), order.end(), [](const Place* a, const Place* b) {
        return std::tie(a->info.st_dev, a->info.st_ino) < std::tie(b->info.st_dev, b->info.st_ino);
    });
    for (const Place* place : order) {
        lockFolder(place->folderFd.get());
    }

    for (Place& place : places) {
        if (std::string unfinished = finishEarlierRuns(place.folder, place.folderFd.get(), held);
            !unfinished.empty()) {
            return fail(reason, unfinished + kNone);
        }
        for (Staged& file : place.files) {
            removeLeftovers(place.folder, file.name);
            // Looked at again: the lock was waited for, and an earlier run may have been undone.
            file.old = inspectTarget(file.shown);
            if (!file.old.refusal.empty()) {
                return fail(reason, file.old.refusal + kNone);
            }
        }
    }

    Replace replace(places, faults);
    if (std::string failure = replace.run(); !failure.empty()) {
        return fail(reason, std::move(failure));
    }
    return true;
}

}  // namespace korvane::files
