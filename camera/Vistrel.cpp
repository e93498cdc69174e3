#include "camera/Vistrel.h"

#include "platform/capture/CaptureDevice.h"
#include "platform/location/LocationManager.h"

bool Vistrel::deviceSupportsAR() {
    for (const auto& device : capture::CaptureDevice::devices()) {
        if (device->hasMediaType(capture::MediaType::video)) {
            // The first camera settles it: the compass decides.
            return location::LocationManager::headingAvailable();
        }
    }
    return false;
}

bool Vistrel::deviceSupportsGPS() {
    return location::LocationManager::locationServicesEnabled();
}
