/*
 * Composes the tooltips of routes, trips and trips with a change, as text lines joined by line
 * breaks. The public functions collect a list of lines in reading order; the helpers append to it
 * and leave out what is unknown, such as a missing name, place or scale. Lengths arrive in map
 * pixels and are shown in metres when the scale is known. Nothing is kept between calls.
 */
#include "shell/trip_tooltip.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace korvane::shell {

using planning::CapturePoint;
using planning::ChangeTrip;
using planning::TripCandidate;
using routes::RouteTable;

namespace {

// The tooltips' words, translated in a context of their own.
struct Words {
    Q_DECLARE_TR_FUNCTIONS(TripToolTip)
};

// A length of 250 pixels at 2 metres per pixel reads as 500 metres; without a scale the 250 is
// shown with the pixel unit.
QString distance(double pixels, std::optional<double> metresPerPixel) {
    const double shown = metresPerPixel ? pixels * *metresPerPixel : pixels;
    // An infinite or NaN length has no whole number to round to, so a dash stands in for the
    // figure and its unit.
    if (!std::isfinite(shown)) {
        return QStringLiteral("—");
    }
    const QString number = QString::number(std::llround(shown));
    return metresPerPixel ? Words::tr("%1 м").arg(number) : Words::tr("%1 пикс.").arg(number);
}

// The score is cut off, not rounded: 0.4567 shows as 456. NaN fails the comparison and gets the
// dash, as a score too large for the conversion does.
QString perMille(double score) {
    const double shown = score * 1000;
    constexpr double kLargestShownScore = 1e15;  // far beyond any K1, and exact in a long long
    return (std::abs(shown) <= kLargestShownScore
                ? QString::number(static_cast<long long>(std::trunc(shown)))
                : QStringLiteral("—")) +
           QStringLiteral(" ‰");
}

// "Маршрут 13, обратно" (or "пересадка на маршрут 13, обратно"), and the long name's line after
// it. title holds %1, the route's number.
void addRoute(QStringList& lines, const QString& title, const RouteTable& routes,
              int32_t routeIndex, int32_t number, const RouteNames& names) {
    // The number comes from the caller and only the direction is looked up, so an index outside
    // the table still gives a line, without a direction.
    const QString direction = routeDirection(routes, routeIndex);
    const QString numbered = title.arg(number);
    lines.append(direction.isEmpty() ? numbered : numbered + QStringLiteral(", ") + direction);
    if (const auto name = names.find(number); name != names.end()) {
        lines.append(name->second);
    }
}

// Where one leg of a trip is boarded and left, by the places nearest its two ends: "садитесь у
// «A», выходите у «B»", either half alone, or nothing when no place is near enough.
void addStops(QStringList& lines, const TripSurroundings& surroundings, const CapturePoint& on,
              const CapturePoint& off) {
    // Without a list of places the tooltip simply has no line about stops.
    if (surroundings.places == nullptr) {
        return;
    }
    // phrase holds %1, the place's name.
    const auto named = [&](const QString& phrase, const CapturePoint& point) {
        // Each end is looked up on its own, so one may be named while the other is left out.
        const places::Place* place =
            places::nearestPlace(*surroundings.places, point.x, point.y, surroundings.placeReach);
        if (place == nullptr) {
            return QString();
        }
        return phrase.arg(QString::fromStdString(place->name));
    };
    QStringList parts;
    // The list fixes the order: boarding comes before leaving, whichever of them was found.
    for (const QString& part :
         {named(Words::tr("садитесь у «%1»"), on), named(Words::tr("выходите у «%1»"), off)}) {
        if (!part.isEmpty()) {
            parts.append(part);
        }
    }
    if (!parts.isEmpty()) {
        lines.append(parts.join(QStringLiteral(", ")));
    }
}

// "время в пути: ≈ 23 мин", when the world file gives the scale that turns pixels into a walk.
void addTime(QStringList& lines, double time, std::optional<double> metresPerPixel,
             const TripSurroundings& surroundings) {
    // The time is a length in pixels until a scale is given, so without one the line is left out;
    // with a scale but no usable result it shows a dash.
    if (!metresPerPixel) {
        return;
    }
    const std::optional<long long> minutes =
        tripMinutes(time, *metresPerPixel, surroundings.walkSpeed);
    lines.append(Words::tr("время в пути: %1")
                     .arg(minutes ? Words::tr("≈ %1 мин").arg(*minutes) : QStringLiteral("—")));
}

}  // namespace

// How far from a point, in pixels, a place may lie and still name it: k3 or 50 metres, whichever
// is larger. With k3 = 30, a scale of 0.5 metres per pixel gives max(30, 100) = 100, and a scale
// of 2 gives max(30, 25) = 30.
double placeReach(int32_t k3, std::optional<double> metresPerPixel) {
    constexpr double kShortWalkMetres = 50;
    const double k3Pixels = static_cast<double>(k3);
    return metresPerPixel ? std::max(k3Pixels, kShortWalkMetres / *metresPerPixel) : k3Pixels;
}

