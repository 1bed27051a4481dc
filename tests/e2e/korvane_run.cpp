/*
 * Builds a throwaway folder tree for one run of the program under test, starts the program inside
 * it and watches it until it ends. The constructor fills the city folder, so a test can add files
 * between construction and start(). The working directory, home, config and data folders handed to
 * the program all lie under the same temporary path.
 */
#include "tests/e2e/korvane_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#ifndef KORVANE_BINARY
#error "KORVANE_BINARY names the program under test"
#endif
#ifndef KORVANE_DEMO_DIR
#error "KORVANE_DEMO_DIR names the folder of the demo city"
#endif

KorvaneRun::KorvaneRun(City city)
    : m_temporary(QDir::tempPath() + QStringLiteral("/korvane-run-XXXXXX")),
      m_process(std::make_unique<QProcess>()) {
    m_folder = QDir(m_temporary.path()).filePath(QStringLiteral("city"));
    QDir().mkpath(m_folder);
    QDir().mkpath(QDir(m_temporary.path()).filePath(QStringLiteral("config")));
    const QDir demo(demoFolder());
    const QDir here(m_folder);
    // The small map brings its own route file, so nothing is copied from the demo city. The noMap
    // case falls through and gets Bus.tx2 without ff1.dat.
    if (city == City::small) {
        writeSmallMap(here.filePath(QStringLiteral("ff1.dat")));
        return;
    }
    QFile::copy(demo.filePath(QStringLiteral("Bus.tx2")), here.filePath(QStringLiteral("Bus.tx2")));
    if (city == City::demo) {
        QFile::copy(demo.filePath(QStringLiteral("ff1.dat")),
                    here.filePath(QStringLiteral("ff1.dat")));
        // The names of the map's labels, for the find field.
        QFile::copy(demo.filePath(QStringLiteral("places.csv")),
                    here.filePath(QStringLiteral("places.csv")));
    }
}

// The program is stopped before the members are destroyed: up to 3 s to end by itself, then
// killed.
KorvaneRun::~KorvaneRun() {
    if (running()) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
    }
}

bool KorvaneRun::writeSmallMap(const QString& file) {
    QDir().mkpath(QFileInfo(file).path());
    QImage map(64, 48, QImage::Format_Indexed8);
    map.setColorTable({qRgb(236, 232, 214), qRgb(190, 190, 200)});
    map.fill(0);
    QFile routes(QFileInfo(file).dir().filePath(QStringLiteral("Bus.tx2")));
    return map.save(file, "BMP") && routes.open(QIODevice::WriteOnly) &&
           routes.write(QByteArray(2, '\0')) == 2;
}

QString KorvaneRun::demoFolder() {
    const QString folder = QStringLiteral(KORVANE_DEMO_DIR);
    return QFileInfo::exists(folder + QStringLiteral("/ff1.dat")) &&
                   QFileInfo::exists(folder + QStringLiteral("/Bus.tx2"))
               ? folder
               : QString();
}

QString KorvaneRun::dataFolder() const {
    return QDir(m_temporary.path()).filePath(QStringLiteral("data"));
}

QString KorvaneRun::configFolder() const {
    return QDir(m_temporary.path()).filePath(QStringLiteral("config"));
}

void KorvaneRun::start(const QProcessEnvironment& environment, const QStringList& arguments) {
    // A home folder of its own too: nothing the program or its libraries keep there (caches,
    // the print system's per-user defaults) comes from or goes to a real user's.
    QProcessEnvironment own = environment;
    own.insert(QStringLiteral("HOME"), m_temporary.path());
    own.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder());
    own.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder());
    // These variables outrank LANG, so one inherited from the caller would override m_locale.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
        own.remove(QString::fromLatin1(name));
    }
    own.insert(QStringLiteral("LANG"), m_locale);
    m_process->setProcessEnvironment(own);
    // Relative folder arguments such as "." resolve against the city folder.
    m_process->setWorkingDirectory(m_folder);
    m_process->start(QStringLiteral(KORVANE_BINARY), arguments);
    m_process->waitForStarted(10000);
}

bool KorvaneRun::waitForEnd(int timeoutMs) {
    // QProcess also returns false when the process has already finished, so a caller that repeats
    // the wait must stop at the first true.
    return m_process->waitForFinished(timeoutMs);
}

QString KorvaneRun::standardErrorSoFar(int timeoutMs) {
    // bytesAvailable and waitForReadyRead look only at the current read channel. The wait ends at
    // the first new output, so the text may still be partial.
    m_process->setReadChannel(QProcess::StandardError);
    if (m_process->bytesAvailable() == 0) {
        m_process->waitForReadyRead(timeoutMs);
    }
    return standardError();
}
