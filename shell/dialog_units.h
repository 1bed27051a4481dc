#pragma once
#include <QFont>
#include <QRect>

namespace korvane::shell {

// Dialog layouts are given in dialog units: a quarter of the dialog font's average character
// width horizontally and an eighth of its height vertically, so that a dialog scales with its font.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    int x(int units) const;  // horizontal dialog units to pixels
    int y(int units) const;  // vertical dialog units to pixels
    QRect rect(int x, int y, int width, int height) const;

private:
    int m_baseWidth;
    int m_baseHeight;
};

// The sans-serif font of the given point size that the dialogs use (they were laid out for a
// sans-serif bitmap font that Linux does not have).
QFont dialogFont(int pointSize);

}  // namespace korvane::shell
