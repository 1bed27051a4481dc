#include "tests/e2e/x_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>

#ifndef KORVANE_SCREEN_GRAB
#error "KORVANE_SCREEN_GRAB names the screenshot program"
#endif

namespace {

// How long the server and then the window manager may take to come up; generous, since the
// tests may run beside many others (and under the sanitizers).
constexpr int kStartTimeoutMs = 40000;
constexpr int kManagerAttempts = 3;  // window manager starts within kStartTimeoutMs

void stop(QProcess* process) {
    if (process == nullptr || process->state() == QProcess::NotRunning) {
        return;
    }
    process->terminate();
    if (!process->waitForFinished(3000)) {
        process->kill();
        process->waitForFinished(3000);
    }
}

}  // namespace

QString XSession::missingTools() {
    QStringList missing;
    for (const char* program : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            missing << QString::fromLatin1(program);
        }
    }
    return missing.isEmpty()
               ? QString()
               : QStringLiteral("not installed: ") + missing.join(QStringLiteral(", "));
}

XSession::XSession() {
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/korvane-x-XXXXXX"));
    folder.setAutoRemove(false);
    m_folder = folder.path();
    const QString numberFile = m_folder + QStringLiteral("/display");

    // Xvfb picks a free display number itself and writes it to descriptor 3 once it accepts
    // connections, so that tests running side by side never collide.
    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server->start(QStringLiteral("sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("exec Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp "
                                    "3>\"$1\" 2>/dev/null"),
                     QStringLiteral("sh"), numberFile});
    QElapsedTimer clock;
    clock.start();
    QString number;
    while (clock.elapsed() < kStartTimeoutMs && m_server->state() != QProcess::NotRunning) {
        QFile file(numberFile);
        if (file.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromLatin1(file.readAll());
            if (text.endsWith(QLatin1Char('\n'))) {
                number = text.trimmed();
                break;
            }
        }
        QThread::msleep(50);
    }
    if (number.isEmpty()) {
        m_failure = QStringLiteral("Xvfb did not start");
        return;
    }
    const QString display = QStringLiteral(":") + number;

    // Openbox with its default settings: its configuration and cache folders (it keeps a log
    // there) are ours, not the home folder's.
    // Openbox now and then never takes over a display it was started on while many sessions
    // come up at once; one that has not announced itself in a while is replaced by a fresh one.
    const QString managerLog = m_folder + QStringLiteral("/openbox.log");
    m_display = display;
    for (int attempt = 0; attempt < kManagerAttempts; ++attempt) {
        stop(m_windowManager.get());
        m_windowManager = std::make_unique<QProcess>();
        QProcessEnvironment managerEnvironment = QProcessEnvironment::systemEnvironment();
        managerEnvironment.insert(QStringLiteral("DISPLAY"), display);
        managerEnvironment.insert(QStringLiteral("HOME"), m_folder);
        managerEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder);
        managerEnvironment.insert(QStringLiteral("XDG_CACHE_HOME"), m_folder);
        m_windowManager->setProcessEnvironment(managerEnvironment);
        m_windowManager->setStandardOutputFile(QProcess::nullDevice());
        m_windowManager->setStandardErrorFile(managerLog);
        m_windowManager->start(QStringLiteral("openbox"), {});
        clock.restart();
        while (clock.elapsed() < kStartTimeoutMs / kManagerAttempts &&
               m_windowManager->state() != QProcess::NotRunning &&
               m_server->state() != QProcess::NotRunning) {
            const auto check =
                tool(QStringLiteral("xprop"),
                     {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            if (check && check->contains(QStringLiteral("window id"))) {
                return;
            }
            QThread::msleep(100);
        }
        if (m_server->state() == QProcess::NotRunning) {
            break;
        }
    }
    QFile log(managerLog);
    const QString said =
        log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()).trimmed() : QString();
    m_failure = QStringLiteral("openbox did not start on ") + display +
                (m_windowManager->state() == QProcess::NotRunning
                     ? QStringLiteral(" (it ended with exit code ") +
                           QString::number(m_windowManager->exitCode()) + QStringLiteral(")")
                     : QString()) +
                (said.isEmpty() ? QString() : QStringLiteral(": ") + said);
    m_display.clear();
}

