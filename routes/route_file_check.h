#pragma once
#include <filesystem>
#include <string>

namespace korvane::routes {

// Why the route database cannot be read: nothing there, something that is not a regular file,
// or a file the program may not open. The program still starts, with the empty table; the
// window tells the passenger why, in words of its own for each fault.
enum class RouteFileFault {
    none,              // a regular file that opens
    missing,           // nothing at the path, or a link that points nowhere
    folder,            // a folder, not a regular file
    fifo,              // a FIFO
    device,            // a character or block device
    socket,            // a socket
    notRegular,        // some other kind of file that is not a regular file
    permissionDenied,  // a regular file the program may not open
    openFailed,        // a regular file that does not open for another reason (systemReason)
};

struct RouteFileCheck {
    RouteFileFault fault = RouteFileFault::none;
    std::string systemReason;  // for openFailed, the system's words for the reason (strerror)

    bool found() const { return fault != RouteFileFault::none; }  // a fault to tell of
};

// Looks at the route database before it is read. A symbolic link is followed. Only a regular file
// is opened, without blocking, and closed again at once: a FIFO put in its place meanwhile makes
// no start wait.
RouteFileCheck checkRouteFile(const std::filesystem::path& file);

}  // namespace korvane::routes
