/*
 * Draws a trip with one change by running the direct trip drawing twice, each time on a copy of
 * the view with one end moved to the change.
 */
#include "display/change_drawing.h"

#include <utility>

#include "display/overlay_drawing.h"

namespace korvane::display {

using planning::CapturePoint;
using planning::ChangeTrip;
using planning::MapPoint;
using routes::RouteTable;

namespace {

// A change point is a route sample, whole pixels; truncated as the drawing truncates captures.
MapPoint pixelOf(const CapturePoint& capture) {
    return {static_cast<int32_t>(capture.x), static_cast<int32_t>(capture.y)};
}

}  // namespace

// Routes, surfaces and view are kept by reference and must outlive the drawer; each drawing uses
// the view as it is at that moment.
ChangeTripDrawer::ChangeTripDrawer(const RouteTable& routes, MapSurfaces& surfaces,
                                   const MapViewState& view, RepaintRequest repaint)
    : m_routes(routes), m_surfaces(surfaces), m_view(view), m_repaint(std::move(repaint)) {}

void ChangeTripDrawer::drawChangeTrip(const ChangeTrip& trip, bool withWholeRoutes) {
    MapViewState firstLeg = m_view;
    firstLeg.destination = pixelOf(trip.changeOn);
    OverlayDrawer(m_routes, m_surfaces, firstLeg, m_repaint)
        .drawTrip(trip.firstRoute, trip.boarding, trip.changeOff, withWholeRoutes);
    // Copied afresh from m_view, not from firstLeg, so that the real destination is back in place.
    MapViewState secondLeg = m_view;
    secondLeg.start = pixelOf(trip.changeOff);
    OverlayDrawer(m_routes, m_surfaces, secondLeg, m_repaint)
        .drawTrip(trip.secondRoute, trip.changeOn, trip.alighting, withWholeRoutes);
}

}  // namespace korvane::display
