#pragma once
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace korvane::shell {

// The interface's texts are written in Russian, the original's language; every other language
// is a translation carried among the program's resources as ":/i18n/korvane_<code>.qm" (made
// by the build from translations/korvane_<code>.ts), so a new language is one more file there.
inline constexpr const char* kSourceLanguage = "ru";
// The language of a desktop whose own the interface does not speak.
inline constexpr const char* kFallbackLanguage = "en";

// The codes of the languages the interface speaks: the source language first, then each
// translation's, in alphabetical order.
QStringList interfaceLanguages();
bool speaksLanguage(const QString& code);

// The code of the language the interface speaks now: the translation installed tells its own
// (the source texts' is kSourceLanguage).
QString currentLanguage();

// The resource of one of the program's pictures ("splash.png") in the language in force: the
// translated picture (":/pictures/<code>/splash.png") where there is one, else the original.
QString interfacePicture(const QString& name);

// The desktop's language as the interface speaks it: Russian for the C and POSIX locales (the
// original interface, which they have always had); otherwise the first of the locale's
// languages (LANGUAGE's list, else LC_ALL, LC_MESSAGES or LANG) that has a translation or is
// Russian; otherwise English.
QString desktopLanguage(const QLocale& locale);

// The language in force: the command line's when given (korvane --lang), else the settings
// file's ([interface] language) when the interface speaks it, else the desktop's.
QString chooseLanguage(const QString& commandLine, const QString& settingsFile,
                       const QLocale& desktop);

// The interface in one language for as long as the object lives: the program's translation
// and Qt's own (qtbase_<code>.qm, the standard buttons and dialogs, where Qt's translations are
// installed) put on the application, and taken off again at the end. Made before the first
// window, so that every text is built translated. The source language needs no translation of
// the program's; a language without Qt's translations keeps Qt's English.
class InterfaceTranslation {
public:
    explicit InterfaceTranslation(const QString& language);
    ~InterfaceTranslation();
    InterfaceTranslation(const InterfaceTranslation&) = delete;
    InterfaceTranslation& operator=(const InterfaceTranslation&) = delete;

    const QString& language() const { return m_language; }
    // Whether the program's own translation was loaded (always true for the source language).
    bool programTranslated() const { return m_programTranslated; }

private:
    QString m_language;
    QTranslator m_program;
    QTranslator m_qt;
    bool m_programTranslated = false;
    bool m_programInstalled = false;
    bool m_qtInstalled = false;
};

}  // namespace korvane::shell
