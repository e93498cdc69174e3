#pragma once

namespace ui {
class View;
}

// What a marker may tell the screen that made it. Markers take no touches, so nothing sends
// this today; the camera screen adopts it all the same, as the markers' delegate.
class MarkerViewDelegate {
public:
    virtual ~MarkerViewDelegate() = default;

    virtual void didTouchMarkerView(ui::View& markerView) = 0;
};
