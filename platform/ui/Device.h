#pragma once

#include "platform/ui/SimulatedDevice.h"

#include <string>

namespace ui {

// Posted on the main thread when the device has turned to another orientation.
inline constexpr const char* deviceOrientationDidChangeNotification = "deviceOrientationDidChange";

// The device the app runs on, as the app sees it.
class Device {
public:
    static Device& currentDevice();

    UserInterfaceIdiom userInterfaceIdiom() const {
        return SimulatedDevice::shared().profile().idiom;
    }
    DeviceOrientation orientation() const { return SimulatedDevice::shared().orientation(); }
    // The system's version, e.g. "9.3".
    const std::string& systemVersion() const {
        return SimulatedDevice::shared().profile().systemVersion;
    }
};

// The device's screen: its bounds in points (in landscape, as the app is held) and how many
// pixels make a point.
class Screen {
public:
    static Screen& mainScreen();

    Rect bounds() const { return Rect{Point{}, SimulatedDevice::shared().profile().screenSize}; }
    double scale() const { return SimulatedDevice::shared().profile().scale; }
};

} // namespace ui
