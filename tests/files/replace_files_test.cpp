// Replacing a set of files in a folder all or none: refused and failing runs leave the folders as
// they were, links stay links, permissions are kept, and what killed runs leave is finished by the
// next call, while what a live writer holds is left alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "files/atomic_file.h"
#include "tests/support/temp_folder.h"

using namespace korvane::files;

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// What a folder holds, every entry by name: a regular file as its contents, anything else as
// what it is. Two equal snapshots mean nothing was replaced, made or left behind.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const fs::path path = entry.path();
        std::string& what = out[path.filename().string()];
        if (fs::is_symlink(path)) {
            what = "<link to " + fs::read_symlink(path).string() + ">";
        } else if (fs::is_directory(path)) {
            what = "<folder>";
        } else if (fs::is_fifo(path)) {
            what = "<fifo>";
        } else {
            what = readWholeFile(path).value_or("<unreadable>");
        }
    }
    return out;
}

// Whether the folder holds these files and nothing else; on a difference it names the files
// rather than printing contents of megabytes.
testing::AssertionResult holdsExactly(const fs::path& dir, const Files& files) {
    const auto held = snapshot(dir);
    std::string differences;
    for (const auto& [name, data] : held) {
        const auto wanted = files.find(name);
        if (wanted == files.end()) {
            differences += " " + name + " (not wanted)";
        } else if (wanted->second != data) {
            differences += " " + name + " (" + data.substr(0, 12) + "...)";
        }
    }
    for (const auto& [name, data] : files) {
        if (held.count(name) == 0) {
            differences += " " + name + " (missing)";
        }
    }
    if (differences.empty()) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "the folder differs:" << differences;
}

mode_t modeOf(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    return info.st_mode & 07777;
}

// Fails the n-th time the step comes with the error given, or kills the process there.
ReplaceFaults failAt(ReplaceStep step, int nth, int error) {
    auto seen = std::make_shared<int>(0);
    return [=](ReplaceStep now, const std::string&) {
        if (now != step || ++*seen != nth) {
            return 0;
        }
        if (error == SIGKILL) {
            ::raise(SIGKILL);
        }
        return error;
    };
}

// Runs body in a child process and gives its exit status as waitpid reports it.
int inChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "cannot fork: " << std::strerror(errno);
        return -1;
    }
    if (child == 0) {
        ::_exit(body());
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return status;
}

// A city folder with its three old files, one of them a link to a file in a folder beside it, so
// that each run replaces files in two folders. The new set also makes a file the city lacked.
struct City {
    TempFolder temp{"korvane-replace"};
    fs::path city = temp.file("city");
    fs::path shared = temp.file("shared");

    City() {
        temp.write(city / "ff1.dat", "old map");
        temp.write(city / "ff1.wld", "old world");
        temp.write(shared / "Bus.tx2", "old routes");
        fs::create_symlink("../shared/Bus.tx2", city / "Bus.tx2");
    }
    static Files newFiles() {
        return {{"Bus.tx2", "new routes"},
                {"ff1.dat", "new map"},
                {"ff1.wld", "new world"},
                {"stops.txt", "new stops"}};
    }
};

// The reason is one line that holds every part given.
void expectReason(const std::string& reason, const std::vector<std::string>& parts) {
    EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
    for (const std::string& part : parts) {
        EXPECT_NE(reason.find(part), std::string::npos) << "'" << part << "' not in: " << reason;
    }
}

