#pragma once
#include <QPoint>
#include <optional>

#include "shell/map_canvas.h"

class QWheelEvent;

namespace korvane::shell {

// Where the map view sends the pointer and the wheel: the map window's handlers.
class MapViewInput {
public:
    virtual void leftClick(QPoint position) = 0;  // position in view pixels
    virtual void leftRelease() = 0;
    virtual void rightClick(QPoint position) = 0;  // position in view pixels
    virtual void wheel(const QWheelEvent& event) = 0;

protected:
    ~MapViewInput() = default;
};

// The part of the map window that shows the map (the client area less the menu bar and the
// scroll bars): it paints as its base does and turns pointer events into the map window's
// handlers. Clicks count wherever they land in it, also beyond the map's edge. Qt delivers the
// second press of a double click as a double-click event; it is handled as a press, so that two
// quick clicks are a first and a second click. The middle button, right releases and pointer
// moves do nothing.
//
// While a trip query waits for its destination the view marks the start: a white disc ringed
// in kStartMarkerColour, the ring 2 pixels wide with its middle kStartMarkerRadius pixels from
// the start, drawn over the view and never on the map surfaces, so the drawn trips and the
// printout stay as they are. It moves with the map when the view scrolls, and keeps its size
// at every zoom, centred on the start's view position.
//
// A place found by name is marked over the view too, until the next click on the map, the next
// place found or "Очистить": a ring 2 pixels wide in kPlaceMarkerColour, its middle
// kPlaceMarkerRadius pixels from the place, wide enough to go round the start's marker.
class MapView : public MapCanvas {
public:
    static constexpr QRgb kStartMarkerColour = qRgb(0, 0, 255);
    static constexpr int kStartMarkerRadius = 5;  // view pixels from the start to the ring's middle
    static constexpr QRgb kPlaceMarkerColour = qRgb(255, 0, 255);
    static constexpr int kPlaceMarkerRadius = 9;  // view pixels

    MapView(display::MapSurfaces& surfaces, display::MapViewState& state, MapViewInput& input,
            QWidget* parent = nullptr);

    // The start to mark (map coordinates), or none; repaints when it changes.
    void setStartMarker(std::optional<planning::MapPoint> start);
    std::optional<planning::MapPoint> startMarker() const { return m_startMarker; }
    // The same for the place found by name.
    void setPlaceMarker(std::optional<planning::MapPoint> place);
    std::optional<planning::MapPoint> placeMarker() const { return m_placeMarker; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void paintPlaceMarker();

    MapViewInput& m_input;
    std::optional<planning::MapPoint> m_startMarker;
    std::optional<planning::MapPoint> m_placeMarker;
};

}  // namespace korvane::shell
