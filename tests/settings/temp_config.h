/*
 * Points XDG_CONFIG_HOME at a new temporary folder while a TempConfig lives, then puts the old
 * value back. The variable belongs to the whole process, so objects with overlapping lives must
 * end in reverse order.
 */
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "files/atomic_file.h"
#include "tests/support/temp_folder.h"

// A fresh folder that stands in for the user's configuration folder for one test, so that no
// test touches the real home folder.
class TempConfig {
public:
    TempConfig() {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Unset and empty are kept apart, so the destructor removes a variable that was never set.
        m_hadOld = old != nullptr;
        if (m_hadOld) {
            m_old = old;
        }
        ::setenv("XDG_CONFIG_HOME", m_folder.path().c_str(), 1);
    }
    ~TempConfig() {
        if (m_hadOld) {
            ::setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }
    TempConfig(const TempConfig&) = delete;
    TempConfig& operator=(const TempConfig&) = delete;

    const std::filesystem::path& dir() const { return m_folder.path(); }
    std::filesystem::path file(const std::string& name) const { return m_folder.file(name); }
    void write(const std::filesystem::path& file, std::string_view text) const {
        m_folder.write(file, text);
    }
    // An unreadable file gives "<missing>", so a comparison fails with readable text instead of an
    // exception.
    std::string read(const std::filesystem::path& file) const {
        return korvane::files::readWholeFile(file).value_or("<missing>");
    }

private:
    TempFolder m_folder{"korvane-test"};
    std::string m_old;
    bool m_hadOld = false;
};
