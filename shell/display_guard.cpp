#include "shell/display_guard.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

namespace korvane::shell {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The handler in place before the guard's, which every message but the fatal one goes to. Qt
// calls a handler as a plain function, so what it forwards to can only be kept here.
QtMessageHandler outerHandler = nullptr;

// Qt's fatal text about a platform runs over several lines and suggests reinstalling the
// program; one plain line with the display that was tried says what is wrong.
void handleStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (outerHandler != nullptr) {
            outerHandler(type, context, message);
        } else {
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        }
        return;
    }
    const std::string platform = environment("QT_QPA_PLATFORM");
    const std::string display = environment("DISPLAY");
    const std::string named =
        !platform.empty()  ? "the platform \"" + platform + "\""
        : !display.empty() ? "the X display \"" + display + "\""
                           : "the Wayland display \"" + environment("WAYLAND_DISPLAY") + "\"";
    std::fprintf(stderr, "korvane: no display to open the map window on: cannot open %s\n",
                 named.c_str());
    std::fflush(stderr);
    std::_Exit(kNoDisplayExitCode);
}

}  // namespace

bool displayNamed(std::string& why) {
    if (!environment("QT_QPA_PLATFORM").empty() || !environment("DISPLAY").empty() ||
        !environment("WAYLAND_DISPLAY").empty()) {
        return true;
    }
    why = "no display to open the map window on: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
}

DisplayGuard::DisplayGuard() : m_previous(qInstallMessageHandler(&handleStartMessage)) {
    outerHandler = m_previous;
}

DisplayGuard::~DisplayGuard() {
    qInstallMessageHandler(m_previous);
    outerHandler = nullptr;
}

}  // namespace korvane::shell
