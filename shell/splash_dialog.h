#pragma once
#include <QCoreApplication>
#include <QWidget>

#include "shell/popup_dialog.h"

class QShowEvent;
class QTimer;

namespace korvane::shell {

// The splash window: our picture of Korvane filling a window without a caption,
// centred on the screen, with the line "Base Version: ноябрь 2002" over its lower right part.
// It closes two seconds after it is shown, on Enter or Esc, or on a left click on it. The shell
// runs it modal over the map window (exec), which stays painted but takes no input meanwhile.
class SplashDialog : public PopupDialog {
    Q_DECLARE_TR_FUNCTIONS(SplashDialog)

public:
    static constexpr int kShowMilliseconds = 2000;
    static constexpr int kVersionTextId = 1004;

    explicit SplashDialog(QWidget* mapWindow = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTimer* m_timer;
};

}  // namespace korvane::shell
