// Hostile files and environments, each once, for the real korvane-cli and for the real program on
// Qt's offscreen platform: folders, FIFOs and devices where files are expected, an unreadable or
// very large settings file, links, maps whose pixels point past their colour table, and the
// leftovers of killed saves. Nothing may abort, hang, eat memory without end or lose data; every
// run has a deadline, and a run still going at its deadline fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <functional>
#include <string>
#include <vector>

#include "tests/cli/cli_support.h"

using namespace korvane::cli;

#ifndef KORVANE_PROGRAM
#error "KORVANE_PROGRAM names the program under test"
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kDeadlineMs = 60000;  // far beyond a normal run, even under the sanitizers

struct ProcessRun {
    bool finished = false;  // false: still running at the deadline, then killed
    bool crashed = false;
    int code = -1;
    std::string out, err;
};

// A folder for the run (its working folder "city" and its configuration folder "config").
struct World {
    TempConfig temp;
    fs::path city = temp.file("city");
    fs::path ini = temp.file("config/korvane/korvane.ini");
    World() {
        fs::create_directories(city);
        fs::create_directories(ini.parent_path());
    }
};

QProcessEnvironment environmentOf(const World& world) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(world.temp.dir().string()));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QString::fromStdString(world.temp.file("config").string()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

ProcessRun finish(QProcess& process) {
    ProcessRun run;
    // waitForFinished says false for a process that has already ended.
    run.finished = process.state() == QProcess::NotRunning || process.waitForFinished(kDeadlineMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.code = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

ProcessRun runCli(const World& world, const std::vector<std::string>& args) {
    QProcess process;
    process.setProcessEnvironment(environmentOf(world));
    process.setWorkingDirectory(QString::fromStdString(world.city.string()));
    QStringList arguments;
    for (const std::string& arg : args) {
        arguments.append(QString::fromStdString(arg));
    }
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(KORVANE_CLI), arguments);
    return finish(process);
}

// The program on the offscreen platform: either it ends by itself (a refused map), or its map
// window comes up, which Qt's painting log tells (the main window asks for its first paint);
// the program is then ended.
struct ProgramRun {
    bool windowShown = false;
    ProcessRun run;
};

ProgramRun runProgram(const World& world) {
    QProcess process;
    QProcessEnvironment environment = environmentOf(world);
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("qt.widgets.painting=true"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(world.city.string()));
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(KORVANE_PROGRAM), {});
    ProgramRun result;
    QByteArray err;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kDeadlineMs && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(200);
        err += process.readAllStandardError();
        if (err.contains("update request to QMainWindow")) {
            result.windowShown = true;
            break;
        }
    }
    if (result.windowShown) {
        process.terminate();
    }
    result.run = finish(process);
    result.run.err = err.toStdString() + result.run.err;
    return result;
}

// A small map: 8 x 6 pixels of 8 bits. With badIndices, a colour table of 2 entries and pixels
// up to 255.
std::string mapBytes(bool badIndices) {
    const uint32_t colours = badIndices ? 2 : 256;
    const uint32_t offBits = 54 + 4 * colours;
    const uint32_t pixels = 8 * 6;
    std::string out;
    const auto put = [&out](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    };
    out += "BM";
    put(offBits + pixels, 4);
    put(0, 4);
    put(offBits, 4);
    put(40, 4);
    put(8, 4);
    put(6, 4);
    put(1, 2);
    put(8, 2);
    put(0, 4);
    put(pixels, 4);
    put(2835, 4);
    put(2835, 4);
    put(badIndices ? colours : 0, 4);
    put(0, 4);
    for (uint32_t i = 0; i < colours; ++i) {
        put(0x00406080 + i, 4);
    }
    for (uint32_t i = 0; i < pixels; ++i) {
        out.push_back(static_cast<char>(badIndices ? 255 - i % 3 : i));
    }
    return out;
}

void writeGoodCity(const World& world) {
    world.temp.write(world.city / "ff1.dat", mapBytes(false));
    writeRoutes(world.temp, "city/Bus.tx2", {{27, 0, {{1, 1}, {6, 1}, {6, 4}}}});
}

// A settings file of many megabytes: comments, other sections, the four keys near its end.
std::string largeSettings() {
    std::string text = "; a large file\n[other]\n";
    const std::string line = "key=" + std::string(100, 'v') + "\n";
    while (text.size() < (size_t{40} << 20)) {
        text += line;
    }
    return text + "[options]\nK1=111\n";
}

struct Case {
    const char* name;
    std::function<void(World&)> prepare;
    std::vector<std::string> cliArgs;  // empty: no korvane-cli run
    int cliCode;
    std::string cliOut;  // the start of standard output
    std::string cliErr;  // a part of standard error
    enum class Program { notRun, windowShown, refusesTheMap } program;
    std::function<void(const World&)> check;  // afterwards, or nothing
};

