// A whole run of korvane-cli, start to end, as a script that calls it once a query sees it: the
// trip query on the demo city and a few other commands, beside a C++ program that only prints
// (print_only), the floor of any start. Each command runs many times, the commands taking turns
// so that a busy moment of the machine falls on all of them alike; the figures are the median
// and the 10th and 90th percentile of the runs' wall times.
//
//   startup_bench [--runs N] [--cli KORVANE_CLI]...
//
// Without --cli the korvane-cli of this build; several --cli compare builds in one run (the one
// before a change and the one after). Pin it to one core (taskset -c N) on a shared machine.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Command {
    std::string label;
    std::vector<std::string> argv;
    std::vector<double> milliseconds;
};

// One run, standard output and error to /dev/null; its wall time, or a negative number when it
// failed.
double timeRun(const std::vector<std::string>& argv, const std::string& folder) {
    std::vector<char*> words;
    for (const std::string& word : argv) {
        words.push_back(const_cast<char*>(word.c_str()));
    }
    words.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The demo city's folder as the working folder (glibc's posix_spawn takes a chdir).
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, words[0], &actions, nullptr, words.data(), environ);
    int status = 0;
    if (failed == 0) {
        waitpid(pid, &status, 0);
    }
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 200;
    std::vector<std::string> clis;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (word == "--cli" && i + 1 < argc) {
            clis.push_back(std::filesystem::absolute(argv[++i]).string());
        } else {
            std::fprintf(stderr, "usage: startup_bench [--runs N] [--cli KORVANE_CLI]...\n");
            return 2;
        }
    }
    if (clis.empty()) {
        clis.push_back(KORVANE_BENCH_CLI);
    }
    const std::string demo = KORVANE_DEMO_DIR;
    // The settings the commands read: none (a file that is not there gives the defaults), so
    // that the user's own do not change what is timed.
    const std::string settings = "--settings=" + demo + "/no-such-settings.ini";

    std::vector<Command> commands = {{"print-only", {KORVANE_BENCH_PRINT_ONLY}, {}}};
    for (const std::string& cli : clis) {
        const std::string name = clis.size() == 1 ? "korvane-cli" : cli;
        commands.push_back({name + " --version", {cli, "--version"}, {}});
        commands.push_back(
            {name + " trip", {cli, settings, "trip", "386", "628", "955", "796"}, {}});
        commands.push_back({name + " zone", {cli, settings, "zone", "1323", "512"}, {}});
        commands.push_back({name + " places", {cli, settings, "places", "рынок"}, {}});
        commands.push_back({name + " map", {cli, settings, "map", "ff1.dat"}, {}});
    }
    for (int run = 0; run < runs; ++run) {
        for (Command& command : commands) {
            const double ms = timeRun(command.argv, demo);
            if (ms < 0) {
                std::fprintf(stderr, "startup_bench: %s failed\n", command.label.c_str());
                return 1;
            }
            command.milliseconds.push_back(ms);
        }
    }

    std::printf("%d runs each, taking turns; wall time of a whole run in ms\n", runs);
    std::printf("%-60s %8s %8s %8s\n", "command", "median", "p10", "p90");
    const double floor = percentile(commands.front().milliseconds, 0.5);
    for (const Command& command : commands) {
        const double median = percentile(command.milliseconds, 0.5);
        std::printf("%-60s %8.2f %8.2f %8.2f  (%.1f x print-only)\n", command.label.c_str(), median,
                    percentile(command.milliseconds, 0.1), percentile(command.milliseconds, 0.9),
                    median / floor);
    }
    return 0;
}