TEST(ReplaceFiles, RefusesWhatIsNotARegularFileBeforeReplacingAny) {
    struct Case {
        const char* name;
        std::function<void(const City&)> prepare;
        std::vector<std::string> said;
    };
    const auto replaceWld = [](const std::function<void(const fs::path&)>& make) {
        return [make](const City& c) {
            fs::remove(c.city / "ff1.wld");
            make(c.city / "ff1.wld");
        };
    };
    const Case cases[] = {
        {"a folder where a file stood",
         replaceWld([](const fs::path& file) { fs::create_directory(file); }),
         {"ff1.wld is not replaced: it is a folder", "no file was replaced"}},
        {"a FIFO",
         replaceWld([](const fs::path& file) { ::mkfifo(file.c_str(), 0600); }),
         {"ff1.wld is not replaced: it is a FIFO"}},
        {"a link to a device",
         replaceWld([](const fs::path& file) { fs::create_symlink("/dev/null", file); }),
         {"ff1.wld (a link to /dev/null) is not replaced: it is a device"}},
        {"a link to a folder",
         replaceWld([](const fs::path& file) { fs::create_symlink("../shared/", file); }),
         {"ff1.wld (a link to ", "shared/) is not replaced"}},
        {"two names for one file",
         [](const City& c) { fs::create_symlink("ff1.dat", c.city / "stops.txt"); },
         {"stops.txt and ", "ff1.dat are the same file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        City city;
        c.prepare(city);
        const auto cityBefore = snapshot(city.city);
        const auto sharedBefore = snapshot(city.shared);
        std::string reason;
        EXPECT_FALSE(atomicReplaceFiles(city.city, City::newFiles(), &reason));
        expectReason(reason, c.said);
        EXPECT_EQ(snapshot(city.city), cityBefore);
        EXPECT_EQ(snapshot(city.shared), sharedBefore);
    }
}

TEST(ReplaceFiles, TakesOnlyPlainFileNames) {
    for (const std::string& name :
         {std::string(), std::string("."), std::string(".."), std::string("maps/ff1.dat"),
          std::string("/etc/passwd"), std::string("a\0b", 3)}) {
        SCOPED_TRACE(name);
        TempFolder temp;
        const fs::path folder = temp.file("city");
        std::string reason;
        EXPECT_FALSE(atomicReplaceFiles(folder, {{"ff1.dat", "map"}, {name, "x"}}, &reason));
        expectReason(reason, {"is not a plain file name"});
        EXPECT_FALSE(fs::exists(folder));
    }
}

// A write, a flush or a rename failing at any file: all that was replaced so far is put back, a
// file that was made is gone again, and neither folder keeps anything of the run.
TEST(ReplaceFiles, AFailureAtAnyFileLeavesBothFoldersAsTheyWere) {
    const Files files = City::newFiles();
    for (const auto& [step, error, said] :
         {std::tuple{ReplaceStep::write, ENOSPC, "no file was replaced"},
          std::tuple{ReplaceStep::rename, EIO, "the files replaced so far were put back"}}) {
        for (int nth = 1; nth <= static_cast<int>(files.size()); ++nth) {
            SCOPED_TRACE(std::string(step == ReplaceStep::write ? "write " : "rename ") +
                         std::to_string(nth));
            City city;
            const auto cityBefore = snapshot(city.city);
            const auto sharedBefore = snapshot(city.shared);
            std::string reason;
            EXPECT_FALSE(atomicReplaceFiles(city.city, files, &reason, failAt(step, nth, error)));
            expectReason(reason, {std::strerror(error), said});
            EXPECT_EQ(snapshot(city.city), cityBefore);
            EXPECT_EQ(snapshot(city.shared), sharedBefore);
        }
    }
}

// A real write failure while staging: a file size limit makes the kernel refuse the big file as
// a full disk would, in a child so that the limit stays there.
TEST(ReplaceFiles, AWriteTheSystemRefusesReplacesNothing) {
    City city;
    const auto cityBefore = snapshot(city.city);
    const auto sharedBefore = snapshot(city.shared);
    Files files = City::newFiles();
    files["ff1.dat"] = std::string(4 << 20, 'm');
    const int status = inChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1 << 20, 1 << 20};
        std::string reason;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 ||
            atomicReplaceFiles(city.city, files, &reason)) {
            return 1;
        }
        return reason.find("ff1.dat: " + std::string(std::strerror(EFBIG))) != std::string::npos
                   ? 0
                   : 2;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: it was replaced; 2: the reason does not say why";
    EXPECT_EQ(snapshot(city.city), cityBefore);
    EXPECT_EQ(snapshot(city.shared), sharedBefore);
}

