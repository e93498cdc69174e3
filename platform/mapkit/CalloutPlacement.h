#pragma once

#include "platform/ui/Geometry.h"

namespace mapkit {

// Where a selected pin's callout stands: its box above the pin with the pointer reaching down
// to the pin's top edge, or below the pin, pointing up, where there is no room above. The box
// keeps a margin from every edge of the part of the map that nothing lies over, so its text is
// never drawn outside it or under another view. The pointer's tip keeps to that part too, and
// its base stays on the straight part of the box's edge: a box moved aside to stay in the map
// takes its pointer along, which then leans towards the pin.
struct CalloutPlacement {
    static constexpr double margin = 4.0;
    // Between the pointer's tip and the pin.
    static constexpr double gap = 2.0;
    static constexpr double pointerHeight = 8.0;
    static constexpr double pointerHalfWidth = 8.0;
    // Of the box's rounded corners.
    static constexpr double cornerRadius = 8.0;

    ui::Rect box;
    // Where the pointer ends, by the pin.
    ui::Point tip;
    // The middle of the pointer's base, on the box's edge that faces the pin.
    double baseX{0.0};
    bool below{false};
};

// The placement of a callout of the given size for a pin with that frame, within the area of the
// map (both in the map's points). A callout wider than the area less its margins is narrowed to
// fit.
CalloutPlacement placeCallout(ui::Size callout, const ui::Rect& pin, const ui::Rect& area);

} // namespace mapkit
