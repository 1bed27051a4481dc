#pragma once
#include <QString>
#include <QStringList>

// The end-to-end print test's CUPS queue, through cups_queue.sh: a default queue that writes
// each job's PDF to a file. Whatever up() did is undone when this goes, so a test that fails
// half-way leaves the print system as it found it.
class PrintQueue {
public:
    struct Result {
        int status = 1;  // the script's exit status: 0 done, 77 cannot run here, else failed
        QString said;    // what it wrote on standard error
    };

    PrintQueue() = default;
    ~PrintQueue();
    PrintQueue(const PrintQueue&) = delete;
    PrintQueue& operator=(const PrintQueue&) = delete;

    // The queue, made the default, writing to output (an absolute path).
    Result up(const QString& output);
    // Until the queue has finished a job and holds no unfinished one.
    Result wait(int seconds);
    // The queue deleted: the system has no default queue.
    Result noDefault();
    // The queue deleted and the print system as up() found it.
    Result down();
    // Whether up() was called since the last down().
    bool raised() const { return m_raised; }

private:
    static Result script(const QStringList& arguments, int timeoutMs);
    void lockMachineWide();
    void unlock();
    bool m_raised = false;
    int m_lock = -1;  // held from up() to down(): the queue and the default are machine-wide
};
