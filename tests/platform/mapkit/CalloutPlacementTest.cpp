#include "platform/mapkit/CalloutPlacement.h"

#include <gtest/gtest.h>

namespace {

using mapkit::CalloutPlacement;

constexpr ui::Size kMap{667, 375};
constexpr ui::Rect kWholeMap{{}, kMap};
constexpr ui::Size kCallout{120, 50};

// A 20 x 20 pin centred on the point.
ui::Rect pinAt(double x, double y) {
    return ui::makeRect(x - 10, y - 10, 20, 20);
}

bool inside(const ui::Rect& box, const ui::Rect& area) {
    return box.minX() >= area.minX() + CalloutPlacement::margin &&
           box.minY() >= area.minY() + CalloutPlacement::margin &&
           box.maxX() <= area.maxX() - CalloutPlacement::margin &&
           box.maxY() <= area.maxY() - CalloutPlacement::margin;
}

// The pointer's base on the straight part of the box's edge, clear of its rounded corners.
testing::AssertionResult baseOnTheBox(const CalloutPlacement& placement) {
    const double reach = CalloutPlacement::cornerRadius + CalloutPlacement::pointerHalfWidth;
    if (placement.baseX >= placement.box.minX() + reach &&
        placement.baseX <= placement.box.maxX() - reach) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "the pointer's base about " << placement.baseX << " on a box from "
           << placement.box.minX() << " to " << placement.box.maxX();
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
        const CalloutPlacement placement = mapkit::placeCallout(kCallout, pin, kWholeMap);
        EXPECT_EQ(placement.below, c.below);
        EXPECT_EQ(placement.box.size, kCallout);
        EXPECT_TRUE(inside(placement.box, kWholeMap))
            << placement.box.minX() << ", " << placement.box.minY();
        EXPECT_EQ(placement.tip.x, c.pin.x);
        EXPECT_TRUE(baseOnTheBox(placement));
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
    const ui::Rect tiny = ui::makeRect(0, 0, 60, 40);
    const CalloutPlacement placement = mapkit::placeCallout(kCallout, pinAt(30, 20), tiny);
    EXPECT_EQ(placement.box.origin,
              (ui::Point{CalloutPlacement::margin, CalloutPlacement::margin}));
}

TEST(CalloutPlacement, StaysInTheAreaThatNothingLiesOver) {
    // A bar 60 points wide over the right of the map, and a callout wider than the room
    // between a pin by the bar and the bar's edge.
    const ui::Rect area = ui::insetRect(kWholeMap, {0, 0, 0, 60});
    const ui::Size wide{190, 50};
    // The tip stays at the pin's x but for a pin under the bar, which is pointed at from the
    // bar's edge.
    struct Case {
        const char* where;
        ui::Point pin;
        double tipX;
    };
    const Case cases[] = {
        {"by the bar, near the top", {590, 39}, 590},
        {"by the bar, low", {600, 360}, 600},
        {"under the bar", {640, 200}, area.maxX()},
        {"at the left edge", {2, 200}, 2},
        {"top left corner", {5, 5}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const CalloutPlacement placement =
            mapkit::placeCallout(wide, pinAt(c.pin.x, c.pin.y), area);
        EXPECT_EQ(placement.box.size, wide);
        EXPECT_TRUE(inside(placement.box, area))
            << placement.box.minX() << ", " << placement.box.minY() << " to "
            << placement.box.maxX() << ", " << placement.box.maxY();
        EXPECT_EQ(placement.tip.x, c.tipX);
        EXPECT_TRUE(baseOnTheBox(placement));
    }
}

TEST(CalloutPlacement, AnAreaOffTheMapsCornerIsKeptToOnEverySide) {
    // Something over the top and the left as well: the box turns below the pin by the top of
    // the area, not of the map, and keeps its margin from the area's edges.
    const ui::Rect area = ui::insetRect(kWholeMap, {40, 30, 20, 60});
    for (const ui::Point pin :
         {ui::Point{35, 60}, ui::Point{600, 45}, ui::Point{320, 350}, ui::Point{320, 10}}) {
        SCOPED_TRACE(testing::Message() << pin.x << ", " << pin.y);
        const CalloutPlacement placement =
            mapkit::placeCallout(kCallout, pinAt(pin.x, pin.y), area);
        EXPECT_TRUE(inside(placement.box, area))
            << placement.box.minX() << ", " << placement.box.minY();
        EXPECT_GE(placement.tip.x, area.minX());
        EXPECT_TRUE(baseOnTheBox(placement));
    }
    EXPECT_TRUE(mapkit::placeCallout(kCallout, pinAt(300, 100), area).below);
    EXPECT_FALSE(mapkit::placeCallout(kCallout, pinAt(300, 100), kWholeMap).below);
}

TEST(CalloutPlacement, ABoxWiderThanTheAreaIsNarrowedToIt) {
    const ui::Rect area = ui::insetRect(kWholeMap, {0, 0, 0, 60});
    const CalloutPlacement placement = mapkit::placeCallout({900, 50}, pinAt(300, 200), area);
    EXPECT_EQ(placement.box.width(), area.width() - 2 * CalloutPlacement::margin);
    EXPECT_TRUE(inside(placement.box, area));
}

} // namespace
