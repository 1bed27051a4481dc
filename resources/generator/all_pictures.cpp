/*
 * Pairs each picture's path, relative to the resources folder, with the image painted for it. The
 * images are painted during the call, and main() appends the desktop icons before it writes the
 * list to disk.
 */
#include "resources/generator/pictures.h"

namespace korvane::pictures {

std::vector<Picture> allPictures() {
    // A picture painted per Lettering is listed twice under one base name, Russian in pictures/
    // and English in pictures/en/; the others appear once. Paths must differ, since main() writes
    // the entries in turn and a repeated path would replace the earlier picture.
    return {
        {QStringLiteral("pictures/program-icon-32.png"), programIconLarge()},
        {QStringLiteral("pictures/program-icon-16.png"), programIconSmall()},
        {QStringLiteral("pictures/minibus-icon-16.png"), minibusIconSmall()},
        {QStringLiteral("pictures/start-cursor.png"), startCursor(Lettering::russian)},
        {QStringLiteral("pictures/destination-cursor.png"), destinationCursor(Lettering::russian)},
        {QStringLiteral("pictures/splash.png"), splashPicture(Lettering::russian)},
        {QStringLiteral("pictures/about-minibus-stop.png"), aboutMinibusStop()},
        {QStringLiteral("pictures/about-route-guide.png"), aboutRouteGuide(Lettering::russian)},
        {QStringLiteral("pictures/about-sign.png"), aboutSign(Lettering::russian)},
        {QStringLiteral("pictures/about-route-map.png"), aboutRouteMap()},
        {QStringLiteral("pictures/en/start-cursor.png"), startCursor(Lettering::english)},
        {QStringLiteral("pictures/en/destination-cursor.png"),
         destinationCursor(Lettering::english)},
        {QStringLiteral("pictures/en/splash.png"), splashPicture(Lettering::english)},
        {QStringLiteral("pictures/en/about-route-guide.png"), aboutRouteGuide(Lettering::english)},
        {QStringLiteral("pictures/en/about-sign.png"), aboutSign(Lettering::english)},
        {QStringLiteral("help/trip.png"), helpTripPicture()},
        {QStringLiteral("help/trip-chosen.png"), helpChosenTripPicture()},
    };
}

}  // namespace korvane::pictures
