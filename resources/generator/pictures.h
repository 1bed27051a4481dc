#pragma once
#include <QImage>
#include <QString>
#include <vector>

namespace korvane::pictures {

// The program's pictures, all of them our own drawings. Each function paints one picture in its
// final form (size and colour depth); korvane-pictures writes them as the PNG files that the
// resource file lists, and a test checks that the files still are what these functions paint.

// The language of the words a picture carries. The Russian pictures are the originals; the
// English ones are the same drawings with the words translated.
enum class Lettering { russian, english };

QImage programIconLarge();  // 32 x 32, 16 colours: the map window's icon, a minibus on a map
QImage programIconSmall();  // 16 x 16, 16 colours: the same, small
QImage minibusIconSmall();  // 16 x 16, 16 colours: the small caption icon, the minibus alone
// 32 x 32, black, white and transparent: crosshair, bracket and "От" ("From").
QImage startCursor(Lettering lettering);
QImage destinationCursor(Lettering lettering);  // the same with "До" ("To")
QImage splashPicture(Lettering lettering);      // 472 x 311, 256 colours: the splash picture
QImage aboutMinibusStop();                      // 205 x 171, 16 colours: a minibus at its stop
QImage aboutRouteGuide(Lettering lettering);    // 99 x 136, true colour: the printed route guide
QImage aboutSign(Lettering lettering);          // 111 x 57, 256 colours: the Korvane sign
QImage aboutRouteMap();                         // 227 x 203, true colour: a corner of the route map
QImage helpTripPicture();                       // a trip as Korvane draws it after the second click
QImage helpChosenTripPicture();  // the same trip chosen in the route list, with its route

struct Picture {
    QString fileName;  // path within resources/, e.g. "pictures/start-cursor.png"
    QImage image;
};

// Every picture with its file name, in a fixed order. A picture with words has an English
// version of the same name in pictures/en/, which the interface shows when it speaks English.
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
