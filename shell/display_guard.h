#pragma once
#include <QtGlobal>
#include <string>

namespace korvane::shell {

// The exit code of a run that finds no display to open the map window on.
inline constexpr int kNoDisplayExitCode = 3;

// Whether the environment names something to show windows on: a platform chosen by
// QT_QPA_PLATFORM, an X display or a Wayland display. When none is named, `why` says so.
bool displayNamed(std::string& why);

// Held while the QApplication is constructed. A display that is named but cannot be opened makes
// Qt abort with a fatal message; under this guard the program instead prints one line naming the
// display and ends with kNoDisplayExitCode. Qt's other messages of that moment go to the
// handler that was in place before.
class DisplayGuard {
public:
    DisplayGuard();
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;

private:
    QtMessageHandler m_previous;
};

}  // namespace korvane::shell
