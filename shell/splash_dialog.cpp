#include "shell/splash_dialog.h"

#include <QLabel>
#include <QPixmap>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>

#include "shell/dialog_units.h"
#include "shell/interface_language.h"
#include "shell/static_controls.h"

namespace korvane::shell {

SplashDialog::SplashDialog(QWidget* mapWindow) : PopupDialog(mapWindow), m_timer(new QTimer(this)) {
    const QFont font = dialogFont(10);
    setFont(font);
    const DialogUnits units(font);

    // The window is laid out as 236 x 156 dialog units and the picture is 472 x 311 pixels: with
    // a font of the size the layout was made for the two agree, and the picture control, which
    // takes its bitmap's size, fills the window. The dialog font's units differ a little, so the
    // window is made as large as both, and the picture keeps its own pixels.
    const QPixmap picture(interfacePicture(QStringLiteral("splash.png")));
    const QSize client(std::max(units.x(236), picture.width()),
                       std::max(units.y(156), picture.height()));
    setClientSize(client);

    auto* pictureControl = new QLabel(clientArea());
    pictureControl->setObjectName(QStringLiteral("splashPicture"));
    pictureControl->setProperty(kControlIdProperty, -1);
    pictureControl->setPixmap(picture);
    pictureControl->setGeometry(0, 0, picture.width(), picture.height());

    QLabel* version =
        addStaticText(clientArea(), units, QRect(146, 143, 85, 9), tr("Base Version: ноябрь 2002"),
                      TextAlignment::Left, kVersionTextId);
    version->setObjectName(QStringLiteral("versionText"));
    makeControlsTransparentForMouse();

    m_timer->setObjectName(QStringLiteral("splashTimer"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(kShowMilliseconds);
    connect(m_timer, &QTimer::timeout, this, [this] { done(0); });
}

void SplashDialog::showEvent(QShowEvent* event) {
    PopupDialog::showEvent(event);
    // The two seconds count from the moment the window comes up.
    if (!event->spontaneous()) {
        m_timer->start();
    }
}

}  // namespace korvane::shell
