#pragma once
#include <QPoint>

#include "display/map_canvas.h"

// Where the map view sends the pointer and the wheel: the map window's handlers.
class MapViewInput {
public:
    virtual void leftClick(QPoint position) = 0;  // position in view pixels
    virtual void leftRelease() = 0;
    virtual void rightClick(QPoint position) = 0;  // position in view pixels
    virtual void wheel(int delta) = 0;             // eighths of a degree, positive away from
                                                   // the user
protected:
    ~MapViewInput() = default;
};

// The part of the map window that shows the map (the client area less the menu bar and the
// scroll bars): it paints as its base does and turns pointer events into the map window's
// handlers. Clicks count wherever they land in it, also beyond the map's edge. Qt delivers the
// second press of a double click as a double-click event; it is handled as a press, so that two
// quick clicks are a first and a second click. The middle button, right releases and pointer
// moves do nothing.
class MapView : public MapCanvas {
public:
    MapView(MapSurfaces& surfaces, MapViewState& state, MapViewInput& input,
            QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    MapViewInput& m_input;
};
