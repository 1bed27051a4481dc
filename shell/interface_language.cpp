/*
 * Finds the languages the interface can speak, picks one at start-up and puts it on the
 * application. Apart from the source language, the list is read from the translation files among
 * the resources at each call. The chosen code goes to InterfaceTranslation, which needs the
 * application object to exist; from then on currentLanguage and interfacePicture answer from the
 * translation installed.
 */
#include "shell/interface_language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>

namespace korvane::shell {

namespace {

const QString kTranslationFolder = QStringLiteral(":/i18n");
const QString kTranslationPrefix = QStringLiteral("korvane_");
const QString kTranslationSuffix = QStringLiteral(".qm");

QString translationFile(const QString& code) {
    return kTranslationFolder + QLatin1Char('/') + kTranslationPrefix + code + kTranslationSuffix;
}

// "en-GB", "ru_RU", "en" as a language code ("en", "ru"); empty for none.
QString languageCode(const QString& name) {
    // A name QLocale does not know becomes the C locale, so it too ends as an empty code.
    const QLocale locale(name);
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) {
        return {};
    }
    return QLocale::languageToCode(locale.language());
}

}  // namespace

QStringList interfaceLanguages() {
    QStringList codes;
    const QStringList files =
        QDir(kTranslationFolder)
            .entryList({kTranslationPrefix + QLatin1Char('*') + kTranslationSuffix}, QDir::Files,
                       QDir::Name);
    for (const QString& file : files) {
        // "korvane_en.qm" has 13 characters; less the prefix's 8 and the suffix's 3, the 2 from
        // position 8 are "en".
        codes.append(file.mid(kTranslationPrefix.size(),
                              file.size() - kTranslationPrefix.size() - kTranslationSuffix.size()));
    }
    // Removed before it is put first, so that the source language is listed once even if it has a
    // translation file.
    codes.removeAll(QString::fromLatin1(kSourceLanguage));
    codes.prepend(QString::fromLatin1(kSourceLanguage));
    return codes;
}

// A translation has to render "ru" as its own code; with none installed the source text comes back
// unchanged.
QString currentLanguage() {
    return QCoreApplication::translate("InterfaceLanguage", "ru",
                                       "the code of the language of this translation");
}

QString interfacePicture(const QString& name) {
    const QString translated = QStringLiteral(":/pictures/%1/%2").arg(currentLanguage(), name);
    if (currentLanguage() != QLatin1String(kSourceLanguage) && QFile::exists(translated)) {
        return translated;
    }
    return QStringLiteral(":/pictures/") + name;
}

bool speaksLanguage(const QString& code) {
    return !code.isEmpty() && interfaceLanguages().contains(code);
}

QString desktopLanguage(const QLocale& locale) {
    // Handled first: the C locale yields no code below and would end in the fallback language.
    if (locale.language() == QLocale::C) {
        return QString::fromLatin1(kSourceLanguage);
    }
    const QStringList spoken = interfaceLanguages();
    // With fr-FR before ru-RU and no French translation, the answer is "ru", not the fallback.
    for (const QString& name : locale.uiLanguages()) {
        const QString code = languageCode(name);
        if (spoken.contains(code)) {
            return code;
        }
    }
    return QString::fromLatin1(kFallbackLanguage);
}

QString chooseLanguage(const QString& commandLine, const QString& settingsFile,
                       const QLocale& desktop) {
    // Whole codes are compared, so "en-GB" does not match "en" and the next source is asked.
    if (speaksLanguage(commandLine)) {
        return commandLine;
    }
    if (speaksLanguage(settingsFile)) {
        return settingsFile;
    }
    return desktopLanguage(desktop);
}

InterfaceTranslation::InterfaceTranslation(const QString& language) : m_language(language) {
    if (language == QLatin1String(kSourceLanguage)) {
        // Nothing to load: the texts in the code are already in this language.
        m_programTranslated = true;
    } else if (m_program.load(translationFile(language))) {
        m_programTranslated = true;
        m_programInstalled = QCoreApplication::installTranslator(&m_program);
    }
    // Qt's translation of its own texts: the standard buttons, the folder chooser.
    if (m_qt.load(QStringLiteral("qtbase_") + language,
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        m_qtInstalled = QCoreApplication::installTranslator(&m_qt);
    }
}

// Takes off just what was installed, last first, while the translators, being members, still
// exist.
InterfaceTranslation::~InterfaceTranslation() {
    if (m_qtInstalled) {
        QCoreApplication::removeTranslator(&m_qt);
    }
    if (m_programInstalled) {
        QCoreApplication::removeTranslator(&m_program);
    }
}

}  // namespace korvane::shell
