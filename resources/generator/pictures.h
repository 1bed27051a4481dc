#pragma once
#include <QImage>
#include <QString>
#include <vector>

namespace korvane::pictures {

// The program's pictures, all of them our own drawings. Each function paints one picture in its
// final form (size and colour depth); korvane-pictures writes them as the PNG files that the
// resource file lists, and a test checks that the files still are what these functions paint.

QImage iconLarge107();          // 32 x 32, 16 colours: the map window's icon, a minibus on a map
QImage iconSmall107();          // 16 x 16, 16 colours: the same, small
QImage iconSmall108();          // 16 x 16, 16 colours: the small caption icon, the minibus alone
QImage mapCursor130();          // 32 x 32, black, white and transparent: crosshair, bracket, "От"
QImage destinationCursor131();  // the same with "До"
QImage splash143();             // 472 x 311, 256 colours: the splash picture
QImage aboutPicture133();       // 205 x 171, 16 colours: a minibus at its stop
QImage aboutPicture136();       // 99 x 136, true colour: the printed route guide
QImage aboutPicture138();       // 111 x 57, 256 colours: the Korvane sign
QImage aboutPicture140();       // 227 x 203, true colour: a corner of the route map
QImage helpTripPicture();       // a trip as Korvane draws it after the second click
QImage helpChosenTripPicture();  // the same trip chosen in the route list, with its route

struct Picture {
    QString fileName;  // path within resources/, e.g. "pictures/cursor130.png"
    QImage image;
};

// Every picture with its file name, in a fixed order.
std::vector<Picture> allPictures();

// The program's desktop name (its reverse-DNS application id), which names the desktop entry,
// the AppStream metadata and the icon files.
inline const QString kDesktopId = QStringLiteral("org.korvane.Korvane");
inline constexpr int kDesktopIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The icon the desktop shows in menus and launchers, size x size pixels, 16 colours: the
// program icon's drawings enlarged pixel for pixel.
QImage desktopIcon(int size);

// The icon at every size of kDesktopIconSizes with its file name in the hicolor theme, below
// the resources folder; these are installed, not compiled into the program.
std::vector<Picture> desktopIcons();

}  // namespace korvane::pictures
