#pragma once
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <cstdint>
#include <filesystem>

#include "settings/search_settings.h"

namespace korvane::shell {

// The Parameters dialog ("Параметры"): the four search settings in edit fields,
// with OK, Cancel and RESET. It opens at the top-left corner of the map window's client area.
// On opening it reads the settings file again and shows what it holds, so that a file edited
// by hand meanwhile takes effect even if the dialog is cancelled.
//   OK      each field must hold a whole number from 1 to 2147483647 (each setting is a strict
//           upper bound or a divisor, so 0 would show no trip or zone route ever again). The
//           first field that does not, top to bottom, is named in a message with the range,
//           gets the keyboard, and the dialog stays open with nothing written. Otherwise the
//           four fields go into the settings, the settings file is written and the dialog
//           closes. A value read from the file is shown as it is, also outside the range.
//   RESET   the default settings, the file written, the dialog closes (fields not refreshed)
//   A file that cannot be written (another program holding it too long, a folder or device in
//   its place) is said in a message after OK or RESET; the values stay in force for the run.
//   Cancel, Esc, the close box: the dialog closes; the values read at opening stay in force
// The shell runs it modal over the map window (exec).
class ParametersDialog : public QDialog, public settings::SettingsView {
    Q_DECLARE_TR_FUNCTIONS(ParametersDialog)

public:
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;
    static constexpr int kResetId = 3;

    ParametersDialog(settings::SearchSettings& settings, std::filesystem::path settingsFile,
                     QWidget* mapWindowClientArea);

    // Shows a value as loadSettings reads it (a signed decimal number).
    void showSetting(int field, int32_t value) override;

    // The edit field of a setting, by its id (SettingsView::kK1Field to kSkorField), or null.
    QLineEdit* field(int id) const;

    static constexpr int32_t kSmallestValue = 1;
    static constexpr int32_t kLargestValue = 2147483647;
    // Whether OK takes a field's text.
    static bool acceptable(const QString& text);
    // The message that refuses the field with this id.
    static QString refusalText(int id);
    // The message when OK or RESET could not write the settings file (the reason below it).
    static QString saveFailureText();

private:
    void acceptSettings();  // OK
    void resetSettings();   // RESET
    void save();            // the settings into the file, or a message why not

    settings::SearchSettings& m_settings;
    std::filesystem::path m_settingsFile;
    QLineEdit* m_fields[4] = {};  // K1, K2, K3, skor: ids 1003 to 1006
};

// A field's text as the dialog reads it: blanks before it are skipped, then an optional sign
// and at least one digit, and nothing after them but blanks; the number must lie within the
// 32-bit range. Anything else, the empty text, a lone "-" and "12abc" included, is not a number
// and gives 0, and so does a number too large for 32 bits.
int32_t fieldValue(const QString& text);

}  // namespace korvane::shell
