#include "platform/capture/CaptureDevice.h"

#include "platform/ui/SimulatedDevice.h"

namespace capture {

std::vector<std::shared_ptr<CaptureDevice>> CaptureDevice::devices() {
    std::vector<std::shared_ptr<CaptureDevice>> list;
    for (const auto& info : ui::SimulatedDevice::shared().captureDevices()) {
        list.push_back(
            std::shared_ptr<CaptureDevice>{new CaptureDevice{info.name, info.video, info.audio}});
    }
    return list;
}

std::shared_ptr<CaptureDevice> CaptureDevice::defaultDeviceWithMediaType(MediaType type) {
    for (auto& device : devices()) {
        if (device->hasMediaType(type)) {
            return device;
        }
    }
    return nullptr;
}

} // namespace capture
