// Settings files that are not what they seem: folders, FIFOs, devices, links, unreadable files,
// odd line endings and the leftovers of killed saves. None may hang, crash or lose data.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "files/regular_file.h"
#include "settings/profile_file.h"
#include "settings/search_settings.h"
#include "tests/settings/temp_config.h"

using namespace korvane::files;
using namespace korvane::settings;

namespace {

namespace fs = std::filesystem;

// The exact text a save of savedValues() writes to a new file: the header, then K1, K2, K3 and
// skor in that order. The checks below compare it byte for byte, so the two must change together.
constexpr const char* kSaved = "[options]\nK1=301\nK2=41\nK3=8\nskor=10\n";

// Each value is one more than its default (300, 40, 7, 9), so a save that wrote the defaults by
// mistake would show up in the file.
SearchSettings savedValues() {
    return SearchSettings{301, 41, 8, 10};
}

// The effective user is the one asked for, since the kernel's permission checks go by it and not
// by the real user.
bool isRoot() {
    return ::geteuid() == 0;
}

// The folder is read in no fixed order, so the names are sorted to be compared with a literal
// list. Names with a leading dot are listed too, which is how the checks see lock files and
// temporary files.
std::vector<std::string> folderEntries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReadRegularFile, OnlyRegularFilesUpToTheCap) {
    TempConfig config;
    const fs::path dir = config.dir();
    config.write(dir / "plain", "12345");
    // Opening a FIFO for reading normally waits until a writer comes. Nothing here ever writes, so
    // a reader that opened it in the plain way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero");
    fs::create_symlink("plain", dir / "link");
    fs::create_symlink("nowhere", dir / "dangling");
    struct Case {
        const char* name;
        fs::path file;
        // The largest size that is still read: the five bytes of "plain" pass with a cap of 5 and
        // are refused with a cap of 4, and then no part of the data is handed out.
        uint64_t cap;
        FileReadStatus status;
        std::string data;
    };
    // Links are followed before the kind of file is judged, so "link" gives the bytes of "plain"
    // while "zero" is refused as a device. A link to nothing counts as missing, but a path that
    // goes through a regular file as if it were a folder counts as unreadable.
    const Case cases[] = {
        {"regular file", dir / "plain", 5, FileReadStatus::ok, "12345"},
        {"through a link", dir / "link", 100, FileReadStatus::ok, "12345"},
        {"one byte over the cap", dir / "plain", 4, FileReadStatus::tooLarge, ""},
        {"missing", dir / "missing", 100, FileReadStatus::missing, ""},
        {"dangling link", dir / "dangling", 100, FileReadStatus::missing, ""},
        {"folder", dir, 100, FileReadStatus::notRegular, ""},
        {"FIFO without a writer", dir / "fifo", 100, FileReadStatus::notRegular, ""},
        {"link to /dev/zero", dir / "zero", 100, FileReadStatus::notRegular, ""},
        {"/dev/urandom", "/dev/urandom", 100, FileReadStatus::notRegular, ""},
        {"inside a file", dir / "plain" / "x", 100, FileReadStatus::unreadable, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileRead read = readRegularFile(c.file, c.cap);
        EXPECT_EQ(read.status, c.status) << read.reason;
        EXPECT_EQ(read.data, c.data);
        // The reason is empty exactly when the read succeeded, so even a file that is merely
        // missing comes with an explanation.
        EXPECT_EQ(read.reason.empty(), c.status == FileReadStatus::ok) << read.reason;
    }
}

// One hostile settings file each: what loading gives, whether the save is made, and what the
// folder holds afterwards.
TEST(HostileSettingsFile, LoadsFallBackAndSavesLoseNothing) {
    struct Case {
        const char* name;
        // Runs before the load, in a fresh temporary folder. Cases that make a FIFO or a link
        // themselves first create the parent folder, because neither mkfifo nor create_symlink
        // does.
        std::function<void(const TempConfig&, const fs::path& file)> prepare;
        SearchSettings loaded;  // what loadSettings gives from the defaults
        bool saved;
        std::function<void(const TempConfig&, const fs::path& file)> check;
    };
    const SearchSettings defaults;
    const Case cases[] = {
        {"a folder", [](const TempConfig&, const fs::path& file) { fs::create_directories(file); },
         defaults, false,
         [](const TempConfig&, const fs::path& file) { EXPECT_TRUE(fs::is_directory(file)); }},
        {"a FIFO",
         [](const TempConfig&, const fs::path& file) {
             fs::create_directories(file.parent_path());
             // An ASSERT inside a lambda returns from the lambda alone, so after a failure here
             // the loop still goes on to the load, the save and the check.
             ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
         },
         defaults, false,
         [](const TempConfig&, const fs::path& file) { EXPECT_TRUE(fs::is_fifo(file)); }},
        {"a link to /dev/zero",
         [](const TempConfig&, const fs::path& file) {
             fs::create_directories(file.parent_path());
             fs::create_symlink("/dev/zero", file);
         },
         defaults, false,
         [](const TempConfig&, const fs::path& file) {
             // read_symlink gives the link's own target without following it, so this proves that
             // the link itself is still there and was not swapped for a regular file.
             EXPECT_EQ(fs::read_symlink(file), "/dev/zero");
         }},
        {"a bare CR after the section",
         [](const TempConfig& c, const fs::path& file) { c.write(file, "[options]\r"); }, defaults,
         true,
         [](const TempConfig& c, const fs::path& file) {
             // The lone CR is kept and completed with a newline, so the header stays a line of its
             // own. The keys added after it end in a plain newline, as the file had no complete CR
             // LF line to copy.
             EXPECT_EQ(c.read(file), "[options]\r\nK1=301\nK2=41\nK3=8\nskor=10\n");
         }},
        {"a bare CR after another key",
         [](const TempConfig& c, const fs::path& file) { c.write(file, "[options]\nx=1\r"); },
         defaults, true,
         [](const TempConfig& c, const fs::path& file) {
             const std::string text = c.read(file);
             // The value is "1" without the CR. Had the new lines been joined to this one, x would
             // have swallowed them.
             EXPECT_EQ(findProfileString(text, "options", "x"), "1");
             EXPECT_EQ(text, "[options]\nx=1\r\nK1=301\nK2=41\nK3=8\nskor=10\n");
         }},
        {"a bare CR in another section",
         [](const TempConfig& c, const fs::path& file) { c.write(file, "[a]\nx=1\r"); }, defaults,
         true,
         [](const TempConfig& c, const fs::path& file) {
             // Here [options] is missing and has to be added after the unfinished line; the value
             // of x must come through that unchanged.
             EXPECT_EQ(findProfileString(c.read(file), "a", "x"), "1");
         }},
        {"a link to a file in another folder",
         [](const TempConfig& c, const fs::path& file) {
             // Only K1 is given, so the load takes 5 from the file and leaves 40, 7 and 9 from the
             // defaults.
             c.write(c.file("real/settings.ini"), "; mine\n[options]\nK1=5\n");
             fs::create_directories(file.parent_path());
             // A relative target counts from the folder of the link, not from the working
             // directory, so this one leads out of korvane/ and into real/.
             fs::create_symlink("../real/settings.ini", file);
         },
         SearchSettings{5, 40, 7, 9}, true,
         [](const TempConfig& c, const fs::path& file) {
             EXPECT_EQ(fs::read_symlink(file), "../real/settings.ini");
             EXPECT_EQ(c.read(c.file("real/settings.ini")),
                       "; mine\n[options]\nK1=301\nK2=41\nK3=8\nskor=10\n");
             // The lock lies beside the file the link ends at, where every writer finds it.
             EXPECT_EQ(folderEntries(c.file("real")),
                       (std::vector<std::string>{".settings.ini.lock", "settings.ini"}));
             // Nothing but the link may lie in its own folder: no lock, and no temporary file
             // either.
             EXPECT_EQ(folderEntries(file.parent_path()), std::vector<std::string>{"korvane.ini"});
         }},
        {"a link to a link to nothing",
         [](const TempConfig& c, const fs::path& file) {
             fs::create_directories(file.parent_path());
             fs::create_symlink("second", file);
             // The chain runs from korvane.ini to "second" and on to made/settings.ini. That last
             // file does not exist although its folder does, so the load finds no file and the
             // save has to create it at the end of the chain.
             fs::create_symlink(c.file("made/settings.ini"), file.parent_path() / "second");
             fs::create_directories(c.file("made"));
         },
         defaults, true,
         [](const TempConfig& c, const fs::path& file) {
             EXPECT_TRUE(fs::is_symlink(file));
             EXPECT_EQ(c.read(c.file("made/settings.ini")), kSaved);
         }},
        {"leftovers of killed saves",
         [](const TempConfig& c, const fs::path& file) {
             c.write(file, kSaved);
             // Only the first two names have the form of a temporary file of this settings file:
             // ".korvane.ini." and six letters or digits. The others each miss it by one point: no
             // suffix, a suffix of three letters, another file's name, or no leading dot.
             for (const char* name :
                  {".korvane.ini.a1B2c3", ".korvane.ini.ZZZZZZ", ".korvane.ini.",
                   ".korvane.ini.bak", ".other.ini.a1B2c3", "korvane.ini.a1B2c3"}) {
                 c.write(file.parent_path() / name, "half a save");
             }
         },
         savedValues(), true,
         [](const TempConfig& c, const fs::path& file) {
             // The names ending in a1B2c3 and ZZZZZZ after ".korvane.ini." are gone and the near
             // misses are all still there. The lock file is new: the save made it and leaves it in
             // place.
             EXPECT_EQ(folderEntries(file.parent_path()),
                       (std::vector<std::string>{".korvane.ini.", ".korvane.ini.bak",
                                                 ".korvane.ini.lock", ".other.ini.a1B2c3",
                                                 "korvane.ini", "korvane.ini.a1B2c3"}));
             EXPECT_EQ(c.read(file), kSaved);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempConfig config;
        const fs::path file = config.file("korvane/korvane.ini");
        c.prepare(config, file);
        // A new SearchSettings already holds the defaults, and a load overwrites only what it
        // finds, so an unusable file must leave 300 and 9 here.
        SearchSettings settings;
        loadSettings(settings, file);
        EXPECT_EQ(settings.K1, c.loaded.K1);
        EXPECT_EQ(settings.skor, c.loaded.skor);
        // The save comes after the load, so that the load meets the file just as prepare left it.
        EXPECT_EQ(saveSettings(savedValues(), file), c.saved);
        c.check(config, file);
    }
}

// Every refusal names the file as it was given, and says why it was not read or replaced.
TEST(HostileSettingsFile, ARefusalNamesTheFileAndWhy) {
    struct Case {
        const char* name;
        // A plain function pointer is enough as long as the lambdas capture nothing; one with a
        // capture would not convert to it.
        void (*prepare)(const fs::path& file);
        const char* why;
    };
    // Each text is only a part of the message, searched for with find. For a link the kind named
    // is that of the file at its end, so the link to /dev/zero is called a device.
    const Case cases[] = {
        {"a folder", [](const fs::path& file) { fs::create_directory(file); },
         "is not replaced: it is a folder, not a regular file"},
        {"a FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         "is not replaced: it is a FIFO, not a regular file"},
        {"a link to /dev/zero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
         "is not replaced: it is a device, not a regular file"},
        {"a link to itself", [](const fs::path& file) { fs::create_symlink(file, file); },
         ": too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempConfig config;
        const fs::path file = config.file("korvane.ini");
        c.prepare(file);
        const std::pair<std::string, std::string> entries[] = {{"K1", "5"}};
        std::string reason;
        // The same refusal is asked for twice: here through the writer of keys, which has to read
        // the old file first, and below through the plain replacement of a whole file.
        EXPECT_FALSE(writePrivateProfileStrings("options", entries, file, &reason));
        EXPECT_NE(reason.find(file.string()), std::string::npos) << reason;
        EXPECT_NE(reason.find(c.why), std::string::npos) << reason;
        // Without this, the message of the first call could satisfy the checks of the second.
        reason.clear();
        EXPECT_FALSE(atomicWriteFile(file, "data", &reason));
        EXPECT_NE(reason.find(file.string()), std::string::npos) << reason;
        EXPECT_NE(reason.find(c.why), std::string::npos) << reason;
    }
}

TEST(HostileSettingsFile, ADeviceIsNeverReplaced) {
    if (!isRoot()) {
        GTEST_SKIP() << "only root can make a device node, and only root could replace one";
    }
    TempConfig config;
    // A device node of its own with the numbers of /dev/zero: were it replaced, no real device
    // would be lost.
    const fs::path device = config.file("zero");
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 5)), 0);
    std::string reason;
    EXPECT_FALSE(atomicWriteFile(device, "data", &reason));
    EXPECT_NE(reason.find("not a regular file"), std::string::npos) << reason;
    struct stat info {};
    ASSERT_EQ(::stat(device.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    // The refusal comes before anything is created: there is neither a lock nor a temporary file
    // beside the device.
    EXPECT_EQ(folderEntries(config.dir()), std::vector<std::string>{"zero"});
}

// A file that is there but cannot be read is taken as no file by a load and never replaced. Root
// reads any file, so as root the check runs in a child that has become nobody.
TEST(HostileSettingsFile, AnUnreadableFileIsNeverReplaced) {
    TempConfig config;
    const fs::path file = config.file("korvane.ini");
    const std::string old = "; hand-made\n[colours]\nsea=blue\n[options]\nK1=250\n";
    config.write(file, old);
    // Mode 0200 lets the owner write but not read, so a save that did not look at the old contents
    // first could still go through and lose them.
    ASSERT_EQ(::chmod(file.c_str(), 0200), 0);
    // Nobody must be able to create files in this folder. Otherwise the save would fail for want
    // of that right, and the test would pass without showing anything about the unreadable file.
    ASSERT_EQ(::chmod(config.dir().c_str(), 0777), 0);
    // True when the load kept the default 300 instead of the file's 250 and the save was refused.
    // It returns a bool rather than using EXPECT, because a failure recorded in the child would
    // not reach the parent.
    const auto attempt = [&file]() {
        SearchSettings settings;
        loadSettings(settings, file);
        const bool saved = saveSettings(savedValues(), file);
        return settings.K1 == 300 && !saved;
    };
    if (isRoot()) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child reports by its exit code alone and leaves through _exit, which runs no
        // destructors or exit handlers, so the temporary folder and the test run stay the
        // parent's.
        if (child == 0) {
            // The group has to go first: once setuid has given up root, the process may no longer
            // change its group.
            const bool nobody = ::setgid(65534) == 0 && ::setuid(65534) == 0;
            ::_exit(!nobody ? 2 : attempt() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the file was read or replaced; 2: no nobody";
    } else {
        EXPECT_TRUE(attempt());
    }
    // The owner needs the read permission back before the contents can be compared, unless the
    // test runs as root.
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    EXPECT_EQ(config.read(file), old);
    EXPECT_EQ(folderEntries(config.dir()),
              (std::vector<std::string>{".korvane.ini.lock", "korvane.ini"}));
}

// The temporary file of a save going on at the same time is locked, and is left alone.
TEST(HostileSettingsFile, ATemporaryFileInUseIsKept) {
    TempConfig config;
    const fs::path file = config.file("korvane.ini");
    // The name has the form of a leftover, with six characters after the last dot, so only the
    // lock can keep it from being cleared.
    const fs::path busy = config.file(".korvane.ini.Busy42");
    config.write(busy, "being written");
    const int fd = ::open(busy.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // A flock lock belongs to the open file and not to the process, so the save, which opens the
    // file anew, meets it as a foreign lock even within this one process.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(saveSettings(savedValues(), file));
    EXPECT_TRUE(fs::exists(busy));
    ::close(fd);
    // Closing the only descriptor released the lock, so the same file now counts as a leftover and
    // this save removes it.
    EXPECT_TRUE(saveSettings(savedValues(), file));
    EXPECT_FALSE(fs::exists(busy));
}

// A settings file of many lines: every byte stays, and the four values are found and saved.
TEST(HostileSettingsFile, ALargeFileKeepsEveryByte) {
    TempConfig config;
    const fs::path file = config.file("korvane.ini");
    std::string text = "[options]\nK2=33\n";
    for (int i = 0; i < 200000; ++i) {
        text += "key" + std::to_string(i) + "=" + std::to_string(i * 7) + "\n";
    }
    text += "[other]\nK1=1\n";
    config.write(file, text);
    SearchSettings settings;
    loadSettings(settings, file);
    EXPECT_EQ(settings.K2, 33);
    // The K1=1 in [other] must not be taken for the one in [options], so the default stays in
    // force.
    EXPECT_EQ(settings.K1, 300);
    ASSERT_TRUE(saveSettings(savedValues(), file));
    const std::string after = config.read(file);
    const size_t other = text.find("[other]");
    // The first 16 bytes are "[options]\n" (10) and "K2=33\n" (6). K2 is replaced where it stands,
    // the three missing keys go to the end of their section just before [other], and the K1 of
    // that section stays as it was.
    EXPECT_EQ(after, "[options]\nK2=41\n" + text.substr(16, other - 16) +
                         "K1=301\nK3=8\nskor=10\n" + text.substr(other));
}

}  // namespace
