#include "shell/trip_tooltip.h"

#include <QStringList>
#include <cmath>

namespace korvane::shell {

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

}  // namespace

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
                    std::optional<double> metresPerPixel, const RouteNames& names) {
    QStringList lines;
    addRoute(lines, QStringLiteral("Маршрут "), routes, trip.routeIndex, trip.routeNumber, names);
    lines << QStringLiteral("пешком до посадки: ") + distance(trip.boarding.walk, metresPerPixel)
          << QStringLiteral("в маршрутке: ") + distance(trip.ride, metresPerPixel)
          << QStringLiteral("пешком от высадки: ") + distance(trip.alighting.walk, metresPerPixel)
          << QStringLiteral("оценка: ") + perMille(trip.score);
    return lines.join(u'\n');
}

QString changeTripToolTip(const RouteTable& routes, const ChangeTrip& trip,
                          std::optional<double> metresPerPixel, const RouteNames& names) {
    QStringList lines;
    addRoute(lines, QStringLiteral("Маршрут "), routes, trip.firstRoute, trip.firstNumber, names);
    lines << QStringLiteral("пешком до посадки: ") + distance(trip.boarding.walk, metresPerPixel)
          << QStringLiteral("в маршрутке: ") + distance(trip.firstRide, metresPerPixel);
    addRoute(lines, QStringLiteral("пересадка на маршрут "), routes, trip.secondRoute,
             trip.secondNumber, names);
    lines << QStringLiteral("пешком на пересадке: ") + distance(trip.changeWalk, metresPerPixel)
          << QStringLiteral("штраф за пересадку: ") + distance(trip.penalty, metresPerPixel)
          << QStringLiteral("в маршрутке: ") + distance(trip.secondRide, metresPerPixel)
          << QStringLiteral("пешком от высадки: ") + distance(trip.alighting.walk, metresPerPixel)
          << QStringLiteral("оценка: ") + perMille(trip.score);
    return lines.join(u'\n');
}

}  // namespace korvane::shell
