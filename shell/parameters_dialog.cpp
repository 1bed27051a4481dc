#include "shell/parameters_dialog.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <limits>
#include <utility>

#include "shell/dialog_units.h"
#include "shell/static_controls.h"

namespace korvane::shell {

using settings::loadSettings;
using settings::saveSettings;
using settings::SearchSettings;
using settings::setDefaultSettings;
using settings::SettingsView;

namespace {

bool isDigit(QChar character) {
    return character >= u'0' && character <= u'9';
}

// What a number may be typed with: digits and the signs. A sign dropped as it is typed would
// turn "-5" into 5 and save it without a word; kept, it shows, and OK refuses the value by the
// field's name as it refuses 0.
bool isNumberCharacter(QChar character) {
    return isDigit(character) || character == u'-' || character == u'+';
}

// An edit field that takes only digits and signs when typed: any other printable character typed
// is refused with a beep. Text set by the program is shown as it is, so a negative value from the
// settings file appears with its sign; pasting is left alone, as the fields' numbers-only style
// leaves it, and whatever ends up in a field is read by fieldValue.
class DigitsEdit : public QLineEdit {
public:
    explicit DigitsEdit(QWidget* parent) : QLineEdit(parent) {
        setInputMethodHints(Qt::ImhDigitsOnly);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const QString typed = event->text();
        const bool command =
            event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (!command) {
            for (const QChar character : typed) {
                if (character.isPrint() && !isNumberCharacter(character)) {
                    QApplication::beep();
                    event->accept();
                    return;
                }
            }
        }
        QLineEdit::keyPressEvent(event);
    }

    void inputMethodEvent(QInputMethodEvent* event) override {
        for (const QChar character : event->commitString()) {
            if (!isNumberCharacter(character)) {
                QApplication::beep();
                event->accept();
                return;
            }
        }
        QLineEdit::inputMethodEvent(event);
    }
};

struct EditField {
    int id;
    const char* name;
    QRect rect;         // dialog units
    const char* title;  // how a message names the field, its label's words and the key;
                        // it is translated when shown
};

// In the dialog's layout order; each field's place, which is not the order of the ids: from top
// to bottom the dialog shows K1, skor, K2 and K3.
constexpr EditField kEditFields[] = {
    {SettingsView::kK1Field, "K1Field", QRect(7, 8, 24, 12),
     QT_TRANSLATE_NOOP("ParametersDialog", "«Эффективность захвата маршрута» (K1)")},
    {SettingsView::kK2Field, "K2Field", QRect(7, 76, 24, 12),
     QT_TRANSLATE_NOOP("ParametersDialog", "«Порог захвата маршрута» (K2)")},
    {SettingsView::kK3Field, "K3Field", QRect(7, 100, 24, 12),
     QT_TRANSLATE_NOOP("ParametersDialog", "«Радиус зоны захвата маршрутов» (K3)")},
    {SettingsView::kSkorField, "skorField", QRect(7, 34, 24, 12),
     QT_TRANSLATE_NOOP("ParametersDialog", "«Скорость» (skor)")},
};

// The order OK checks the fields in: as the dialog shows them, top to bottom.
constexpr int kCheckOrder[] = {0, 3, 1, 2};

QPushButton* addButton(QWidget* parent, const DialogUnits& units, const QRect& rect,
                       const QString& text, int id, const char* name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty(kControlIdProperty, id);
    button->setGeometry(units.rect(rect.x(), rect.y(), rect.width(), rect.height()));
    return button;
}

}  // namespace

int32_t fieldValue(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    const qsizetype digitsStart = i;
    // Accumulated in 64 bits and given up as soon as it passes 2^31, so any number of digits
    // is safe.
    int64_t value = 0;
    constexpr int64_t kLimit = -static_cast<int64_t>(std::numeric_limits<int32_t>::min());
    while (i < text.size() && isDigit(text[i])) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > kLimit) {
            return 0;
        }
        ++i;
    }
    if (i == digitsStart) {
        return 0;
    }
    while (i < text.size() && text[i].isSpace()) {
        ++i;
    }
    if (i != text.size()) {
        return 0;
    }
    if (negative) {
        return static_cast<int32_t>(-value);
    }
    return value > std::numeric_limits<int32_t>::max() ? 0 : static_cast<int32_t>(value);
}

