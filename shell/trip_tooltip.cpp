#include "shell/trip_tooltip.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace korvane::shell {

using planning::CapturePoint;
using planning::ChangeTrip;
using planning::TripCandidate;
using routes::RouteTable;

namespace {

QString distance(double pixels, std::optional<double> metresPerPixel) {
    const double shown = metresPerPixel ? pixels * *metresPerPixel : pixels;
    if (!std::isfinite(shown)) {
        return QStringLiteral("—");
    }
    return QString::number(std::llround(shown)) +
           (metresPerPixel ? QStringLiteral(" м") : QStringLiteral(" пикс."));
}

QString perMille(double score) {
    const double shown = score * 1000;
    constexpr double kLargestShownScore = 1e15;  // far beyond any K1, and exact in a long long
    return (std::abs(shown) <= kLargestShownScore
                ? QString::number(static_cast<long long>(std::trunc(shown)))
                : QStringLiteral("—")) +
           QStringLiteral(" ‰");
}

// "Маршрут 13, обратно" (or "маршрут ..." inside a line), and the long name's line after it.
void addRoute(QStringList& lines, const QString& before, const RouteTable& routes,
              int32_t routeIndex, int32_t number, const RouteNames& names) {
    QString title = before + QString::number(number);
    const QString direction = routeDirection(routes, routeIndex);
    if (!direction.isEmpty()) {
        title += QStringLiteral(", ") + direction;
    }
    lines.append(title);
    if (const auto name = names.find(number); name != names.end()) {
        lines.append(name->second);
    }
}

// Where one leg of a trip is boarded and left, by the places nearest its two ends: "садитесь у
// «A», выходите у «B»", either half alone, or nothing when no place is near enough.
void addStops(QStringList& lines, const TripSurroundings& surroundings, const CapturePoint& on,
              const CapturePoint& off) {
    if (surroundings.places == nullptr) {
        return;
    }
    const auto named = [&](const QString& before, const CapturePoint& point) {
        const places::Place* place =
            places::nearestPlace(*surroundings.places, point.x, point.y, surroundings.placeReach);
        if (place == nullptr) {
            return QString();
        }
        return QString(before + QStringLiteral("«") + QString::fromStdString(place->name) +
                       QStringLiteral("»"));
    };
    QStringList parts;
    for (const QString& part :
         {named(QStringLiteral("садитесь у "), on), named(QStringLiteral("выходите у "), off)}) {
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
    if (!metresPerPixel) {
        return;
    }
    const std::optional<long long> minutes =
        tripMinutes(time, *metresPerPixel, surroundings.walkSpeed);
    lines.append(QStringLiteral("время в пути: ") +
                 (minutes ? QStringLiteral("≈ %1 мин").arg(*minutes) : QStringLiteral("—")));
}

}  // namespace

double placeReach(int32_t k3, std::optional<double> metresPerPixel) {
    constexpr double kShortWalkMetres = 50;
    const double k3Pixels = static_cast<double>(k3);
    return metresPerPixel ? std::max(k3Pixels, kShortWalkMetres / *metresPerPixel) : k3Pixels;
}

std::optional<long long> tripMinutes(double time, double metresPerPixel, double walkSpeed) {
    constexpr double kMetresPerKilometre = 1000;
    constexpr double kMinutesPerHour = 60;
    const double metresPerMinute = walkSpeed * kMetresPerKilometre / kMinutesPerHour;
    const double minutes = time * metresPerPixel / metresPerMinute;
    constexpr double kLargestMinutes = 1e15;  // far beyond any trip, and exact in a long long
    if (!(minutes >= 0 && minutes <= kLargestMinutes)) {
        return std::nullopt;
    }
    return std::max(std::llround(minutes), 1LL);
}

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
    if (all < 2) {
        return {};
    }
    switch (before) {
        case 0:
            return QStringLiteral("туда");
        case 1:
            return QStringLiteral("обратно");
        default:
            return QStringLiteral("вариант %1").arg(before + 1);
    }
}

QString routeToolTip(const RouteTable& routes, int32_t routeIndex, const RouteNames& names) {
    if (routeIndex < 0 || routeIndex >= routes.routeCount) {
        return {};
    }
    QStringList lines;
    addRoute(lines, QStringLiteral("Маршрут "), routes, routeIndex,
             routes.records[static_cast<size_t>(routeIndex)].number, names);
    return lines.join(u'\n');
}

QString tripToolTip(const RouteTable& routes, const TripCandidate& trip,
                    std::optional<double> metresPerPixel, const RouteNames& names,
                    const TripSurroundings& surroundings) {
    QStringList lines;
    addRoute(lines, QStringLiteral("Маршрут "), routes, trip.routeIndex, trip.routeNumber, names);
    addStops(lines, surroundings, trip.boarding, trip.alighting);
    lines << QStringLiteral("пешком до посадки: ") + distance(trip.boarding.walk, metresPerPixel)
          << QStringLiteral("в маршрутке: ") + distance(trip.ride, metresPerPixel)
          << QStringLiteral("пешком от высадки: ") + distance(trip.alighting.walk, metresPerPixel);
    addTime(lines, trip.time, metresPerPixel, surroundings);
    lines << QStringLiteral("оценка: ") + perMille(trip.score);
    return lines.join(u'\n');
}

QString changeTripToolTip(const RouteTable& routes, const ChangeTrip& trip,
                          std::optional<double> metresPerPixel, const RouteNames& names,
                          const TripSurroundings& surroundings) {
    QStringList lines;
    addRoute(lines, QStringLiteral("Маршрут "), routes, trip.firstRoute, trip.firstNumber, names);
    addStops(lines, surroundings, trip.boarding, trip.changeOff);
    lines << QStringLiteral("пешком до посадки: ") + distance(trip.boarding.walk, metresPerPixel)
          << QStringLiteral("в маршрутке: ") + distance(trip.firstRide, metresPerPixel);
    addRoute(lines, QStringLiteral("пересадка на маршрут "), routes, trip.secondRoute,
             trip.secondNumber, names);
    addStops(lines, surroundings, trip.changeOn, trip.alighting);
    lines << QStringLiteral("пешком на пересадке: ") + distance(trip.changeWalk, metresPerPixel)
          << QStringLiteral("штраф за пересадку: ") + distance(trip.penalty, metresPerPixel)
          << QStringLiteral("в маршрутке: ") + distance(trip.secondRide, metresPerPixel)
          << QStringLiteral("пешком от высадки: ") + distance(trip.alighting.walk, metresPerPixel);
    addTime(lines, trip.time, metresPerPixel, surroundings);
    lines << QStringLiteral("оценка: ") + perMille(trip.score);
    return lines.join(u'\n');
}

}  // namespace korvane::shell
