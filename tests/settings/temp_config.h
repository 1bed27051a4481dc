#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "settings/atomic_file.h"

// A fresh folder that stands in for the user's configuration folder for one test, so that no
// test touches the real home folder.
class TempConfig {
public:
    TempConfig() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "korvane-test-XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data());
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_hadOld = old != nullptr;
        if (m_hadOld) {
            m_old = old;
        }
        ::setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
    }
    ~TempConfig() {
        if (m_hadOld) {
            ::setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    const std::filesystem::path& dir() const { return m_dir; }
    std::filesystem::path file(const std::string& name) const { return m_dir / name; }
    void write(const std::filesystem::path& file, const std::string& text) const {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    std::string read(const std::filesystem::path& file) const {
        return readWholeFile(file).value_or("<missing>");
    }

private:
    std::filesystem::path m_dir;
    std::string m_old;
    bool m_hadOld = false;
};
