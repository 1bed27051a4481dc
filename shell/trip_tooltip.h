#pragma once
#include <QString>
#include <optional>

#include "places/place_table.h"
#include "planning/candidate_table.h"
#include "planning/change_search.h"
#include "routes/route_table.h"
#include "shell/route_names.h"

namespace korvane::shell {

// What a trip's tooltip tells beside the trip's own numbers, from the city and the settings:
// where to get on and off, and how long the trip takes.
struct TripSurroundings {
    // The city's named places (places.csv); none, or a null table, names no place.
    const places::PlaceTable* places = nullptr;
    // Map pixels: the place nearest a boarding, change or alighting point is named when it lies
    // this near or nearer (see placeReach).
    double placeReach = 0;
    // km/h, the pace at which the trip's time is told (see tripMinutes).
    double walkSpeed = 5;
};

// How far from a point a place may lie and still be named as where to get on or off: a short
// walk, K3 map pixels (what the zone query counts as near a route) or 50 m when the world file
// gives the scale, whichever is the farther. On a map of 2.5 m a pixel K3 = 7 is 17.5 m, and 50 m
// (20 pixels) decides; on one of 15 m a pixel K3 is 105 m and decides. Without the scale, K3.
double placeReach(int32_t k3, std::optional<double> metresPerPixel);

// A trip's time, walking-equivalent map pixels as the planning sums it, in whole minutes at
// walkSpeed km/h on a map of metresPerPixel: rounded to the nearest, and at least 1. Nothing for
// a time that is not a finite number of 0 or more, or too large to be one in a long long.
std::optional<long long> tripMinutes(double time, double metresPerPixel, double walkSpeed);

// Which record of its number a route is, when the number has more than one: "туда" for the
// first in table order, "обратно" for the second, "вариант N" for the N-th after them; empty for
// a number with one record (a ring or a one-way route).
QString routeDirection(const routes::RouteTable& routes, int32_t routeIndex);

// What a pointer resting on a line of the route list shows, one fact a line. Each route is
// named by its number and direction, with its long name on the next line where the city has
// one (routes-mapping.csv):
//   Маршрут 13, обратно
//   Вокзал — Университет
// Distances are rounded to whole units: metres when metresPerPixel is given, map pixels
// ("пикс.") otherwise. A score is per mille and truncated, as K1 compares it: a trip shown
// under K1 = 300 never reads 300.
//
// A trip's tooltip also names, below each route it rides, the places nearest where that route
// is boarded and left, when they lie within surroundings.placeReach:
//   садитесь у «Kaneshie Market», выходите у «Circle»
// (either half alone when only that point has a place near it; no line when neither has), and,
// when metresPerPixel is given, the trip's time before its score:
//   время в пути: ≈ 23 мин
// The time is the one the score is made of: for a direct trip ride / skor plus both walks, for
// a trip with a change both rides / skor, the three walks and the penalty (TripCandidate::time,
// ChangeTrip::time), as metres walked at surroundings.walkSpeed.

// A zone query's or the listing's line: the route alone.
QString routeToolTip(const routes::RouteTable& routes, int32_t routeIndex, const RouteNames& names);

// A direct trip:
//   Маршрут 13, обратно
//   садитесь у «Вокзал», выходите у «Университет»
//   пешком до посадки: 12 м
//   в маршрутке: 840 м
//   пешком от высадки: 9 м
//   время в пути: ≈ 1 мин
//   оценка: 245 ‰
QString tripToolTip(const routes::RouteTable& routes, const planning::TripCandidate& trip,
                    std::optional<double> metresPerPixel, const RouteNames& names = {},
                    const TripSurroundings& surroundings = {});

// A trip with one change, in the order it is travelled; the penalty is told as the walk it
// stands for:
//   Маршрут 19
//   садитесь у «Рынок», выходите у «Площадь Победы»
//   пешком до посадки: 16 м
//   в маршрутке: 1400 м
//   пересадка на маршрут 96, туда
//   садитесь у «Площадь Победы»
//   пешком на пересадке: 0 м
//   штраф за пересадку: 150 м
//   в маршрутке: 6245 м
//   пешком от высадки: 29 м
//   время в пути: ≈ 13 мин
//   оценка: 139 ‰
QString changeTripToolTip(const routes::RouteTable& routes, const planning::ChangeTrip& trip,
                          std::optional<double> metresPerPixel, const RouteNames& names = {},
                          const TripSurroundings& surroundings = {});

}  // namespace korvane::shell
