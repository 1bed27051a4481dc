#pragma once
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// One run of the real program in a fresh working folder, with a fresh configuration folder.
class KorvaneRun {
public:
    enum class City {
        demo,   // copies of the demo city's map, route files and places.csv
        small,  // a small map made here, and a route file of no routes
        noMap,  // the demo city's route file only
    };
    explicit KorvaneRun(City city = City::demo);
    ~KorvaneRun();

    // Writes the small map (64 x 48 pixels, two colours) to file, making its folder, and beside
    // it a Bus.tx2 of no routes (the end mark alone), so that the city lacks nothing.
    static bool writeSmallMap(const QString& file);

    // The folder holding the demo city, or empty when it is not built.
    static QString demoFolder();

    const QString& folder() const { return m_folder; }
    // Starts the program in folder() with the given words after its name. The user's data
    // folder (XDG_DATA_HOME) is dataFolder(), empty unless a test puts something there. The
    // desktop's language is the locale set below, whatever the environment given says.
    void start(const QProcessEnvironment& environment, const QStringList& arguments = {});
    // The locale the program starts in (LANG; LANGUAGE, LC_ALL and LC_MESSAGES unset): by
    // default C.UTF-8, whose interface is the original Russian one, so that the tests read the
    // same texts on a machine of any language.
    void setLocale(const QString& locale) { m_locale = locale; }
    QString dataFolder() const;
    // The user's configuration folder (XDG_CONFIG_HOME), which holds korvane/korvane.ini.
    QString configFolder() const;
    // Waits for the end; false when the program was still running after the timeout.
    bool waitForEnd(int timeoutMs);
    qint64 pid() const { return m_process->processId(); }
    bool running() const { return m_process->state() != QProcess::NotRunning; }
    int exitCode() const { return m_process->exitCode(); }
    bool crashed() const { return m_process->exitStatus() != QProcess::NormalExit; }
    QString standardError() { return QString::fromUtf8(m_process->readAllStandardError()); }
    QString standardOutput() { return QString::fromUtf8(m_process->readAllStandardOutput()); }
    // What the running program has written to standard error, waiting up to the timeout for
    // its first line.
    QString standardErrorSoFar(int timeoutMs);

private:
    QTemporaryDir m_temporary;
    QString m_folder;
    QString m_locale = QStringLiteral("C.UTF-8");
    std::unique_ptr<QProcess> m_process;
};
