#include "platform/mapkit/CalloutPlacement.h"

#include <gtest/gtest.h>

namespace {

using mapkit::CalloutPlacement;

constexpr ui::Size kMap{667, 375};
constexpr ui::Size kCallout{120, 50};

// A 20 x 20 pin centred on the point.
ui::Rect pinAt(double x, double y) {
    return ui::makeRect(x - 10, y - 10, 20, 20);
}

bool inside(const ui::Rect& box, ui::Size map) {
    return box.minX() >= CalloutPlacement::margin && box.minY() >= CalloutPlacement::margin &&
           box.maxX() <= map.width - CalloutPlacement::margin &&
           box.maxY() <= map.height - CalloutPlacement::margin;
}

TEST(CalloutPlacement, StandsAboveThePinWhenThereIsRoomAndBelowItWhenNot) {
    struct Case {
        const char* where;
        ui::Point pin;
        bool below;
    };
    const Case cases[] = {
        {"middle", {333, 200}, false},           {"just room above", {333, 80}, false},
        {"near the top edge", {333, 30}, true},  {"on the top edge", {333, 0}, true},
        {"top left corner", {5, 5}, true},       {"top right corner", {660, 8}, true},
        {"bottom left corner", {3, 370}, false}, {"bottom right corner", {665, 372}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const ui::Rect pin = pinAt(c.pin.x, c.pin.y);
        const CalloutPlacement placement = mapkit::placeCallout(kCallout, pin, kMap);
        EXPECT_EQ(placement.below, c.below);
        EXPECT_EQ(placement.box.size, kCallout);
        EXPECT_TRUE(inside(placement.box, kMap))
            << placement.box.minX() << ", " << placement.box.minY();
        EXPECT_EQ(placement.tip.x, c.pin.x);
        if (c.below) {
            EXPECT_EQ(placement.tip.y, pin.maxY() + CalloutPlacement::gap);
            EXPECT_EQ(placement.box.minY(), placement.tip.y + CalloutPlacement::pointerHeight);
        } else {
            EXPECT_EQ(placement.tip.y, pin.minY() - CalloutPlacement::gap);
            EXPECT_EQ(placement.box.maxY(), placement.tip.y - CalloutPlacement::pointerHeight);
        }
    }
}

TEST(CalloutPlacement, AMapTooSmallForTheBoxKeepsItsTopLeftCornerInside) {
    const ui::Size tiny{60, 40};
    const CalloutPlacement placement = mapkit::placeCallout(kCallout, pinAt(30, 20), tiny);
    EXPECT_EQ(placement.box.origin,
              (ui::Point{CalloutPlacement::margin, CalloutPlacement::margin}));
}

} // namespace
