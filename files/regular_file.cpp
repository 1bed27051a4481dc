/*
 * Opens a path only when it leads to a regular file and reads it, either whole into a string or
 * block by block behind a std::istream. Both ways start at openRegular, which hands back a
 * descriptor or a status with its reason, and both fetch bytes through readSome. Whoever gets the
 * descriptor must close it: readRegularFile does so at its end, RegularFileBuffer in its
 * destructor.
 */
#include "files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace korvane::files {

namespace {

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

// fd is -1 unless status is ok, so callers need to test only one of the two.
struct Opened {
    int fd = -1;
    FileReadStatus status = FileReadStatus::missing;
    std::string reason;
    uint64_t size = 0;
};

Opened notRegular(mode_t mode) {
    const std::string kind = kindOf(mode);
    // The fallback kind is already a full reason; the others are wrapped, as in "it is a FIFO, not
    // a regular file".
    return {-1, FileReadStatus::notRegular,
            kind == "not a regular file" ? kind : "it is " + kind + ", not a regular file", 0};
}

Opened failedWith(int error) {
    if (error == ENOENT) {
        return {-1, FileReadStatus::missing, "there is no such file", 0};
    }
    return {-1, FileReadStatus::unreadable, std::strerror(error), 0};
}

// Looks before opening, then opens without blocking and looks again at what was opened.
Opened openRegular(const std::filesystem::path& file) {
    struct stat before {};
    if (::stat(file.c_str(), &before) != 0) {
        return failedWith(errno);
    }
    if (!S_ISREG(before.st_mode)) {
        return notRegular(before.st_mode);
    }
    int fd = -1;
    do {
        // O_NONBLOCK lets the open return at once if a FIFO took the file's place since the stat,
        // and O_NOCTTY keeps a terminal there from becoming the controlling one.
        fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return failedWith(errno);
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        // close can overwrite errno, so it is saved first.
        const int error = errno;
        ::close(fd);
        return failedWith(error);
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        return notRegular(opened.st_mode);
    }
    return {fd, FileReadStatus::ok, {}, static_cast<uint64_t>(opened.st_size)};
}

// A signal arriving before any byte is read gives EINTR, which is retried; 0 still means the end,
// and -1 leaves errno for the caller.
ssize_t readSome(int fd, char* into, size_t count) {
    ssize_t got = 0;
    do {
        got = ::read(fd, into, count);
    } while (got < 0 && errno == EINTR);
    return got;
}

}  // namespace

FileRead readRegularFile(const std::filesystem::path& file, uint64_t maxBytes) {
    Opened opened = openRegular(file);
    FileRead result;
    result.status = opened.status;
    result.reason = std::move(opened.reason);
    if (opened.fd < 0) {
        return result;
    }
    const auto tooLarge = [&result, maxBytes] {
        result.status = FileReadStatus::tooLarge;
        result.reason = "it holds more than " + std::to_string(maxBytes) + " bytes";
        result.data = std::string();
    };
    try {
        if (opened.size > maxBytes) {
            tooLarge();
        } else {
            // Room for the file as its size says and a little more, so that an editor's small
            // insertions need not move the whole text again.
            result.data.reserve(static_cast<size_t>(opened.size) + 4096);
            char block[64 * 1024];
            while (true) {
                const ssize_t got = readSome(opened.fd, block, sizeof block);
                if (got < 0) {
                    result.status = FileReadStatus::unreadable;
                    result.reason = std::strerror(errno);
                    result.data = std::string();
                    break;
                }
                if (got == 0) {
                    break;
                }
                // The size is only a hint: a file that grows while it is read stops at the cap.
                if (result.data.size() + static_cast<uint64_t>(got) > maxBytes) {
                    tooLarge();
                    break;
                }
                result.data.append(block, static_cast<size_t>(got));
            }
        }
    } catch (const std::bad_alloc&) {
        // Caught here so that control still reaches the close below.
        result.status = FileReadStatus::unreadable;
        result.reason = "not enough memory to read it";
        result.data = std::string();
    }
    ::close(opened.fd);
    return result;
}

RegularFileBuffer::RegularFileBuffer(const std::filesystem::path& file) {
    Opened opened = openRegular(file);
    m_fd = opened.fd;
    m_status = opened.status;
    m_reason = std::move(opened.reason);
    m_size = opened.size;
    // An empty get area makes the first read call underflow.
    setg(m_buffer.data(), m_buffer.data(), m_buffer.data());
}

RegularFileBuffer::~RegularFileBuffer() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

RegularFileBuffer::int_type RegularFileBuffer::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    if (m_fd < 0) {
        return traits_type::eof();
    }
    const ssize_t got = readSome(m_fd, m_buffer.data(), m_buffer.size());
    if (got <= 0) {
        // The stream sees an end either way; only the status tells a failed read from a real end.
        if (got < 0) {
            m_status = FileReadStatus::unreadable;
            m_reason = std::strerror(errno);
        }
        return traits_type::eof();
    }
    // Must come before setg, while the pointers still span the old block: the first fill adds 0,
    // the one after a full block adds 65536.
    m_bufferStart += static_cast<uint64_t>(egptr() - eback());
    setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + got);
    return traits_type::to_int_type(*gptr());
}

RegularFileBuffer::pos_type RegularFileBuffer::seekoff(off_type offset,
                                                       std::ios_base::seekdir direction,
                                                       std::ios_base::openmode which) {
    if (offset != 0 || direction != std::ios_base::cur || (which & std::ios_base::in) == 0) {
        return pos_type(off_type(-1));
    }
    // After one full block and 10 bytes of the next this gives 65536 + 10 = 65546.
    return pos_type(static_cast<off_type>(m_bufferStart) + (gptr() - eback()));
}

}  // namespace korvane::files
