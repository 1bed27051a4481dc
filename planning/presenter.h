#pragma once
#include <cstdint>
#include <string_view>

#include "planning/capture_point.h"

namespace korvane::planning {

// The planning code's only way to the screen: the shell implements it (drawing on the map,
// filling the route list); the tests and the command line record the calls.
class Presenter {
public:
    virtual void drawTrip(int32_t routeIndex, const CapturePoint& boarding,
                          const CapturePoint& alighting, bool withWholeRoute) = 0;
    virtual void drawWholeRoute(int32_t routeIndex) = 0;
    virtual void openRouteList() = 0;  // created on first use
    virtual void clearRouteList() = 0;
    virtual void addRouteLine(std::string_view text) = 0;  // appended, never sorted

protected:
    ~Presenter() = default;
};

}  // namespace korvane::planning
