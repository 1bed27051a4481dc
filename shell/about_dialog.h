#pragma once
#include <QWidget>

#include <QCoreApplication>
#include "shell/popup_dialog.h"

namespace korvane::shell {

// The About window: centred, without caption and buttons, showing the program's
// icon, who made it, the pictures of the printed route guide and the Korvane sign, and a note
// that the route database ages. It closes on a left click anywhere on it, on Enter and on Esc.
// The shell runs it modal over the map window (exec).
class AboutDialog : public PopupDialog {
    Q_DECLARE_TR_FUNCTIONS(AboutDialog)

public:
    explicit AboutDialog(QWidget* mapWindow = nullptr);
};

}  // namespace korvane::shell