ParametersDialog::ParametersDialog(SearchSettings& settings, std::filesystem::path settingsFile,
                                   QWidget* mapWindowClientArea)
    : QDialog(mapWindowClientArea != nullptr ? mapWindowClientArea->window() : nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_settings(settings),
      m_settingsFile(std::move(settingsFile)) {
    setWindowTitle(tr("Параметры"));
    setModal(true);
    const QFont font = dialogFont(8);
    setFont(font);
    const DialogUnits units(font);
    setFixedSize(units.x(261), units.y(122));

    // The controls in layout order, which is also the tab order.
    QPushButton* ok = addButton(this, units, QRect(204, 27, 50, 14), tr("OK"), kOkId, "okButton");
    QPushButton* cancel =
        addButton(this, units, QRect(204, 101, 50, 14), tr("Cancel"), kCancelId, "cancelButton");
    for (int i = 0; i < 4; ++i) {
        auto* edit = new DigitsEdit(this);
        edit->setObjectName(QString::fromLatin1(kEditFields[i].name));
        edit->setProperty(kControlIdProperty, kEditFields[i].id);
        const QRect& r = kEditFields[i].rect;
        edit->setGeometry(units.rect(r.x(), r.y(), r.width(), r.height()));
        m_fields[i] = edit;
    }
    addStaticText(this, units, QRect(35, 32, 148, 36),
                  tr("Скорость - отношение скорости маршрутки к скорости пешей "
                     "ходьбы,  вместе с верхним параметром влияет на количество "
                     "показываемых маршрутов"),
                  TextAlignment::Left)
        ->setObjectName(QStringLiteral("speedText"));
    QPushButton* reset =
        addButton(this, units, QRect(218, 8, 36, 14), tr("RESET"), kResetId, "resetButton");
    addStaticText(this, units, QRect(36, 9, 122, 18),
                  tr("Эффективность захвата маршрута (по времени в пути)"), TextAlignment::Left)
        ->setObjectName(QStringLiteral("efficiencyText"));
    addStaticText(this, units, QRect(37, 74, 122, 18),
                  tr("Порог захвата маршрута (по MAX длине пешей ходьбы)"), TextAlignment::Left)
        ->setObjectName(QStringLiteral("walkText"));
    addStaticText(this, units, QRect(37, 97, 122, 18),
                  tr("Радиус зоны захвата маршрутов (для правой кнопки)"), TextAlignment::Left)
        ->setObjectName(QStringLiteral("zoneText"));

    QWidget* tabOrder[] = {ok, cancel, m_fields[0], m_fields[1], m_fields[2], m_fields[3], reset};
    for (size_t i = 0; i + 1 < std::size(tabOrder); ++i) {
        QWidget::setTabOrder(tabOrder[i], tabOrder[i + 1]);
    }

    // OK is the one default button: Enter pressed in a field (or anywhere but on another
    // button) takes the values shown, which is what a user who typed a value and pressed Enter
    // means. RESET is pressed on purpose only. A button that has the focus takes Enter itself,
    // as usual.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &ParametersDialog::acceptSettings);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(reset, &QPushButton::clicked, this, &ParametersDialog::resetSettings);
    ok->setFocus();

    if (mapWindowClientArea != nullptr) {
        move(mapWindowClientArea->mapToGlobal(QPoint(0, 0)));
    }
    loadSettings(m_settings, m_settingsFile, this);
}

void ParametersDialog::showSetting(int field, int32_t value) {
    if (QLineEdit* edit = this->field(field)) {
        edit->setText(QString::number(value));
    }
}

QLineEdit* ParametersDialog::field(int id) const {
    for (int i = 0; i < 4; ++i) {
        if (kEditFields[i].id == id) {
            return m_fields[i];
        }
    }
    return nullptr;
}

QString ParametersDialog::refusalText(int id) {
    for (const EditField& field : kEditFields) {
        if (field.id == id) {
            return tr("%1: нужно целое число от %2 до %3.")
                .arg(tr(field.title), QString::number(kSmallestValue),
                     QString::number(kLargestValue));
        }
    }
    return {};
}

bool ParametersDialog::acceptable(const QString& text) {
    // fieldValue gives 0 for anything that is no number and for numbers beyond 32 bits, so
    // "at least 1" also refuses those.
    return fieldValue(text) >= kSmallestValue;
}

void ParametersDialog::acceptSettings() {
    for (const int i : kCheckOrder) {
        QLineEdit* edit = m_fields[i];
        if (!acceptable(edit->text())) {
            QMessageBox box(QMessageBox::Warning, windowTitle(), refusalText(kEditFields[i].id),
                            QMessageBox::Ok, this);
            box.exec();
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
            return;
        }
    }
    m_settings.K1 = fieldValue(field(SettingsView::kK1Field)->text());
    m_settings.K2 = fieldValue(field(SettingsView::kK2Field)->text());
    m_settings.K3 = fieldValue(field(SettingsView::kK3Field)->text());
    m_settings.skor = fieldValue(field(SettingsView::kSkorField)->text());
    save();
    accept();
}

void ParametersDialog::resetSettings() {
    setDefaultSettings(m_settings);
    save();
    accept();
}

void ParametersDialog::save() {
    // The values are in force either way; a user whose file was not written (another program
    // was writing it, or something that is not a file stands in its place) is told, so that he
    // does not expect them at the next start.
    std::string reason;
    if (!saveSettings(m_settings, m_settingsFile, &reason)) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), saveFailureText(), QMessageBox::Ok,
                        this);
        box.setInformativeText(QString::fromStdString(reason));
        box.exec();
    }
}

QString ParametersDialog::saveFailureText() {
    return tr(
        "Параметры действуют до выхода из программы, но в файл настроек не "
        "записаны.");
}

}  // namespace korvane::shell