TEST(ReplaceFiles, ReplacesWhatLinksNameAndKeepsTheLinks) {
    City city;
    const fs::path elsewhere = city.temp.file("elsewhere/maps/ff1.dat");  // its folder is missing
    fs::remove(city.city / "ff1.dat");
    fs::create_symlink(elsewhere, city.city / "ff1.dat");
    fs::create_symlink("ff1.wld", city.city / "world");  // a link to another file of the folder
    ASSERT_EQ(::chmod((city.shared / "Bus.tx2").c_str(), 0604), 0);
    std::string reason;
    ASSERT_TRUE(atomicReplaceFiles(
        city.city, {{"Bus.tx2", "new routes"}, {"ff1.dat", "new map"}, {"world", "new world"}},
        &reason))
        << reason;
    EXPECT_EQ(snapshot(city.city), (std::map<std::string, std::string>{
                                       {"Bus.tx2", "<link to ../shared/Bus.tx2>"},
                                       {"ff1.dat", "<link to " + elsewhere.string() + ">"},
                                       {"ff1.wld", "new world"},
                                       {"world", "<link to ff1.wld>"}}));
    EXPECT_EQ(snapshot(city.shared),
              (std::map<std::string, std::string>{{"Bus.tx2", "new routes"}}));
    EXPECT_EQ(snapshot(elsewhere.parent_path()),
              (std::map<std::string, std::string>{{"ff1.dat", "new map"}}));
    EXPECT_EQ(modeOf(city.shared / "Bus.tx2"), 0604);
}

// New files get 0666 less the umask, as any file the user makes; old ones keep their own.
TEST(ReplaceFiles, NewFilesFollowTheUmaskAndOldOnesKeepTheirPermissions) {
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        SCOPED_TRACE(mask);
        TempFolder temp;
        const fs::path folder = temp.file("city");
        temp.write(folder / "ff1.dat", "old");
        temp.write(folder / "run.sh", "old");
        ASSERT_EQ(::chmod((folder / "ff1.dat").c_str(), 0640), 0);
        ASSERT_EQ(::chmod((folder / "run.sh").c_str(), 0755), 0);
        const mode_t old = ::umask(mask);
        std::string reason;
        const bool replaced = atomicReplaceFiles(
            folder, {{"ff1.dat", "new"}, {"run.sh", "new"}, {"Bus.tx2", "new"}}, &reason);
        EXPECT_EQ(::umask(old), mask) << "the umask was changed";
        ASSERT_TRUE(replaced) << reason;
        EXPECT_EQ(modeOf(folder / "Bus.tx2"), 0666 & ~mask);
        EXPECT_EQ(modeOf(folder / "ff1.dat"), 0640);
        EXPECT_EQ(modeOf(folder / "run.sh"), 0755);
    }
}

