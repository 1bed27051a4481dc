#include "resources/generator/pictures.h"

namespace korvane::pictures {

std::vector<Picture> allPictures() {
    return {
        {QStringLiteral("pictures/icon107-32.png"), iconLarge107()},
        {QStringLiteral("pictures/icon107-16.png"), iconSmall107()},
        {QStringLiteral("pictures/icon108-16.png"), iconSmall108()},
        {QStringLiteral("pictures/cursor130.png"), mapCursor130()},
        {QStringLiteral("pictures/cursor131.png"), destinationCursor131()},
        {QStringLiteral("pictures/splash143.png"), splash143()},
        {QStringLiteral("pictures/about133.png"), aboutPicture133()},
        {QStringLiteral("pictures/about136.png"), aboutPicture136()},
        {QStringLiteral("pictures/about138.png"), aboutPicture138()},
        {QStringLiteral("pictures/about140.png"), aboutPicture140()},
        {QStringLiteral("help/trip.png"), helpTripPicture()},
        {QStringLiteral("help/trip-chosen.png"), helpChosenTripPicture()},
    };
}

}  // namespace korvane::pictures
