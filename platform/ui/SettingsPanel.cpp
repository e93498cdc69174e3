#include "platform/ui/SettingsPanel.h"

#include "platform/ui/SimulatedDevice.h"

namespace ui {

namespace {

const char* permissionText(LocationPermission permission) {
    switch (permission) {
    case LocationPermission::notDetermined:
        return "Ask Next Time";
    case LocationPermission::authorizedWhenInUse:
        return "While Using the App";
    case LocationPermission::denied:
        return "Never";
    }
    return "";
}

} // namespace

std::vector<SettingsPanel::Row> SettingsPanel::rows(Size screen) {
    const auto& device = SimulatedDevice::shared();
    const double width = screen.width - 40;
    return {
        Row{"Location Services", device.locationServicesEnabled() ? "On" : "Off",
            makeRect(20, 70, width, rowHeight)},
        Row{"Location", permissionText(device.permission()),
            makeRect(20, 70 + rowHeight + 10, width, rowHeight)},
    };
}

Rect SettingsPanel::backButton(Size screen) {
    return makeRect(20, screen.height - 20 - rowHeight, screen.width - 40, rowHeight);
}

bool SettingsPanel::tap(Point point, Size screen) {
    if (backButton(screen).contains(point)) {
        return true;
    }
    auto& device = SimulatedDevice::shared();
    const auto rowFrames = rows(screen);
    if (rowFrames[0].frame.contains(point)) {
        device.setLocationServicesEnabled(!device.locationServicesEnabled());
    } else if (rowFrames[1].frame.contains(point)) {
        switch (device.permission()) {
        case LocationPermission::notDetermined:
            device.setPermission(LocationPermission::authorizedWhenInUse);
            break;
        case LocationPermission::authorizedWhenInUse:
            device.setPermission(LocationPermission::denied);
            break;
        case LocationPermission::denied:
            device.setPermission(LocationPermission::notDetermined);
            break;
        }
    }
    return false;
}

} // namespace ui
