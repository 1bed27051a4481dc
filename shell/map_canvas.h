#pragma once
#include <QWidget>

#include "display/map_surfaces.h"

namespace korvane::shell {

// The map view of the map window: the working surface at the scroll offsets in its top-left
// viewWidth x viewHeight rectangle, the window background everywhere else. A thin widget over
// paintMapView; the shell derives from it to take the mouse and the wheel.
class MapCanvas : public QWidget {
public:
    MapCanvas(display::MapSurfaces& surfaces, display::MapViewState& view,
              QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

    display::MapSurfaces& surfaces() { return m_surfaces; }
    display::MapViewState& view() { return m_view; }

private:
    display::MapSurfaces& m_surfaces;
    display::MapViewState& m_view;
};

}  // namespace korvane::shell
