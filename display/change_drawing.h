#pragma once
#include <cstdint>

#include "display/map_surfaces.h"
#include "display/overlay_drawing.h"
#include "planning/change_search.h"
#include "routes/route_table.h"

namespace korvane::display {

// Draws trips with one change on the working surface with the trip pens, as two direct trips
// that meet at the change:
//
//   start --walk-- B ==ride, first route== X
//                                          \ walk (the change)
//                                           Y ==ride, second route== A --walk-- destination
//
// The first route's part is a direct trip from the start to X whose walk at the far end runs
// to Y instead of the destination; the second's a direct trip from Y whose walk at the near end
// comes from X. So the change walk is drawn by both, the same pixels either way, and with the
// whole routes both routes show their square and their black parts as a direct trip's does.
// The second route is drawn after the first and lies over it where they cross.
class ChangeTripDrawer final : public planning::ChangeTripPresenter {
public:
    ChangeTripDrawer(const routes::RouteTable& routes, MapSurfaces& surfaces,
                     const MapViewState& view, RepaintRequest repaint /* may be empty */);

    void drawChangeTrip(const planning::ChangeTrip& trip, bool withWholeRoutes) override;

private:
    const routes::RouteTable& m_routes;
    MapSurfaces& m_surfaces;
    const MapViewState& m_view;
    RepaintRequest m_repaint;
};

}  // namespace korvane::display