const char* const kDefaultsJson =
    R"({"K1":300,"K2":40,"K3":7,"skor":9,"transfer":{"penalty":60,"walk":40,"ride":40}})";

std::vector<Case> cases() {
    using P = Case::Program;
    const auto noCheck = std::function<void(const World&)>();
    std::vector<Case> all = {
        {"korvane.ini is a folder",
         [](World& w) { fs::create_directory(w.ini); },
         {"settings"},
         0,
         kDefaultsJson,
         "",
         P::windowShown,
         [](const World& w) { EXPECT_TRUE(fs::is_directory(w.ini)); }},
        {"the route text to import is a folder",
         [](World& w) { fs::create_directory(w.city / "routes.txt"); },
         {"import", "routes.txt", "out.tx2"},
         1,
         "",
         "routes.txt: it is a folder",
         P::notRun,
         [](const World& w) { EXPECT_FALSE(fs::exists(w.city / "out.tx2")); }},
        {"the map's pixels point past its colour table",
         [](World& w) { w.temp.write(w.city / "ff1.dat", mapBytes(true)); },
         {"map", "ff1.dat"},
         0,
         R"({"width":8,"height":6,"bitsPerPixel":8,)",
         "",
         P::windowShown,
         noCheck},
        {"korvane.ini is a link to /dev/zero",
         [](World& w) { fs::create_symlink("/dev/zero", w.ini); },
         {"settings"},
         0,
         kDefaultsJson,
         "",
         P::windowShown,
         noCheck},
        {"korvane.ini is a FIFO",
         [](World& w) { ASSERT_EQ(::mkfifo(w.ini.c_str(), 0600), 0); },
         {"settings"},
         0,
         kDefaultsJson,
         "",
         P::windowShown,
         noCheck},
        {"Bus.tx2 is a FIFO",
         [](World& w) {
             fs::remove(w.city / "Bus.tx2");
             ASSERT_EQ(::mkfifo((w.city / "Bus.tx2").c_str(), 0600), 0);
         },
         {"table"},
         0,
         R"({"routeCount":1,)",
         "",
         P::windowShown,
         noCheck},
        {"Bus.tx2 is a link to /dev/urandom",
         [](World& w) {
             fs::remove(w.city / "Bus.tx2");
             fs::create_symlink("/dev/urandom", w.city / "Bus.tx2");
         },
         {"table"},
         0,
         R"({"routeCount":1,)",
         "",
         P::windowShown,
         noCheck},
        {"ff1.dat is a link to /dev/zero",
         [](World& w) {
             fs::remove(w.city / "ff1.dat");
             fs::create_symlink("/dev/zero", w.city / "ff1.dat");
         },
         {"map", "ff1.dat"},
         1,
         "",
         "ff1.dat: cannot open the file: it is a device",
         P::refusesTheMap,
         noCheck},
        {"ff1.dat is a FIFO",
         [](World& w) {
             fs::remove(w.city / "ff1.dat");
             ASSERT_EQ(::mkfifo((w.city / "ff1.dat").c_str(), 0600), 0);
         },
         {"map", "ff1.dat"},
         1,
         "",
         "ff1.dat: cannot open the file: it is a FIFO",
         P::refusesTheMap,
         noCheck},
        {"import --map on /dev/urandom",
         [](World& w) { w.temp.write(w.city / "routes.txt", "27 0 1,1 2,2\n"); },
         {"import", "routes.txt", "out.tx2", "--map", "/dev/urandom"},
         1,
         "",
         "/dev/urandom: cannot open the file: it is a device",
         P::notRun,
         noCheck},
        {"the route text to import is a FIFO",
         [](World& w) { ASSERT_EQ(::mkfifo((w.city / "routes.txt").c_str(), 0600), 0); },
         {"import", "routes.txt", "out.tx2"},
         1,
         "",
         "routes.txt: it is a FIFO",
         P::notRun,
         noCheck},
        {"korvane.ini is very large",
         [](World& w) { w.temp.write(w.ini, largeSettings()); },
         {"settings"},
         0,
         R"({"K1":111,"K2":40,)",
         "",
         P::windowShown,
         noCheck},
        {"import follows a link to the database",
         [](World& w) {
             w.temp.write(w.city / "routes.txt", "27 0 1,1 2,2\n");
             w.temp.write(w.temp.file("data/real.tx2"), "old");
             fs::remove(w.city / "Bus.tx2");
             fs::create_symlink("../data/real.tx2", w.city / "Bus.tx2");
         },
         {"import", "routes.txt", "Bus.tx2"},
         0,
         "",
         "",
         P::notRun,
         [](const World& w) {
             EXPECT_EQ(fs::read_symlink(w.city / "Bus.tx2"), "../data/real.tx2");
             EXPECT_EQ(w.temp.read(w.temp.file("data/real.tx2")).size(), 16u);
         }},
        {"import onto a FIFO",
         [](World& w) {
             w.temp.write(w.city / "routes.txt", "27 0 1,1 2,2\n");
             ASSERT_EQ(::mkfifo((w.city / "out.tx2").c_str(), 0600), 0);
         },
         {"import", "routes.txt", "out.tx2"},
         1,
         "",
         "out.tx2 is not replaced: it is a FIFO",
         P::notRun,
         [](const World& w) { EXPECT_TRUE(fs::is_fifo(w.city / "out.tx2")); }},
        {"import clears the leftovers of killed imports",
         [](World& w) {
             w.temp.write(w.city / "routes.txt", "27 0 1,1 2,2\n");
             w.temp.write(w.city / ".Bus.tx2.Ab12Cd", "half");
             w.temp.write(w.city / ".Bus.tx2.Ef34Gh", "half");
         },
         {"import", "routes.txt", "Bus.tx2"},
         0,
         "",
         "",
         P::notRun,
         [](const World& w) {
             EXPECT_FALSE(fs::exists(w.city / ".Bus.tx2.Ab12Cd"));
             EXPECT_FALSE(fs::exists(w.city / ".Bus.tx2.Ef34Gh"));
         }},
    };
    if (::geteuid() == 0) {
        // Only root can make a device node, and only root could replace one: this one has the
        // numbers of /dev/full but lies in the test's folder, so nothing real is at stake.
        all.push_back(
            {"import onto a device, as root",
             [](World& w) {
                 w.temp.write(w.city / "routes.txt", "27 0 1,1 2,2\n");
                 ASSERT_EQ(::mknod((w.city / "full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
             },
             {"import", "routes.txt", "full"},
             1,
             "",
             "full is not replaced: it is a device",
             P::notRun,
             [](const World& w) {
                 struct stat info {};
                 ASSERT_EQ(::stat((w.city / "full").c_str(), &info), 0);
                 EXPECT_TRUE(S_ISCHR(info.st_mode));
             }});
    } else {
        // Root reads any file; for others a file of mode 0200 cannot be read: it counts as no
        // file (the settings in HostileSettingsFile show that a save never replaces it).
        all.push_back({"korvane.ini cannot be read",
                       [](World& w) {
                           w.temp.write(w.ini, "[options]\nK1=5\n");
                           ASSERT_EQ(::chmod(w.ini.c_str(), 0200), 0);
                       },
                       {"settings"},
                       0,
                       kDefaultsJson,
                       "",
                       P::windowShown,
                       noCheck});
    }
    return all;
}

TEST(HostileEnvironment, NeitherTheCommandLineNorTheProgramHangsCrashesOrLosesData) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        if (!c.cliArgs.empty()) {
            World world;
            writeGoodCity(world);
            c.prepare(world);
            const ProcessRun run = runCli(world, c.cliArgs);
            ASSERT_TRUE(run.finished) << "korvane-cli still ran at the deadline";
            EXPECT_FALSE(run.crashed) << run.err;
            EXPECT_EQ(run.code, c.cliCode) << run.err;
            EXPECT_EQ(run.out.rfind(c.cliOut, 0), 0u) << run.out.substr(0, 200);
            EXPECT_NE(run.err.find(c.cliErr), std::string::npos) << run.err;
            if (c.check) {
                c.check(world);
            }
        }
        if (c.program != Case::Program::notRun) {
            World world;
            writeGoodCity(world);
            c.prepare(world);
            const ProgramRun program = runProgram(world);
            ASSERT_TRUE(program.run.finished) << "korvane still ran at the deadline";
            if (c.program == Case::Program::windowShown) {
                EXPECT_TRUE(program.windowShown) << program.run.err.substr(0, 2000);
            } else {
                EXPECT_FALSE(program.windowShown);
                EXPECT_FALSE(program.run.crashed);
                EXPECT_EQ(program.run.code, 1);
                // The refusal names the map by its path, and says why as korvane-cli does.
                const std::string named =
                    "korvane: " + (fs::canonical(world.city) / c.cliErr).string();
                EXPECT_NE(program.run.err.find(named), std::string::npos)
                    << named << "\n"
                    << program.run.err.substr(0, 2000);
            }
            if (c.check) {
                c.check(world);
            }
        }
    }
}

}  // namespace
