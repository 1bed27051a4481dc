/*
 * Picks the helper program for a command and replaces the running process with it. The helper's
 * path is built from the location of the running executable, and execv gets that path without a
 * search of the PATH.
 */
#include "cli/helper_programs.h"

#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <system_error>

namespace korvane::cli {

// Anything but Needs::unicode gives the map helper, so the caller first has to establish that a
// helper is needed.
std::string_view helperFor(Needs needs) {
    return needs == Needs::unicode ? kPlacesHelper : kMapHelper;
}

int handOverToHelper(std::string_view helperFolder, std::string_view helper,
                     std::string_view command, const std::vector<std::string>& args,
                     std::ostream& err) {
    // The program as the kernel started it, links resolved: not argv[0], which whoever starts
    // korvane-cli chooses freely.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        err << command << " needs korvane-cli's helper program " << helper
            << ", found from /proc/self/exe, which cannot be read: " << error.message() << "\n";
        return kExitFailed;
    }
    const std::string path =
        (program.parent_path() / helperFolder / helper).lexically_normal().string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    // Starts at 1 because the helper's own path takes the place of args[0]. The pointers refer to
    // path and args, which stay unchanged until execv.
    for (size_t i = 1; i < args.size(); ++i) {
        argv.push_back(const_cast<char*>(args[i].c_str()));
    }
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());

    // Reached only if execv failed. errno is saved first, as the output below may overwrite it.
    const int reason = errno;
    err << command << " needs korvane-cli's helper program " << path;
    if (reason == ENOENT || reason == ENOTDIR) {
        err << ", which is missing; it is installed with korvane-cli\n";
    } else {
        err << ", which cannot be started: " << std::generic_category().message(reason) << "\n";
    }
    return kExitFailed;
}

}  // namespace korvane::cli
