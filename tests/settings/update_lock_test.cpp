// Writers of one settings file at the same time: each read-modify-write holds the file's update
// lock, so no writer's change is lost, and a writer that cannot get the lock gives up and says
// why instead of waiting for ever.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "settings/profile_file.h"
#include "tests/settings/temp_config.h"

using namespace korvane::files;
using namespace korvane::settings;

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr int kRounds = 300;

bool setKey(const fs::path& file, const std::string& section, const std::string& value,
            std::string* reason = nullptr, milliseconds wait = kUpdateLockWait) {
    const std::pair<std::string, std::string> entries[] = {{"n", value}};
    return writePrivateProfileStrings(section, entries, file, reason, wait);
}

// The exit code of a child that has ended by itself; -1 when it was killed.
int exitCodeOf(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// A pipe whose write end the parent closes to let every child that waits on it go at once.
class Gate {
public:
    Gate() {
        if (::pipe(m_fds) != 0) {
            m_fds[0] = m_fds[1] = -1;
        }
    }
    ~Gate() {
        closeEnd(0);
        closeEnd(1);
    }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    bool ok() const { return m_fds[0] >= 0; }
    void waitInChild() {
        closeEnd(1);
        char byte = 0;
        while (::read(m_fds[0], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    void open() { closeEnd(1); }

private:
    void closeEnd(int end) {
        if (m_fds[end] >= 0) {
            ::close(m_fds[end]);
            m_fds[end] = -1;
        }
    }
    int m_fds[2] = {-1, -1};
};

// Two processes each set the key of their own section kRounds times, as fast as they can. After
// every save a writer reads the file back: its own last value must be there, since the other
// writer, reading under the lock, can only have kept it. The exit code counts the rounds in which
// it was not (a lost update) or the save failed, up to 100. A waiting writer asks for the lock
// now and then, and one saving back to back can take it again before it does, for a long while
// on a busy machine; no real save comes so fast, so the writers here wait as long as it takes.
TEST(ConcurrentSaves, NoWriterLosesAnUpdate) {
    TempConfig config;
    const fs::path file = config.file("korvane/korvane.ini");
    config.write(file, "; two writers\n[other]\nkept=1\n");
    Gate gate;
    ASSERT_TRUE(gate.ok());
    std::vector<pid_t> children;
    for (const char* section : {"first", "second"}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            gate.waitInChild();
            int lost = 0;
            for (int round = 1; round <= kRounds; ++round) {
                const std::string value = std::to_string(round);
                if (!setKey(file, section, value, nullptr, std::chrono::minutes(1)) ||
                    findProfileString(readProfileFile(file).value_or(""), section, "n") != value) {
                    ++lost;
                }
            }
            ::_exit(lost > 100 ? 100 : lost);
        }
        children.push_back(child);
    }
    gate.open();
    for (const pid_t child : children) {
        EXPECT_EQ(exitCodeOf(child), 0) << "rounds that lost their update or failed";
    }
    const std::string text = config.read(file);
    EXPECT_EQ(findProfileString(text, "first", "n"), std::to_string(kRounds)) << text;
    EXPECT_EQ(findProfileString(text, "second", "n"), std::to_string(kRounds)) << text;
    EXPECT_EQ(findProfileString(text, "other", "kept"), "1") << text;
}

// A child holds the lock, as a writer that hangs midway would: a save, through the file's own
// name or a link to it, gives up after its wait, names the file and says another program is
// writing it, and leaves the file as it was. Once the child is gone the save goes through.
TEST(ConcurrentSaves, AHeldLockMakesAWriterGiveUpAndSaySo) {
    TempConfig config;
    const fs::path file = config.file("real/korvane.ini");
    const fs::path link = config.file("korvane/korvane.ini");
    const std::string old = "[options]\nK1=250\n";
    config.write(file, old);
    fs::create_directories(link.parent_path());
    fs::create_symlink("../real/korvane.ini", link);
    const fs::path lockFile = config.file("real/.korvane.ini.lock");
    for (const fs::path& named : {file, link}) {
        SCOPED_TRACE(named.string());
        int held[2] = {-1, -1};
        ASSERT_EQ(::pipe(held), 0);
        Gate release;
        ASSERT_TRUE(release.ok());
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(held[0]);
            const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            const bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
            const char byte = locked ? 'y' : 'n';
            (void)!::write(held[1], &byte, 1);
            release.waitInChild();
            ::_exit(locked ? 0 : 1);
        }
        ::close(held[1]);
        char byte = 0;
        ASSERT_EQ(::read(held[0], &byte, 1), 1);
        ::close(held[0]);
        ASSERT_EQ(byte, 'y') << "the child could not take the lock";

        std::string reason;
        EXPECT_FALSE(setKey(named, "options", "5", &reason, milliseconds(30)));
        EXPECT_NE(reason.find(named.string()), std::string::npos) << reason;
        EXPECT_NE(reason.find("another program is writing it"), std::string::npos) << reason;
        EXPECT_NE(reason.find("/.korvane.ini.lock"), std::string::npos) << reason;
        EXPECT_EQ(config.read(file), old);

        release.open();
        EXPECT_EQ(exitCodeOf(child), 0);
        EXPECT_TRUE(setKey(named, "options", "250", &reason, milliseconds(30))) << reason;
        EXPECT_EQ(config.read(file), "[options]\nK1=250\nn=250\n");
        config.write(file, old);
    }
}

// What an attacker may put where the lock file goes: nothing waits on it, nothing is made
// through it, and the save says which file it could not lock and why.
TEST(ConcurrentSaves, ALockFileThatIsNoRegularFileIsRefused) {
    struct Case {
        const char* name;
        void (*make)(const fs::path& lockFile, const fs::path& elsewhere);
        const char* why;
    };
    const Case cases[] = {
        {"a FIFO",
         [](const fs::path& lockFile, const fs::path&) {
             ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0);
         },
         "it is a FIFO, not a regular file"},
        {"a folder",
         [](const fs::path& lockFile, const fs::path&) { fs::create_directory(lockFile); },
         "it is a folder, not a regular file"},
        {"a link to a file to be made elsewhere",
         [](const fs::path& lockFile, const fs::path& elsewhere) {
             fs::create_symlink(elsewhere, lockFile);
         },
         "it is a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempConfig config;
        const fs::path file = config.file("korvane.ini");
        const fs::path lockFile = config.file(".korvane.ini.lock");
        const fs::path elsewhere = config.file("elsewhere");
        config.write(file, "[options]\nK1=250\n");
        c.make(lockFile, elsewhere);
        std::string reason;
        EXPECT_FALSE(setKey(file, "options", "5", &reason));
        EXPECT_NE(reason.find("cannot write " + file.string()), std::string::npos) << reason;
        EXPECT_NE(reason.find(lockFile.string()), std::string::npos) << reason;
        EXPECT_NE(reason.find(c.why), std::string::npos) << reason;
        EXPECT_EQ(config.read(file), "[options]\nK1=250\n");
        EXPECT_FALSE(fs::exists(elsewhere));
    }
}

}  // namespace
