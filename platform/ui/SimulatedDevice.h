#pragma once

#include "platform/location/Coordinate2D.h"
#include "platform/ui/Geometry.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ui {

enum class UserInterfaceIdiom { phone = 0, pad = 1 };

enum class DeviceOrientation {
    unknown = 0,
    portrait = 1,
    portraitUpsideDown = 2,
    landscapeLeft = 3,  // upright, the home button on the right
    landscapeRight = 4, // upright, the home button on the left
    faceUp = 5,
    faceDown = 6,
};

// What the user has answered to the app's request to use the position while in use.
enum class LocationPermission { notDetermined, denied, authorizedWhenInUse };

// A model of phone or tablet: its screen in landscape (points), pixels per point, idiom and
// system version.
struct DeviceProfile {
    std::string name;
    Size screenSize;
    double scale{1.0};
    UserInterfaceIdiom idiom{UserInterfaceIdiom::phone};
    std::string systemVersion;

    // "phone" (667 x 375, the default), "phone-568", "phone-736", "phone-480" and "tablet"
    // (1024 x 768).
    static const std::vector<DeviceProfile>& all();
    static std::optional<DeviceProfile> named(const std::string& name);
};

struct CaptureDeviceInfo {
    std::string name;
    bool video{false};
    bool audio{false};
};

// Acceleration in units of g along the device's axes: x to the right and y to the top of the
// device held in portrait, z out of the screen. At rest it is gravity: -1 along an axis that
// points up.
struct Acceleration {
    double x{0.0};
    double y{0.0};
    double z{0.0};
};

// The device the app runs on, in place of the phone's sensors and switches: where it is, where
// its camera looks, how it is held, and what it has and allows. The shell's keys and flags and
// the tests set it; the location, motion and capture layers and the screen read it. Main thread
// only. By default: a phone in Oslo, held upright in landscape, looking north, with a camera,
// a microphone and a compass, location services on, and no answer yet to the permission request.
class SimulatedDevice {
public:
    enum class Change { position, heading, attitude, orientation, locationServices, permission };
    using ObserverId = std::uint64_t;

    static SimulatedDevice& shared();

    // Back to the defaults (observers stay).
    void reset();
    // Reads and removes the device flags (see flagsHelp); false with a message on a bad value.
    bool configureFromArguments(std::vector<std::string>& arguments, std::string& error);
    static const char* flagsHelp();

    const DeviceProfile& profile() const { return m_profile; }
    void setProfile(DeviceProfile profile) { m_profile = std::move(profile); }

    const location::Coordinate2D& position() const { return m_position; }
    // Metres above sea level; --alt takes the range that a script's position takes.
    double altitude() const { return m_altitude; }
    static constexpr double lowestAltitude = -1000;
    static constexpr double highestAltitude = 100000;
    void setPosition(location::Coordinate2D position, double altitude);
    // Walks the given metres north and east (negative: south and west).
    void moveBy(double northMetres, double eastMetres);

    // Where the camera on the back looks, in degrees clockwise from magnetic north, [0, 360).
    double cameraHeading() const { return m_cameraHeading; }
    void setCameraHeading(double degrees);
    // The camera's elevation above the horizon in degrees: positive looks up, [-90, 90].
    double tilt() const { return m_tilt; }
    void setTilt(double degrees);
    // One press of a key that turns or tilts the device, in degrees. The compass and the
    // camera view each wait for a change of one degree, which the view measures against a
    // heading and a tilt kept in single precision: a step of exactly one degree often falls
    // short of it by rounding, and the markers would then stay where they were.
    static constexpr double keyStep = 1.5;
    // Turns the camera by so many key steps, positive clockwise.
    void turnByKeySteps(int steps) { setCameraHeading(m_cameraHeading + steps * keyStep); }
    // Tilts the camera by so many key steps, positive up.
    void tiltByKeySteps(int steps) { setTilt(m_tilt + steps * keyStep); }
    // The turn about the camera's axis in degrees, positive turning the top to the right,
    // [-180, 180].
    double roll() const { return m_roll; }
    void setRoll(double degrees);

    DeviceOrientation orientation() const { return m_orientation; }
    void setOrientation(DeviceOrientation orientation);

    bool locationServicesEnabled() const { return m_locationServices; }
    void setLocationServicesEnabled(bool enabled);
    LocationPermission permission() const { return m_permission; }
    void setPermission(LocationPermission permission);
    // Keeps the answer in `file` from now on, as a phone keeps it from one start to the next:
    // an answer given by --permission is written there, else the answer stored there is taken
    // (none stored: the question is still to come); every later change is written there too.
    // A file that cannot be read or written is told on the console, and the answer holds for
    // the rest of the process.
    void keepPermissionIn(std::filesystem::path file);
    bool hasCompass() const { return m_compass; }
    void setHasCompass(bool compass) { m_compass = compass; }
    // The cameras and microphones, in the order the device lists them.
    const std::vector<CaptureDeviceInfo>& captureDevices() const { return m_captureDevices; }
    void setCaptureDevices(std::vector<CaptureDeviceInfo> devices) {
        m_captureDevices = std::move(devices);
    }

    // What the compass reports: where the device's top edge (as held in portrait) points, in
    // degrees from magnetic north, [0, 360); derived from the camera's heading and the orientation.
    double magneticHeading() const;
    // What the accelerometer reads at rest, from orientation, tilt and roll.
    Acceleration acceleration() const;

    // Observers hear of every change, after it has been made.
    ObserverId addObserver(std::function<void(Change)> observer);
    void removeObserver(ObserverId observer);

private:
    SimulatedDevice();
    void changed(Change change);
    void storePermission() const;

    DeviceProfile m_profile;
    location::Coordinate2D m_position;
    double m_altitude{0.0};
    double m_cameraHeading{0.0};
    double m_tilt{0.0};
    double m_roll{0.0};
    DeviceOrientation m_orientation{DeviceOrientation::landscapeLeft};
    bool m_locationServices{true};
    LocationPermission m_permission{LocationPermission::notDetermined};
    bool m_permissionFromFlags{false};
    std::filesystem::path m_permissionFile;
    bool m_compass{true};
    std::vector<CaptureDeviceInfo> m_captureDevices;
    ObserverId m_nextObserver{1};
    std::map<ObserverId, std::function<void(Change)>> m_observers;
};

} // namespace ui