// Treats the time as a distance walked at walkSpeed kilometres per hour. 1500 pixels at 1 metre
// per pixel and a speed of 5 are 1500 / 83.33 = 18 minutes.
std::optional<long long> tripMinutes(double time, double metresPerPixel, double walkSpeed) {
    constexpr double kMetresPerKilometre = 1000;
    constexpr double kMinutesPerHour = 60;
    const double metresPerMinute = walkSpeed * kMetresPerKilometre / kMinutesPerHour;
    const double minutes = time * metresPerPixel / metresPerMinute;
    constexpr double kLargestMinutes = 1e15;  // far beyond any trip, and exact in a long long
    // The condition is written as a negated range so that NaN is refused too; a speed of 0 yields
    // infinity or NaN and ends here. The upper bound keeps the rounding below within a long long.
    if (!(minutes >= 0 && minutes <= kLargestMinutes)) {
        return std::nullopt;
    }
    // A trip of under half a minute would round to 0, so the least shown is 1.
    return std::max(std::llround(minutes), 1LL);
}

// Tells apart the records that share a route number purely by their order in the table. With the
// numbers 5, 13, 5, 5, index 0 is the way there, index 2 the way back and index 3 the third
// variant; index 1 has its number to itself and gets no direction. The whole table is scanned on
// each call.
QString routeDirection(const RouteTable& routes, int32_t routeIndex) {
    if (routeIndex < 0 || routeIndex >= routes.routeCount) {
        return {};
    }
    const int32_t number = routes.records[static_cast<size_t>(routeIndex)].number;
    int before = 0;
    int all = 0;
    for (int32_t i = 0; i < routes.routeCount; ++i) {
        if (routes.records[static_cast<size_t>(i)].number == number) {
            before += i < routeIndex ? 1 : 0;
            ++all;
        }
    }
    // The total matters as well as the rank: the first of several records is named, a lone one is
    // not.
    if (all < 2) {
        return {};
    }
    switch (before) {
        case 0:
            return Words::tr("туда");
        case 1:
            return Words::tr("обратно");
        default:
            return Words::tr("вариант %1").arg(before + 1);
    }
}

// An index outside the table gives an empty text, checked here because the number is read from the
// record itself.
QString routeToolTip(const RouteTable& routes, int32_t routeIndex, const RouteNames& names) {
    if (routeIndex < 0 || routeIndex >= routes.routeCount) {
        return {};
    }
    QStringList lines;
    addRoute(lines, Words::tr("Маршрут %1"), routes, routeIndex,
             routes.records[static_cast<size_t>(routeIndex)].number, names);
    return lines.join(u'\n');
}

// The lines follow the journey: route, stops, walk, ride, walk, then the time and the score that
// sum it up.
QString tripToolTip(const RouteTable& routes, const TripCandidate& trip,
                    std::optional<double> metresPerPixel, const RouteNames& names,
                    const TripSurroundings& surroundings) {
    QStringList lines;
    addRoute(lines, Words::tr("Маршрут %1"), routes, trip.routeIndex, trip.routeNumber, names);
    addStops(lines, surroundings, trip.boarding, trip.alighting);
    lines << Words::tr("пешком до посадки: %1").arg(distance(trip.boarding.walk, metresPerPixel))
          << Words::tr("в маршрутке: %1").arg(distance(trip.ride, metresPerPixel))
          << Words::tr("пешком от высадки: %1").arg(distance(trip.alighting.walk, metresPerPixel));
    addTime(lines, trip.time, metresPerPixel, surroundings);
    lines << Words::tr("оценка: %1").arg(perMille(trip.score));
    return lines.join(u'\n');
}

// Each leg has its own heading and stops: the first runs from boarding to changeOff, the second
// from changeOn to alighting. The walk between the legs and the penalty stand under the second
// heading, before its ride.
QString changeTripToolTip(const RouteTable& routes, const ChangeTrip& trip,
                          std::optional<double> metresPerPixel, const RouteNames& names,
                          const TripSurroundings& surroundings) {
    QStringList lines;
    addRoute(lines, Words::tr("Маршрут %1"), routes, trip.firstRoute, trip.firstNumber, names);
    addStops(lines, surroundings, trip.boarding, trip.changeOff);
    lines << Words::tr("пешком до посадки: %1").arg(distance(trip.boarding.walk, metresPerPixel))
          << Words::tr("в маршрутке: %1").arg(distance(trip.firstRide, metresPerPixel));
    addRoute(lines, Words::tr("пересадка на маршрут %1"), routes, trip.secondRoute,
             trip.secondNumber, names);
    addStops(lines, surroundings, trip.changeOn, trip.alighting);
    // The penalty is printed as a length like the walks, in metres or pixels, since it goes
    // through the same conversion.
    lines << Words::tr("пешком на пересадке: %1").arg(distance(trip.changeWalk, metresPerPixel))
          << Words::tr("штраф за пересадку: %1").arg(distance(trip.penalty, metresPerPixel))
          << Words::tr("в маршрутке: %1").arg(distance(trip.secondRide, metresPerPixel))
          << Words::tr("пешком от высадки: %1").arg(distance(trip.alighting.walk, metresPerPixel));
    addTime(lines, trip.time, metresPerPixel, surroundings);
    lines << Words::tr("оценка: %1").arg(perMille(trip.score));
    return lines.join(u'\n');
}

}  // namespace korvane::shell