// A folder the user may not write to, found only at the second folder of the run: nothing is
// replaced in the first. Root may write anywhere, so as root the run is made as nobody.
TEST(ReplaceFiles, AFolderThatCannotBeWrittenToReplacesNothing) {
    City city;
    ASSERT_EQ(::chmod(city.temp.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(city.city.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(city.shared.c_str(), 0555), 0);
    const auto cityBefore = snapshot(city.city);
    const auto sharedBefore = snapshot(city.shared);
    const auto attempt = [&city] {
        std::string reason;
        if (atomicReplaceFiles(city.city, City::newFiles(), &reason)) {
            return 1;
        }
        const std::string said = "shared: " + std::string(std::strerror(EACCES));
        return reason.find(said) != std::string::npos ? 0 : 2;
    };
    const int status = inChild([&attempt] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            return 3;
        }
        return attempt();
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: it was replaced; 2: the reason does not name the folder; 3: no nobody";
    EXPECT_EQ(snapshot(city.city), cityBefore);
    EXPECT_EQ(snapshot(city.shared), sharedBefore);
    ASSERT_EQ(::chmod(city.shared.c_str(), 0755), 0);
}

// A child that holds the locks of what it is given until it is killed, as a live writer would.
class LockHolder {
public:
    explicit LockHolder(const std::vector<fs::path>& files) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            for (const fs::path& file : files) {
                const int fd = ::open(file.c_str(), O_RDWR);
                if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
                    ::_exit(1);
                }
            }
            const char byte = 1;
            (void)!::write(ready[1], &byte, 1);
            while (true) {
                ::pause();
            }
        }
        ::close(ready[1]);
        char byte = 0;
        EXPECT_EQ(::read(ready[0], &byte, 1), 1) << "the child could not lock";
        ::close(ready[0]);
    }
    ~LockHolder() { stop(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    void stop() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
};

TEST(ReplaceFiles, RemovesLeftoversWhoseLockIsFreeAndKeepsThoseInUse) {
    TempFolder temp;
    const fs::path folder = temp.file("city");
    // Temporary files of single-file writes and of the importer's older writes, which held no
    // lock, and what only looks like them.
    for (const char* name : {".Bus.tx2.a1B2c3", ".ff1.dat.Zz9Yy8", ".Bus.tx2.bak", ".Bus.tx2.",
                             "Bus.tx2.a1B2c3", ".other.a1B2c3"}) {
        temp.write(folder / name, "half a write");
    }
    // A staging folder a run was killed in right after making it, and one of a run going on.
    fs::create_directories(folder / ".korvane-staging.Q1w2E3");
    const fs::path busy = folder / ".korvane-staging.Busy42";
    temp.write(busy / "lock", "");
    temp.write(busy / "new" / "ff1.dat", "being written");
    temp.write(folder / ".ff1.wld.Busy42", "being written");
    LockHolder holder({busy / "lock", folder / ".ff1.wld.Busy42"});

    const Files files = {{"Bus.tx2", "routes"}, {"ff1.dat", "map"}, {"ff1.wld", "world"}};
    std::string reason;
    ASSERT_TRUE(atomicReplaceFiles(folder, files, &reason)) << reason;
    std::map<std::string, std::string> expected = {{".Bus.tx2.bak", "half a write"},
                                                   {".Bus.tx2.", "half a write"},
                                                   {"Bus.tx2.a1B2c3", "half a write"},
                                                   {".other.a1B2c3", "half a write"},
                                                   {".korvane-staging.Busy42", "<folder>"},
                                                   {".ff1.wld.Busy42", "being written"},
                                                   {"Bus.tx2", "routes"},
                                                   {"ff1.dat", "map"},
                                                   {"ff1.wld", "world"}};
    EXPECT_EQ(snapshot(folder), expected);

    holder.stop();
    ASSERT_TRUE(atomicReplaceFiles(folder, files, &reason)) << reason;
    expected.erase(".korvane-staging.Busy42");
    expected.erase(".ff1.wld.Busy42");
    EXPECT_EQ(snapshot(folder), expected);
}

// A run killed at each point: what it leaves is finished by the next call on either folder,
// which here fails at its own first write so that only the finishing shows. Killed before all the
// files were in place the run is undone; killed after, the new files stay.
TEST(ReplaceFiles, ARunKilledMidwayIsFinishedByTheNextCall) {
    struct Case {
        const char* name;
        ReplaceStep step;
        int nth;
        bool newAfter;        // whether the new files stay
        bool fromLinkFolder;  // the next call is on the folder the link leads to
    };
    const Case cases[] = {
        {"writing the second file", ReplaceStep::write, 2, false, false},
        {"after the first rename", ReplaceStep::rename, 2, false, false},
        {"before the last rename", ReplaceStep::rename, 4, false, false},
        {"before the last rename, next call on the link's folder", ReplaceStep::rename, 4, false,
         true},
        {"once all are in place", ReplaceStep::cleanup, 1, true, false},
        {"once all are in place, next call on the link's folder", ReplaceStep::cleanup, 1, true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        City city;
        const auto cityOld = snapshot(city.city);
        const auto sharedOld = snapshot(city.shared);
        const int status = inChild([&] {
            atomicReplaceFiles(city.city, City::newFiles(), nullptr,
                               failAt(c.step, c.nth, SIGKILL));
            return 0;
        });
        ASSERT_TRUE(WIFSIGNALED(status));

        const fs::path next = c.fromLinkFolder ? city.shared : city.city;
        std::string reason;
        EXPECT_FALSE(atomicReplaceFiles(next, {{"Bus.tx2", "newer routes"}}, &reason,
                                        failAt(ReplaceStep::write, 1, ENOSPC)));
        expectReason(reason, {std::strerror(ENOSPC)});
        if (c.newAfter) {
            EXPECT_EQ(snapshot(city.city), (std::map<std::string, std::string>{
                                               {"Bus.tx2", "<link to ../shared/Bus.tx2>"},
                                               {"ff1.dat", "new map"},
                                               {"ff1.wld", "new world"},
                                               {"stops.txt", "new stops"}}));
            EXPECT_EQ(snapshot(city.shared),
                      (std::map<std::string, std::string>{{"Bus.tx2", "new routes"}}));
        } else {
            EXPECT_EQ(snapshot(city.city), cityOld);
            EXPECT_EQ(snapshot(city.shared), sharedOld);
        }
    }
}

// Runs killed at random moments while they write big files: after the next call the folder holds
// one version whole, never older than the last one seen, and nothing else; the next call that
// writes leaves nothing of the killed runs.
TEST(ReplaceFiles, RunsKilledWhileWritingLeaveOneVersionWhole) {
    constexpr int kKills = 40;
    const auto versionOf = [](int k) {
        const auto file = [k](const std::string& name, size_t size) {
            return "v" + std::to_string(k) + " " + name + "\n" +
                   std::string(size, static_cast<char>('a' + k % 26)) + "\nend\n";
        };
        return Files{{"Bus.tx2", file("Bus.tx2", 1 << 20)},
                     {"ff1.dat", file("ff1.dat", 3 << 20)},
                     {"ff1.wld", file("ff1.wld", 100)}};
    };
    TempFolder temp;
    const fs::path folder = temp.file("city");
    // The kills are spread over about three runs of the child, however long a run takes here
    // (much longer under the sanitizers), so that some land in each part of a run and some runs
    // finish. Nothing depends on the time beyond where the kills land.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(atomicReplaceFiles(folder, versionOf(0)));
    const auto oneRun = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    std::mt19937 random(7);
    std::uniform_int_distribution<int64_t> pause(0, std::max<int64_t>(3 * oneRun.count(), 3000));
    int last = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int k = last + 1;; ++k) {
                atomicReplaceFiles(folder, versionOf(k));
            }
        }
        ::usleep(static_cast<useconds_t>(pause(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        std::string reason;
        EXPECT_FALSE(atomicReplaceFiles(folder, {{"ff1.wld", ""}}, &reason,
                                        failAt(ReplaceStep::write, 1, ENOSPC)));
        expectReason(reason, {"ff1.wld: " + std::string(std::strerror(ENOSPC))});
        const std::string head = readWholeFile(folder / "ff1.wld").value_or("?").substr(0, 12);
        const int k = std::atoi(head.c_str() + 1);
        ASSERT_GE(k, last) << head;
        ASSERT_TRUE(holdsExactly(folder, versionOf(k))) << "version " << k;
        last = k;
    }
    ASSERT_TRUE(atomicReplaceFiles(folder, versionOf(last + 1)));
    EXPECT_TRUE(holdsExactly(folder, versionOf(last + 1)));
    EXPECT_GT(last, 0) << "no run was ever finished";
}

// Two runs on one folder at the same time take turns: the one that started second, and so
// finished last, wins whole. The first pauses between its renames to give the second room to
// overtake it if it could.
TEST(ReplaceFiles, RunsAtTheSameTimeTakeTurns) {
    TempFolder temp;
    const fs::path folder = temp.file("city");
    const Files first = {{"Bus.tx2", "first routes"}, {"ff1.dat", "first map"}};
    const Files second = {{"Bus.tx2", "second routes"}, {"ff1.dat", "second map"}};
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        const bool ok = atomicReplaceFiles(folder, first, nullptr,
                                           [&ready](ReplaceStep step, const std::string&) {
                                               if (step == ReplaceStep::rename && ready[1] >= 0) {
                                                   const char byte = 1;
                                                   (void)!::write(ready[1], &byte, 1);
                                                   ::close(ready[1]);
                                                   ready[1] = -1;
                                                   ::usleep(300 * 1000);
                                               }
                                               return 0;
                                           });
        ::_exit(ok ? 0 : 1);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    std::string reason;
    EXPECT_TRUE(atomicReplaceFiles(folder, second, &reason)) << reason;
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(holdsExactly(folder, second));
}

}  // namespace
