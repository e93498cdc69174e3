#include "platform/ui/Device.h"

#include "platform/foundation/Bundle.h"
#include "tests/support/ScopedDevice.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceTest, FlagsSetTheSimulatedDeviceAndLeaveTheRest) {
    testsupport::ScopedDevice device;
    std::vector<std::string> arguments{"--device",  "tablet",     "--lat",       "60.39",
                                       "--lon",     "5.32",       "--home",      "/tmp/x",
                                       "--heading", "-90",        "--no-camera", "--permission",
                                       "denied",    "--language", "nb"};
    std::string error;
    ASSERT_TRUE(device->configureFromArguments(arguments, error)) << error;
    EXPECT_EQ(arguments, (std::vector<std::string>{"--home", "/tmp/x"}));
    EXPECT_EQ(ui::Device::currentDevice().userInterfaceIdiom(), ui::UserInterfaceIdiom::pad);
    EXPECT_EQ(ui::Screen::mainScreen().bounds(), ui::makeRect(0, 0, 1024, 768));
    EXPECT_EQ(device->position(), (location::Coordinate2D{60.39, 5.32}));
    EXPECT_EQ(device->cameraHeading(), 270.0);
    EXPECT_EQ(device->permission(), ui::LocationPermission::denied);
    EXPECT_EQ(device->captureDevices().size(), 1u);
    EXPECT_EQ(foundation::preferredLanguages().front(), "nb");
}

TEST(DeviceTest, ABadFlagValueIsRefusedWithAMessage) {
    const std::vector<std::vector<std::string>> cases{
        {"--device", "watch"},     {"--lat", "91"},
        {"--lon", "east"},         {"--tilt"},
        {"--orientation", "flat"}, {"--location-services", "maybe"},
    };
    for (auto arguments : cases) {
        testsupport::ScopedDevice device;
        std::string error;
        EXPECT_FALSE(device->configureFromArguments(arguments, error)) << arguments[0];
        EXPECT_NE(error.find(arguments[0]), std::string::npos) << error;
    }
}

TEST(DeviceTest, TheDefaultIsAPhoneInOsloUprightInLandscape) {
    testsupport::ScopedDevice device;
    EXPECT_EQ(ui::Screen::mainScreen().bounds(), ui::makeRect(0, 0, 667, 375));
    EXPECT_EQ(ui::Screen::mainScreen().scale(), 2.0);
    EXPECT_EQ(ui::Device::currentDevice().orientation(), ui::DeviceOrientation::landscapeLeft);
    EXPECT_NEAR(device->position().latitude, 59.91, 0.01);
    EXPECT_NEAR(device->position().longitude, 10.75, 0.01);
    EXPECT_TRUE(device->locationServicesEnabled());
    EXPECT_EQ(device->permission(), ui::LocationPermission::notDetermined);
}

} // namespace
