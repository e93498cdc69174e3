#include "tests/support/ScopedDevice.h"

#include "platform/foundation/Bundle.h"

namespace testsupport {

ScopedDevice::ScopedDevice() {
    ui::SimulatedDevice::shared().reset();
}

ScopedDevice::~ScopedDevice() {
    ui::SimulatedDevice::shared().reset();
    foundation::setPreferredLanguagesOverride({});
}

} // namespace testsupport
