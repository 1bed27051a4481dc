/*
 * Replaces the running process with a helper program whose path is derived from the running
 * executable's own. A successful execv does not return, so the code after it deals only with
 * failure and ends in kExitFailed.
 */
#include "cli/map_helper.h"

#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <system_error>

#include "cli/command_table.h"

#ifndef KORVANE_MAP_HELPER
#error "KORVANE_MAP_HELPER names the helper program relative to the folder of korvane-cli"
#endif

namespace korvane::cli {

std::filesystem::path mapHelperOf(const std::filesystem::path& program) {
    // Folds .. by text alone, without looking at the disk: /a/bin/p joined with ../lib/h becomes
    // /a/lib/h.
    return (program.parent_path() / KORVANE_MAP_HELPER).lexically_normal();
}

int handOverToMapHelper(std::string_view command, const std::vector<std::string>& args,
                        std::ostream& err) {
    // The program as the kernel started it, links resolved: not argv[0], which whoever starts
    // korvane-cli chooses freely.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        err << command << " needs korvane-cli's helper program, which lies beside korvane-cli, "
            << "but /proc/self/exe does not say where that is: " << error.message() << "\n";
        return kExitFailed;
    }
    const std::string helper = mapHelperOf(program).string();
    std::vector<char*> argv;
    // execv wants non-const pointers but leaves the strings unchanged; helper and args own them
    // and must stay alive until the call.
    argv.push_back(const_cast<char*>(helper.c_str()));
    for (size_t i = 1; i < args.size(); ++i) {
        argv.push_back(const_cast<char*>(args[i].c_str()));
    }
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    execv(helper.c_str(), argv.data());

    // Saved at once, since the stream output below may change errno.
    const int reason = errno;
    if (reason == ENOENT || reason == ENOTDIR) {
        err << command << " needs korvane-cli's helper program " << helper
            << ", which is missing; it is installed with korvane-cli\n";
    } else {
        err << command << " needs korvane-cli's helper program " << helper
            << ", which cannot be started: " << std::generic_category().message(reason) << "\n";
    }
    return kExitFailed;
}

}  // namespace korvane::cli
