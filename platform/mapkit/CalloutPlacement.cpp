#include "platform/mapkit/CalloutPlacement.h"

#include <algorithm>

namespace mapkit {

CalloutPlacement placeCallout(ui::Size callout, const ui::Rect& pin, const ui::Rect& area) {
    using P = CalloutPlacement;
    const double width = std::min(callout.width, std::max(0.0, area.width() - 2 * P::margin));
    const double reach = P::gap + P::pointerHeight;
    const bool below = pin.minY() - reach - callout.height < area.minY() + P::margin;
    // A pin under a view that lies over the map is pointed at from the map's edge.
    const ui::Point tip{std::clamp(pin.midX(), area.minX(), std::max(area.minX(), area.maxX())),
                        below ? pin.maxY() + P::gap : pin.minY() - P::gap};
    const double top = below ? tip.y + P::pointerHeight : tip.y - P::pointerHeight - callout.height;
    // In an area too small for the box, its top left corner stays inside.
    const double left =
        std::clamp(tip.x - width / 2, area.minX() + P::margin,
                   std::max(area.minX() + P::margin, area.maxX() - P::margin - width));
    const double clampedTop =
        std::clamp(top, area.minY() + P::margin,
                   std::max(area.minY() + P::margin, area.maxY() - P::margin - callout.height));
    const double baseLow = left + P::cornerRadius + P::pointerHalfWidth;
    const double baseHigh = left + width - P::cornerRadius - P::pointerHalfWidth;
    const double baseX =
        baseHigh < baseLow ? left + width / 2 : std::clamp(tip.x, baseLow, baseHigh);
    return {ui::makeRect(left, clampedTop, width, callout.height), tip, baseX, below};
}

} // namespace mapkit
