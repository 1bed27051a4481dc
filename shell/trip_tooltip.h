#pragma once
#include <QString>
#include <optional>

#include "planning/candidate_table.h"
#include "planning/change_search.h"
#include "routes/route_table.h"
#include "shell/route_names.h"

namespace korvane::shell {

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

// A zone query's or the listing's line: the route alone.
QString routeToolTip(const routes::RouteTable& routes, int32_t routeIndex, const RouteNames& names);

// A direct trip:
//   Маршрут 13, обратно
//   пешком до посадки: 12 м
//   в маршрутке: 840 м
//   пешком от высадки: 9 м
//   оценка: 245 ‰
QString tripToolTip(const routes::RouteTable& routes, const planning::TripCandidate& trip,
                    std::optional<double> metresPerPixel, const RouteNames& names = {});

// A trip with one change, in the order it is travelled; the penalty is told as the walk it
// stands for:
//   Маршрут 19
//   пешком до посадки: 16 м
//   в маршрутке: 1400 м
//   пересадка на маршрут 96, туда
//   пешком на пересадке: 0 м
//   штраф за пересадку: 150 м
//   в маршрутке: 6245 м
//   пешком от высадки: 29 м
//   оценка: 139 ‰
QString changeTripToolTip(const routes::RouteTable& routes, const planning::ChangeTrip& trip,
                          std::optional<double> metresPerPixel, const RouteNames& names = {});

}  // namespace korvane::shell
