#pragma once

// The device checks that decide whether the camera view is offered and whether positioning
// is on. Each call asks the device afresh.
class Vistrel {
public:
    Vistrel() = delete;

    // A capture device that delivers video, and a compass.
    static bool deviceSupportsAR();
    // Location services on for the whole device (whatever this app may use).
    static bool deviceSupportsGPS();
};
