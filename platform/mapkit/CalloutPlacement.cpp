#include "platform/mapkit/CalloutPlacement.h"

#include <algorithm>

namespace mapkit {

CalloutPlacement placeCallout(ui::Size callout, const ui::Rect& pin, ui::Size map) {
    using P = CalloutPlacement;
    const double reach = P::gap + P::pointerHeight;
    const bool below = pin.minY() - reach - callout.height < P::margin;
    const ui::Point tip{pin.midX(), below ? pin.maxY() + P::gap : pin.minY() - P::gap};
    const double top = below ? tip.y + P::pointerHeight : tip.y - P::pointerHeight - callout.height;
    // On a map too small for the box, its top left corner stays inside.
    const double left = std::clamp(tip.x - callout.width / 2, P::margin,
                                   std::max(P::margin, map.width - P::margin - callout.width));
    const double clampedTop =
        std::clamp(top, P::margin, std::max(P::margin, map.height - P::margin - callout.height));
    return {ui::makeRect(left, clampedTop, callout.width, callout.height), tip, below};
}

} // namespace mapkit
