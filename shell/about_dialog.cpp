#include "shell/about_dialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QPixmap>

#include "korvane_version.h"
#include "shell/dialog_units.h"
#include "shell/icons.h"
#include "shell/interface_language.h"
#include "shell/static_controls.h"

namespace korvane::shell {

namespace {

constexpr int kIconId = 2;

}  // namespace

AboutDialog::AboutDialog(QWidget* mapWindow) : PopupDialog(mapWindow) {
    const QFont font = dialogFont(10);
    setFont(font);
    const DialogUnits units(font);
    setClientSize(QSize(units.x(231), units.y(218)));
    QWidget* client = clientArea();

    const auto text = [&](const char* name, QRect rect, const QString& content,
                          TextAlignment alignment) {
        QLabel* label = addStaticText(client, units, rect, content, alignment);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };
    const auto picture = [&](const char* name, QRect rect, const char* file, bool sunken) {
        QLabel* label = addStaticPicture(
            client, units, rect, QPixmap(interfacePicture(QString::fromLatin1(file))), sunken);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };

    // In layout order. An icon control takes the icon's own size, 32 x 32, whatever rectangle
    // the layout gives it.
    auto* icon = new QLabel(client);
    icon->setObjectName(QStringLiteral("programIcon"));
    icon->setProperty(kControlIdProperty, kIconId);
    icon->setPixmap(programIcon().pixmap(32, 32));
    icon->setGeometry(units.x(12), units.y(7), 32, 32);
    text("noticeLine", QRect(42, 11, 98, 8), tr("© Проект Korvane, 2002"), TextAlignment::Left);
    picture("minibusStopPicture", QRect(4, 127, 104, 87), "about-minibus-stop.png", true);
    text("thanksText", QRect(8, 104, 94, 17), tr("Будем благодарны всем замечаниям и дополнениям"),
         TextAlignment::Centre);
    text("guideText", QRect(128, 48, 40, 51),
         tr("Носите справочник с собой! (продается в газетных киосках)"), TextAlignment::Centre);
    picture("routeGuidePicture", QRect(175, 41, 50, 68), "about-route-guide.png", false);
    picture("signPicture", QRect(169, 3, 56, 29), "about-sign.png", false);
    picture("routeMapPicture", QRect(114, 112, 114, 102), "about-route-map.png", true);
    text("updatesText", QRect(5, 57, 114, 34),
         tr("Сеть маршрутов меняется, и база со временем стареет. Обновления базы "
            "выходят с новыми версиями Korvane."),
         TextAlignment::Left);
    text("developersTitle", QRect(42, 20, 95, 9), tr("Разработчики:"), TextAlignment::Left);
    text("creditLine1", QRect(42, 29, 95, 9), tr("Команда Korvane"), TextAlignment::Left);
    text("creditLine2", QRect(42, 38, 76, 9), tr("и друзья проекта"), TextAlignment::Left);
    // The version, in the free line between the credits and the note about updates, so that a
    // user can say which Korvane they run.
    text("versionLine", QRect(42, 47, 76, 9),
         tr("Версия %1").arg(QString::fromLatin1(kKorvaneVersion)), TextAlignment::Left);
    // The frame around the guide's text and picture; it comes last in the layout and is drawn
    // beneath what it frames.
    auto* frame = new QGroupBox(client);
    frame->setObjectName(QStringLiteral("guideFrame"));
    frame->setProperty(kControlIdProperty, -1);
    frame->setGeometry(units.rect(120, 36, 106, 74));
    frame->lower();
    makeControlsTransparentForMouse();
}

}  // namespace korvane::shell
