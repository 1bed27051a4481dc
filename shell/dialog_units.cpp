#include "shell/dialog_units.h"

#include <QFontMetrics>

namespace korvane::shell {

namespace {

// The average width of the Latin letters, rounded to the nearest pixel: the base width that
// dialog units are measured in.
int averageCharWidth(const QFontMetrics& metrics) {
    const int total = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return (total / 26 + 1) / 2;
}

// Rounds value * numerator / denominator to the nearest integer, halves away from zero.
int mulDivRound(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    m_baseWidth = averageCharWidth(metrics);
    m_baseHeight = metrics.height();
}

int DialogUnits::x(int units) const {
    return mulDivRound(units, m_baseWidth, 4);
}

int DialogUnits::y(int units) const {
    return mulDivRound(units, m_baseHeight, 8);
}

QRect DialogUnits::rect(int x, int y, int width, int height) const {
    return QRect(this->x(x), this->y(y), this->x(width), this->y(height));
}

QFont dialogFont(int pointSize) {
    QFont font(QStringLiteral("DejaVu Sans"), pointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

}  // namespace korvane::shell
