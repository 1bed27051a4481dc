/*
 * Shows a frameless modal dialog whose controls sit on an inner widget, inset so that the raised
 * edge painted on the dialog itself stays visible around it. A derived class puts its controls
 * there, sets the client size and then lets mouse events pass through the controls. A left click
 * or Enter then ends the dialog through done(0).
 */
#include "shell/popup_dialog.h"

#include <qdrawutil.h>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace korvane::shell {

PopupDialog::PopupDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), m_client(new QWidget(this)) {
    setModal(true);
    m_client->move(kFrameWidth, kFrameWidth);
}

void PopupDialog::setClientSize(QSize size) {
    m_client->resize(size);
    // The edge counts on both sides: a 200 x 100 client area gives a 206 x 106 window. The
    // centring below needs this final size.
    setFixedSize(size + QSize(2 * kFrameWidth, 2 * kFrameWidth));
    const QWidget* owner = parentWidget();
    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void PopupDialog::makeControlsTransparentForMouse() {
    // Reaches only the controls that exist at the call, nested ones included, so call it after the
    // last one is made.
    for (QWidget* control : m_client->findChildren<QWidget*>()) {
        control->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

void PopupDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        done(0);
        return;
    }
    QDialog::mousePressEvent(event);
}

void PopupDialog::keyPressEvent(QKeyEvent* event) {
    // Enter closes the window like Esc: it has no button that Enter would press.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            done(0);
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void PopupDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), false);
}

}  // namespace korvane::shell
