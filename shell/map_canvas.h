#pragma once
#include <QWidget>

#include "display/map_surfaces.h"

namespace korvane::shell {

// The map view of the map window: the working surface at the scroll offsets in its top-left
// viewWidth x viewHeight rectangle, the window background everywhere else. A thin widget over
// paintMapView; the shell derives from it to take the mouse and the wheel.
class MapCanvas : public QWidget {
public:
    MapCanvas(MapSurfaces& surfaces, MapViewState& view, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

    MapSurfaces& surfaces() { return m_surfaces; }
    MapViewState& view() { return m_view; }

private:
    MapSurfaces& m_surfaces;
    MapViewState& m_view;
};

}  // namespace korvane::shell
