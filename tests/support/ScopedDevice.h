#pragma once

#include "platform/ui/SimulatedDevice.h"

namespace testsupport {

// The simulated device, with its default settings, for one test; put back to the defaults
// (and the preferred languages to the environment's) afterwards.
class ScopedDevice {
public:
    ScopedDevice();
    ~ScopedDevice();
    ScopedDevice(const ScopedDevice&) = delete;
    ScopedDevice& operator=(const ScopedDevice&) = delete;

    ui::SimulatedDevice& operator*() const { return ui::SimulatedDevice::shared(); }
    ui::SimulatedDevice* operator->() const { return &ui::SimulatedDevice::shared(); }
};

} // namespace testsupport
