#include "platform/ui/Device.h"

#include "platform/foundation/Bundle.h"
#include "tests/support/ScopedDevice.h"
#include "tests/support/ScopedHome.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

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

TEST(DeviceTest, AValueOutsideWhatTheDeviceCanBeIsRefusedNotClamped) {
    struct Case {
        std::string flag;
        std::string value;
        std::optional<double> taken; // none: refused
    };
    const Case cases[] = {
        {"--alt", "-1000", -1000}, {"--alt", "100000", 100000}, {"--alt", "-1000.5", {}},
        {"--alt", "1e20", {}},     {"--alt", "-1e6", {}},       {"--tilt", "90", 90},
        {"--tilt", "-90", -90},    {"--tilt", "95", {}},        {"--tilt", "-90.01", {}},
        {"--roll", "-180", -180},  {"--roll", "180", 180},      {"--roll", "180.5", {}},
        {"--roll", "-200", {}},
    };
    for (const auto& c : cases) {
        testsupport::ScopedDevice device;
        std::vector<std::string> arguments{c.flag, c.value};
        std::string error;
        auto value = [&] {
            return c.flag == "--alt"    ? device->altitude()
                   : c.flag == "--tilt" ? device->tilt()
                                        : device->roll();
        };
        const double before = value();
        EXPECT_EQ(device->configureFromArguments(arguments, error), c.taken.has_value())
            << c.flag << " " << c.value;
        EXPECT_EQ(value(), c.taken.value_or(before)) << c.flag << " " << c.value;
        if (!c.taken) {
            EXPECT_NE(error.find(c.flag + " must lie within"), std::string::npos) << error;
        }
    }
}

TEST(DeviceTest, TheAnswerToThePositionQuestionIsKeptFromOneStartToTheNext) {
    testsupport::ScopedDirectory folder;
    const auto file = folder.path() / "device.ini";
    using ui::LocationPermission;
    auto start = [&](std::vector<std::string> arguments) {
        testsupport::ScopedDevice device;
        std::string error;
        EXPECT_TRUE(device->configureFromArguments(arguments, error)) << error;
        device->keepPermissionIn(file);
        return device->permission();
    };
    EXPECT_EQ(start({}), LocationPermission::notDetermined);
    {
        testsupport::ScopedDevice device;
        device->keepPermissionIn(file);
        device->setPermission(LocationPermission::denied);
    }
    EXPECT_EQ(start({}), LocationPermission::denied);
    // A flag wins over what is kept, and is kept in its turn.
    EXPECT_EQ(start({"--permission", "granted"}), LocationPermission::authorizedWhenInUse);
    EXPECT_EQ(start({}), LocationPermission::authorizedWhenInUse);
    EXPECT_EQ(start({"--permission", "undetermined"}), LocationPermission::notDetermined);
    EXPECT_EQ(start({}), LocationPermission::notDetermined);
    // A device that keeps nowhere writes nothing.
    std::filesystem::remove(file);
    {
        testsupport::ScopedDevice device;
        device->setPermission(LocationPermission::denied);
    }
    EXPECT_FALSE(std::filesystem::exists(file));
}

// A write of the answer that a process's end cut short leaves nothing for good.
TEST(DeviceTest, KeepingTheAnswerClearsWhatAnEndedWriteOfItLeft) {
    testsupport::ScopedDirectory folder;
    const auto file = folder.path() / "device.ini";
    std::ofstream{folder.path() / ".device.ini.a1B2c3"} << "permission = denied\n";
    testsupport::ScopedDevice device;
    device->keepPermissionIn(file);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / ".device.ini.a1B2c3"));
    EXPECT_EQ(device->permission(), ui::LocationPermission::notDetermined);
}

TEST(DeviceTest, AKeptAnswerThatCannotBeReadIsToldAndAskedAgain) {
    testsupport::ScopedDirectory folder;
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* told;
    };
    const Case cases[] = {
        {"no answer", [](const auto& file) { std::ofstream{file} << "permission = perhaps\n"; },
         "holds no answer"},
        {"a folder", [](const auto& file) { std::filesystem::create_directory(file); },
         "cannot be read"},
    };
    for (const auto& c : cases) {
        const auto file = folder.path() / c.name;
        c.make(file);
        testsupport::ScopedDevice device;
        ::testing::internal::CaptureStderr();
        device->keepPermissionIn(file);
        const auto err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(device->permission(), ui::LocationPermission::notDetermined) << c.name;
        EXPECT_NE(err.find(file.string()), std::string::npos) << err;
        EXPECT_NE(err.find(c.told), std::string::npos) << err;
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
