#pragma once
#include <QDialog>
#include <QSize>
#include <QWidget>

class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

namespace korvane::shell {

// A modal window without a caption, centred in the work area of its owner's screen, that closes
// on a left click anywhere on it, on Enter and on Esc: the frame of the splash and the About
// window. Its controls stand on the client area, which a raised dialog edge surrounds.
class PopupDialog : public QDialog {
public:
    static constexpr int kFrameWidth = 3;  // the raised edge around the client area, pixels

    explicit PopupDialog(QWidget* owner);

    // Where the controls go; (0, 0) is the origin of the dialog-unit layout.
    QWidget* clientArea() const { return m_client; }

protected:
    // Sizes the window to hold a client area of the given size within its edge, and centres it.
    void setClientSize(QSize size);

    // Every control is see-through for the mouse, as static controls are, so that a click on
    // a picture or a text reaches the window.
    void makeControlsTransparentForMouse();

    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_client;
};

}  // namespace korvane::shell
