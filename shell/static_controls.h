#pragma once
#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include "shell/dialog_units.h"

// Static controls of the dialogs, placed at their template rectangles (in dialog units).
// Each carries its template id in the property "controlId" (-1 for the unnamed ones), so that
// the dialogs' controls can be found and checked.

inline constexpr const char* kControlIdProperty = "controlId";

enum class TextAlignment { Left, Centre };

// A word-wrapped static text. The templates were laid out for a bitmap font that Linux lacks;
// where the dialog's font needs more room than the template rectangle gives, so that a line
// would be cut off, the box grows just enough: wider first, keeping its left edge (left
// aligned) or its centre (centred) and staying within the parent, then taller. Texts that fit
// keep their template rectangle exactly.
QLabel* addStaticText(QWidget* parent, const DialogUnits& units, const QRect& templateRect,
                      const QString& text, TextAlignment alignment, int id = -1);

// A static picture filling its template rectangle (the picture is scaled to it: the template
// sized each picture control for the template's font); a sunken one has a thin sunken edge
// around the picture.
QLabel* addStaticPicture(QWidget* parent, const DialogUnits& units, const QRect& templateRect,
                         const QPixmap& picture, bool sunken, int id = -1);
