#pragma once
#include <QColor>
#include <QPainter>
#include <QStringView>

namespace korvane::pictures {

// A 5 x 7 pixel font of our own for the lettering inside the pictures: capital Latin and
// Cyrillic letters, digits and a little punctuation. Drawing letters pixel by pixel, instead of
// with a system font, keeps every picture the same on every machine and gives them their
// old-screen look.
inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kGlyphAdvance = 6;  // glyph width and one blank column

// The width in pixels of text drawn at the given scale (each font pixel a scale x scale block),
// without the blank column after the last letter.
int pixelTextWidth(QStringView text, int scale);

// Draws text with its top-left corner at (x, y); lower-case letters are drawn as capitals and
// characters the font lacks as blanks.
void drawPixelText(QPainter& painter, int x, int y, QStringView text, int scale,
                   const QColor& color);

// The same, centred horizontally on centreX.
void drawPixelTextCentred(QPainter& painter, int centreX, int y, QStringView text, int scale,
                          const QColor& color);

}  // namespace korvane::pictures
