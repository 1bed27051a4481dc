#include "print_queue.h"

#include <QProcess>

#ifndef KORVANE_CUPS_QUEUE_SCRIPT
#error "KORVANE_CUPS_QUEUE_SCRIPT names the script that sets up the test print queue"
#endif

PrintQueue::~PrintQueue() {
    if (m_raised) {
        down();
    }
}

PrintQueue::Result PrintQueue::up(const QString& output) {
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
    return script({QStringLiteral("down")}, 60000);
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
