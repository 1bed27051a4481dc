#pragma once
#include <functional>

#include "display/overlay_drawing.h"
#include "planning/presenter.h"
#include "shell/route_list_window.h"

namespace korvane::shell {

// The presentation operations of the running program: trips and routes are drawn over the map by
// the overlay drawer, route numbers go to the route list window. The list window is made by the
// given function on the first openRouteList; until then the list operations do nothing.
class ShellPresenter final : public planning::Presenter {
public:
    ShellPresenter(display::OverlayDrawer& drawer,
                   std::function<RouteListWindow*()> createRouteList);

    void drawTrip(int32_t routeIndex, const planning::CapturePoint& boarding,
                  const planning::CapturePoint& alighting, bool withWholeRoute) override;
    void drawWholeRoute(int32_t routeIndex) override;
    void openRouteList() override;
    void clearRouteList() override;
    void addRouteLine(std::string_view text) override;

    RouteListWindow* routeList() const { return m_routeList; }  // null until first opened

private:
    display::OverlayDrawer& m_drawer;
    std::function<RouteListWindow*()> m_createRouteList;
    RouteListWindow* m_routeList = nullptr;  // owned by the map window
};

}  // namespace korvane::shell
