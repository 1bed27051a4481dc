#pragma once
#include <QString>
#include <optional>

#include "planning/candidate_table.h"
#include "routes/route_table.h"

// Which record of its number a route is, when the number has more than one: "туда" for the
// first in table order, "обратно" for the second, "вариант N" for the N-th after them; empty for
// a number with one record (a ring or a one-way route).
QString routeDirection(const RouteTable& routes, int32_t routeIndex);

// What a passenger needs to choose a trip, one fact a line:
//   Маршрут 13, обратно
//   пешком до посадки: 12 м
//   в маршрутке: 840 м
//   пешком от высадки: 9 м
//   оценка: 245 ‰
// Distances are rounded to whole units: metres when metresPerPixel is given, map pixels
// ("пикс.") otherwise. The score is per mille and truncated, as K1 compares it: a trip shown
// under K1 = 300 never reads 300.
QString tripToolTip(const RouteTable& routes, const TripCandidate& trip,
                    std::optional<double> metresPerPixel);
