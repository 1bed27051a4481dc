#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

// A folder of the fuzzing process's own for the files a target writes, in memory where the
// machine has /dev/shm (a save flushes its file to the disk; there that costs nothing), removed
// at exit.
class ScratchFolder {
public:
    ScratchFolder() {
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = (base / "korvane-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        m_dir = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path file(std::string_view name) const { return m_dir / name; }

    void write(const std::filesystem::path& file, std::string_view bytes) const {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::filesystem::path m_dir;
};

// Stops the fuzzing run with a message when a property of the program's own does not hold; the
// input is then kept as a crash.
#define FUZZ_CHECK(condition, message)                                             \
    do {                                                                           \
        if (!(condition)) {                                                        \
            ::fprintf(stderr, "fuzz check failed: %s: %s\n", #condition, message); \
            ::abort();                                                             \
        }                                                                          \
    } while (false)

// The libFuzzer entry point of a target, in the fuzz build only: the normal tests call the same
// function on the seeds and on every input that ever made a target fail (tests/fuzz).
#ifdef KORVANE_LIBFUZZER
#define KORVANE_FUZZ_ENTRY(function)                                          \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
        return function(data, size);                                          \
    }
#else
#define KORVANE_FUZZ_ENTRY(function)
#endif
