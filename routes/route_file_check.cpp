#include "routes/route_file_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace korvane::routes {

RouteFileCheck checkRouteFile(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    // A path that cannot even be looked at (a folder on the way that may not be searched)
    // counts as no file, as for the passenger it is.
    if (!fs::exists(status)) {
        return {RouteFileFault::missing, {}};
    }
    switch (status.type()) {
        case fs::file_type::regular:
            break;
        case fs::file_type::directory:
            return {RouteFileFault::folder, {}};
        case fs::file_type::fifo:
            return {RouteFileFault::fifo, {}};
        case fs::file_type::character:
        case fs::file_type::block:
            return {RouteFileFault::device, {}};
        case fs::file_type::socket:
            return {RouteFileFault::socket, {}};
        default:
            return {RouteFileFault::notRegular, {}};
    }
    int fd = -1;
    do {
        fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int why = errno;
        if (why == EACCES || why == EPERM) {
            return {RouteFileFault::permissionDenied, {}};
        }
        return {RouteFileFault::openFailed, std::strerror(why)};
    }
    ::close(fd);
    return {};
}

}  // namespace korvane::routes
