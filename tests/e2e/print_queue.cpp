#include "tests/e2e/print_queue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <QProcess>

#ifndef KORVANE_PRINT_QUEUE_LOCK
#error "KORVANE_PRINT_QUEUE_LOCK names the lock file that test runs of the queue take turns on"
#endif
#ifndef KORVANE_CUPS_QUEUE_SCRIPT
#error "KORVANE_CUPS_QUEUE_SCRIPT names the script that sets up the test print queue"
#endif

PrintQueue::~PrintQueue() {
    if (m_raised) {
        down();
    }
    unlock();
}

// The print system is one for the whole machine: a second test run at the same time (another
// build tree, another preset) would delete or re-default the queue under this one. The lock
// makes such runs take turns.
void PrintQueue::lockMachineWide() {
    if (m_lock >= 0) {
        return;
    }
    m_lock = ::open(KORVANE_PRINT_QUEUE_LOCK, O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (m_lock >= 0) {
        while (::flock(m_lock, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

void PrintQueue::unlock() {
    if (m_lock >= 0) {
        ::close(m_lock);
        m_lock = -1;
    }
}

PrintQueue::Result PrintQueue::up(const QString& output) {
    lockMachineWide();
    const Result result = script({QStringLiteral("up"), output}, 60000);
    // 77: it changed nothing. Even an "up" that failed half-way may have changed something for
    // "down" to undo.
    m_raised = result.status != 77;
    return result;
}

PrintQueue::Result PrintQueue::wait(int seconds) {
    return script({QStringLiteral("wait"), QString::number(seconds)}, (seconds + 30) * 1000);
}

PrintQueue::Result PrintQueue::noDefault() {
    return script({QStringLiteral("nodefault")}, 60000);
}

PrintQueue::Result PrintQueue::down() {
    m_raised = false;
    const Result result = script({QStringLiteral("down")}, 60000);
    unlock();
    return result;
}

PrintQueue::Result PrintQueue::script(const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QStringLiteral("sh"),
                  QStringList{QStringLiteral(KORVANE_CUPS_QUEUE_SCRIPT)} + arguments);
    Result result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(3000);
        result.said = QStringLiteral("cups_queue.sh ") + arguments.join(QLatin1Char(' ')) +
                      QStringLiteral(" did not end");
        return result;
    }
    result.said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 1;
    return result;
}
