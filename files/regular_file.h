#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <ios>
#include <streambuf>
#include <string>

namespace korvane::files {

// Reading the files that come from outside the program (the settings file, the route database,
// the map, route text). Only a regular file is read: a folder, a device such as /dev/zero, a FIFO
// or a socket counts as no readable file, so that nothing hangs on a FIFO without a writer or
// reads an endless device. A device or FIFO is never even opened for reading (opening one can
// block or have effects of its own), and the file that is opened is opened without blocking and
// checked again once open, in case the path was swapped meanwhile. A symbolic link is followed.

enum class FileReadStatus {
    ok,
    missing,     // nothing at the path, or a link that points nowhere
    notRegular,  // a folder, device, FIFO or socket
    unreadable,  // it exists but cannot be opened or read (permissions, an I/O error)
    tooLarge,    // it holds more bytes than the reader takes
};

struct FileRead {
    FileReadStatus status = FileReadStatus::missing;
    std::string data;    // the whole contents, when ok
    std::string reason;  // why it was not read, one line without the file's name; empty when ok
    bool ok() const { return status == FileReadStatus::ok; }
};

// The whole contents of a regular file of at most maxBytes bytes.
FileRead readRegularFile(const std::filesystem::path& file, uint64_t maxBytes);

// A regular file opened for reading a block at a time, as a stream buffer: wrap it in a
// std::istream. When the file cannot be opened the buffer reads as empty and status() says why.
class RegularFileBuffer : public std::streambuf {
public:
    explicit RegularFileBuffer(const std::filesystem::path& file);
    ~RegularFileBuffer() override;
    RegularFileBuffer(const RegularFileBuffer&) = delete;
    RegularFileBuffer& operator=(const RegularFileBuffer&) = delete;

    FileReadStatus status() const { return m_status; }
    const std::string& reason() const { return m_reason; }
    bool isOpen() const { return m_fd >= 0; }
    // The file's size as it was when opened (it may grow or shrink while it is read).
    uint64_t size() const { return m_size; }

protected:
    int_type underflow() override;
    // Only the position can be asked for (tellg), as the bytes taken so far; the file is read
    // front to back, so every other seek fails.
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override;

private:
    int m_fd = -1;
    uint64_t m_size = 0;
    uint64_t m_bufferStart = 0;  // the offset in the file of the buffer's first byte
    FileReadStatus m_status = FileReadStatus::missing;
    std::string m_reason;
    std::array<char, 64 * 1024> m_buffer{};
};

}  // namespace korvane::files