XSession::~XSession() {
    stop(m_windowManager.get());
    stop(m_server.get());
    if (!m_folder.isEmpty()) {
        QDir(m_folder).removeRecursively();
    }
}

QProcessEnvironment XSession::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

std::optional<QString> XSession::tool(const QString& program, const QStringList& arguments,
                                      int timeoutMs) const {
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        stop(&process);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QImage XSession::screenshot() const {
    const QString file = m_folder + QStringLiteral("/screen.png");
    QFile::remove(file);
    if (!tool(QStringLiteral(KORVANE_SCREEN_GRAB), {file})) {
        return {};
    }
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

void XSession::moveTo(QPoint at) const {
    tool(QStringLiteral("xdotool"),
         {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

void XSession::click(QPoint at, int button) const {
    moveTo(at);
    tool(QStringLiteral("xdotool"), {QStringLiteral("click"), QString::number(button)});
}

void XSession::keys(const QString& keySequence) const {
    tool(QStringLiteral("xdotool"), {QStringLiteral("key"), keySequence});
}

// xdotool types a letter that the keyboard map lacks (the Cyrillic ones of a US map) by binding
// it to a spare key for that keystroke alone and unbinding it straight after; a busy program
// that reads the key only after that reads another letter. So each such letter, and its other
// case, gets a spare key of its own for the session's whole life (xmodmap), and xdotool finds
// them all on the map. Without xmodmap xdotool's own way stays.
void XSession::type(const QString& text) {
    QStringList bindings;
    const auto spare = [&]() -> QStringList {
        const std::optional<QString> map =
            tool(QStringLiteral("xmodmap"), {QStringLiteral("-pke")});
        // Keys with nothing on them, and the media keys (which no test presses); xdotool
        // keeps a few empty ones for anything else.
        QStringList empty;
        QStringList media;
        for (const QString& line : map ? map->split(QLatin1Char('\n')) : QStringList()) {
            const QStringList words = line.simplified().split(QLatin1Char(' '));
            if (words.size() < 3 || words[0] != QLatin1String("keycode") ||
                words[2] != QLatin1String("=")) {
                continue;
            }
            if (words.size() == 3) {
                empty << words[1];
            } else if (words[3].startsWith(QLatin1String("XF86"))) {
                media << words[1];
            }
        }
        return empty.mid(std::min<qsizetype>(4, empty.size())) + media;
    }();
    for (const QChar letter : text) {
        const QChar lower = letter.toLower();
        if (letter.unicode() < 0x80 || m_bound.contains(lower) || bindings.size() >= spare.size()) {
            continue;
        }
        const auto keysym = [](QChar c) {
            return QStringLiteral("U%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        };
        bindings << QStringLiteral("keycode %1 = %2 %3")
                        .arg(spare[bindings.size()], keysym(lower), keysym(lower.toUpper()));
        m_bound += lower;
    }
    if (!bindings.isEmpty()) {
        QStringList arguments;
        for (const QString& binding : bindings) {
            arguments << QStringLiteral("-e") << binding;
        }
        tool(QStringLiteral("xmodmap"), arguments);
    }
    tool(QStringLiteral("xdotool"),
         {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
}

QStringList XSession::windowsOf(qint64 pid) const {
    const auto found =
        tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--pid"), QString::number(pid)});
    return found ? found->split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
}

QRect XSession::geometryOf(const QString& window) const {
    const auto info = tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    if (!info) {
        return {};
    }
    int x = 0, y = 0, width = 0, height = 0;
    for (const QString& line : info->split(QLatin1Char('\n'))) {
        const QString text = line.trimmed();
        const auto value = [&text] { return text.section(QLatin1Char(':'), 1).trimmed().toInt(); };
        if (text.startsWith(QStringLiteral("Absolute upper-left X:"))) {
            x = value();
        } else if (text.startsWith(QStringLiteral("Absolute upper-left Y:"))) {
            y = value();
        } else if (text.startsWith(QStringLiteral("Width:"))) {
            width = value();
        } else if (text.startsWith(QStringLiteral("Height:"))) {
            height = value();
        }
    }
    return QRect(x, y, width, height);
}

QString XSession::propertyOf(const QString& window, const QString& property) const {
    return tool(QStringLiteral("xprop"), {QStringLiteral("-id"), window, property})
        .value_or(QString());
}
