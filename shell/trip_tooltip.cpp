#include "shell/trip_tooltip.h"

#include <QStringList>
#include <cmath>

namespace {

QString distance(double pixels, std::optional<double> metresPerPixel) {
    const double shown = metresPerPixel ? pixels * *metresPerPixel : pixels;
    if (!std::isfinite(shown)) {
        return QStringLiteral("—");
    }
    return QString::number(std::llround(shown)) +
           (metresPerPixel ? QStringLiteral(" м") : QStringLiteral(" пикс."));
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

QString tripToolTip(const RouteTable& routes, const TripCandidate& trip,
                    std::optional<double> metresPerPixel) {
    QString title = QStringLiteral("Маршрут %1").arg(trip.routeNumber);
    const QString direction = routeDirection(routes, trip.routeIndex);
    if (!direction.isEmpty()) {
        title += QStringLiteral(", ") + direction;
    }
    const double perMille = trip.score * 1000;
    constexpr double kLargestShownScore = 1e15;  // far beyond any K1, and exact in a long long
    const QString score = std::abs(perMille) <= kLargestShownScore
                              ? QString::number(static_cast<long long>(std::trunc(perMille)))
                              : QStringLiteral("—");
    return QStringList{
        title, QStringLiteral("пешком до посадки: ") + distance(trip.boarding.walk, metresPerPixel),
        QStringLiteral("в маршрутке: ") + distance(trip.ride, metresPerPixel),
        QStringLiteral("пешком от высадки: ") + distance(trip.alighting.walk, metresPerPixel),
        QStringLiteral("оценка: ") + score + QStringLiteral(" ‰")}
        .join(u'\n');
}
