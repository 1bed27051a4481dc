#pragma once
#include <QRect>
#include <QVariant>
#include <QWidget>
#include <string>

#include "shell/dialog_units.h"
#include "shell/static_controls.h"

// The control of the dialog that carries the given control id.
inline QWidget* controlWithId(const QWidget& dialog, int id) {
    for (QWidget* child : dialog.findChildren<QWidget*>()) {
        const QVariant value = child->property(korvane::shell::kControlIdProperty);
        if (value.isValid() && value.toInt() == id) {
            return child;
        }
    }
    return nullptr;
}

// A layout rectangle (dialog units) in pixels for the dialog font of the given size.
inline QRect pixelsOf(int pointSize, QRect units) {
    return korvane::shell::DialogUnits(korvane::shell::dialogFont(pointSize))
        .rect(units.x(), units.y(), units.width(), units.height());
}

inline std::string describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}
