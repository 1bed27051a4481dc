#pragma once
#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include "shell/dialog_units.h"

namespace korvane::shell {

// Static controls of the dialogs, placed at their layout rectangles (in dialog units). Each
// carries its control id in the property "controlId" (-1 for the unnamed ones), so that the
// dialogs' controls can be found and checked.

inline constexpr const char* kControlIdProperty = "controlId";

enum class TextAlignment { Left, Centre };

// A word-wrapped static text. The layouts were made for a narrow bitmap font that Linux lacks;
// where the dialog's font needs more room than the layout rectangle gives, so that a line
// would be cut off, the box grows just enough: wider first, keeping its left edge (left
// aligned) or its centre (centred) and staying within the parent, then taller. Texts that fit
// keep their layout rectangle exactly.
QLabel* addStaticText(QWidget* parent, const DialogUnits& units, const QRect& layoutRect,
                      const QString& text, TextAlignment alignment, int id = -1);

// A static picture filling its layout rectangle (the picture is scaled to it: each picture
// control was sized in the layout's dialog units); a sunken one has a thin sunken edge around
// the picture.
QLabel* addStaticPicture(QWidget* parent, const DialogUnits& units, const QRect& layoutRect,
                         const QPixmap& picture, bool sunken, int id = -1);

}  // namespace korvane::shell
