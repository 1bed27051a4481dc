#pragma once
#include <QWidget>

#include "display/map_surfaces.h"
#include "display/map_zoom.h"

namespace korvane::shell {

// The map view of the map window: the working surface at the scroll offsets in its top-left
// viewWidth x viewHeight rectangle, the window background everywhere else; at another zoom than
// 100 % the map and its strokes at that zoom. A thin widget over paintMapView and
// ZoomedMapPainter; the shell derives from it to take the mouse and the wheel.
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
    display::ZoomedMapPainter m_painter;
};

}  // namespace korvane::shell
