#pragma once

#include "platform/ui/Geometry.h"

namespace mapkit {

// Where a selected pin's callout stands: its box above the pin with the pointer reaching down
// to the pin's top edge, or below the pin, pointing up, where there is no room above. The box
// keeps a margin from every edge of the map, so its text is never drawn outside it.
struct CalloutPlacement {
    static constexpr double margin = 4.0;
    // Between the pointer's tip and the pin.
    static constexpr double gap = 2.0;
    static constexpr double pointerHeight = 8.0;

    ui::Rect box;
    // Where the pointer ends, by the pin.
    ui::Point tip;
    bool below{false};
};

// The placement of a callout of the given size for a pin with that frame, on a map of that size.
CalloutPlacement placeCallout(ui::Size callout, const ui::Rect& pin, ui::Size map);

} // namespace mapkit
