#include "camera/Vistrel.h"

#include "tests/support/ScopedDevice.h"

#include <gtest/gtest.h>

namespace {

TEST(VistrelTest, TheCameraViewNeedsAVideoDeviceAndACompass) {
    const ui::CaptureDeviceInfo camera{"Back Camera", true, false};
    const ui::CaptureDeviceInfo microphone{"Microphone", false, true};
    struct Case {
        const char* device;
        std::vector<ui::CaptureDeviceInfo> captureDevices;
        bool compass;
        bool supportsAR;
    };
    const Case cases[] = {
        {"a camera and a compass", {camera, microphone}, true, true},
        {"a camera and no compass", {camera}, false, false},
        {"a compass and only a microphone", {microphone}, true, false},
        {"a microphone listed before a camera", {microphone, camera}, true, true},
        {"a microphone before a camera, no compass", {microphone, camera}, false, false},
        {"no capture devices", {}, true, false},
    };
    for (const auto& each : cases) {
        testsupport::ScopedDevice device;
        device->setCaptureDevices(each.captureDevices);
        device->setHasCompass(each.compass);
        EXPECT_EQ(Vistrel::deviceSupportsAR(), each.supportsAR) << each.device;
    }
}

TEST(VistrelTest, GpsFollowsTheLocationServicesSwitchWhateverThePermission) {
    testsupport::ScopedDevice device;
    device->setPermission(ui::LocationPermission::denied);
    EXPECT_TRUE(Vistrel::deviceSupportsGPS());
    device->setPermission(ui::LocationPermission::authorizedWhenInUse);
    device->setLocationServicesEnabled(false);
    EXPECT_FALSE(Vistrel::deviceSupportsGPS());
    device->setLocationServicesEnabled(true);
    EXPECT_TRUE(Vistrel::deviceSupportsGPS());
}

} // namespace
