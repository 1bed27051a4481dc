#pragma once
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// An X server of its own (Xvfb, on a display number it picks itself) with a window manager
// (Openbox), for running the real program; and the few X tools the tests drive it with.
class XSession {
public:
    // Why the session cannot run here (a missing program), or an empty text.
    static QString missingTools();

    XSession();  // starts the server and the window manager; check started()
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool started() const { return !m_display.isEmpty(); }
    const QString& failure() const { return m_failure; }
    const QString& display() const { return m_display; }  // ":N"
    QSize screenSize() const { return {1280, 1024}; }

    // The environment of a program on this display.
    QProcessEnvironment environment() const;

    // Runs an X tool to its end on this display; its standard output, or nothing when it failed
    // or took longer than the timeout.
    std::optional<QString> tool(const QString& program, const QStringList& arguments,
                                int timeoutMs = 10000) const;

    // The whole screen as the X server holds it.
    QImage screenshot() const;

    // xdotool conveniences.
    void moveTo(QPoint at) const;
    void click(QPoint at, int button) const;
    void keys(const QString& keySequence) const;
    // Types the text as a person would, letter by letter.
    void type(const QString& text);

    // The visible top-level windows of a process, as X window ids.
    QStringList windowsOf(qint64 pid) const;
    // A window's geometry on the screen (its inside, without frame), or an empty rectangle.
    QRect geometryOf(const QString& window) const;
    // A window property as xprop prints it.
    QString propertyOf(const QString& window, const QString& property) const;

private:
    QString m_failure;
    QString m_display;
    QString m_folder;  // the server's display-number file and the window manager's settings
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    QString m_bound;  // the letters beyond the keyboard map's that have keys of their own
};
