#include "platform/ui/SimulatedDevice.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/KeyValueFile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Device.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace ui {

namespace {

constexpr location::Coordinate2D oslo{59.9139, 10.7522};
constexpr double osloAltitude = 23.0;
constexpr double metresPerDegreeLatitude = 111320.0;

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

double normalisedDegrees(double degrees) {
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0 ? degrees + 360.0 : degrees;
}

std::optional<double> number(const std::string& text) {
    double value = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string numberText(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    return std::string{text, end};
}

const std::map<std::string, DeviceOrientation>& orientationNames() {
    static const std::map<std::string, DeviceOrientation> names{
        {"portrait", DeviceOrientation::portrait},
        {"upside-down", DeviceOrientation::portraitUpsideDown},
        {"landscape-left", DeviceOrientation::landscapeLeft},
        {"landscape-right", DeviceOrientation::landscapeRight},
        {"face-up", DeviceOrientation::faceUp},
        {"face-down", DeviceOrientation::faceDown},
    };
    return names;
}

// The words of --permission, which the kept answer is written in too.
const std::map<std::string, LocationPermission>& permissionNames() {
    static const std::map<std::string, LocationPermission> names{
        {"undetermined", LocationPermission::notDetermined},
        {"denied", LocationPermission::denied},
        {"granted", LocationPermission::authorizedWhenInUse},
    };
    return names;
}

constexpr const char* permissionKey = "permission";

} // namespace

const std::vector<DeviceProfile>& DeviceProfile::all() {
    static const std::vector<DeviceProfile> profiles{
        {"phone", {667, 375}, 2, UserInterfaceIdiom::phone, "9.3"},
        {"phone-568", {568, 320}, 2, UserInterfaceIdiom::phone, "9.3"},
        {"phone-736", {736, 414}, 3, UserInterfaceIdiom::phone, "9.3"},
        {"phone-480", {480, 320}, 2, UserInterfaceIdiom::phone, "9.3"},
        {"tablet", {1024, 768}, 2, UserInterfaceIdiom::pad, "9.3"},
    };
    return profiles;
}

std::optional<DeviceProfile> DeviceProfile::named(const std::string& name) {
    for (const auto& profile : all()) {
        if (profile.name == name) {
            return profile;
        }
    }
    return std::nullopt;
}

SimulatedDevice& SimulatedDevice::shared() {
    static SimulatedDevice device;
    return device;
}

SimulatedDevice::SimulatedDevice() {
    reset();
}

void SimulatedDevice::reset() {
    m_profile = DeviceProfile::all().front();
    m_position = oslo;
    m_altitude = osloAltitude;
    m_cameraHeading = 0.0;
    m_tilt = 0.0;
    m_roll = 0.0;
    m_orientation = DeviceOrientation::landscapeLeft;
    m_locationServices = true;
    m_permission = LocationPermission::notDetermined;
    m_permissionFromFlags = false;
    m_permissionFile.clear();
    m_compass = true;
    m_captureDevices = {{"Back Camera", true, false}, {"Microphone", false, true}};
}

const char* SimulatedDevice::flagsHelp() {
    return "  --device NAME            phone (667x375), phone-568, phone-736, phone-480, tablet\n"
           "  --lat DEG --lon DEG      position (default Oslo)\n"
           "  --alt METRES             altitude above sea level, -1000 to 100000\n"
           "  --heading DEG            where the camera looks, clockwise from north\n"
           "  --tilt DEG               camera elevation, positive looks up, -90 to 90\n"
           "  --roll DEG               turn about the camera axis, positive to the right,\n"
           "                           -180 to 180\n"
           "  --orientation NAME       portrait, upside-down, landscape-left (default),\n"
           "                           landscape-right, face-up, face-down\n"
           "  --location-services on|off\n"
           "  --permission undetermined|denied|granted\n"
           "  --no-camera              no video capture device (a microphone only)\n"
           "  --no-compass             no heading\n"
           "  --language CODE          the first preferred language (e.g. nb, nb-NO, en)\n";
}

bool SimulatedDevice::configureFromArguments(std::vector<std::string>& arguments,
                                             std::string& error) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size()) {
                error = flag + " needs a value";
                return std::nullopt;
            }
            if (arguments[i + 1].starts_with("--")) {
                error = flag + " needs a value, not the flag \"" + arguments[i + 1] + "\"";
                return std::nullopt;
            }
            return arguments[++i];
        };
        auto numberValue = [&]() -> std::optional<double> {
            auto text = value();
            if (!text) {
                return std::nullopt;
            }
            auto parsed = number(*text);
            if (!parsed) {
                error = flag + " needs a number, not \"" + *text + "\"";
            }
            return parsed;
        };
        auto choice =
            [&](std::initializer_list<const char*> choices) -> std::optional<std::string> {
            auto text = value();
            if (!text) {
                return std::nullopt;
            }
            for (const char* allowed : choices) {
                if (*text == allowed) {
                    return text;
                }
            }
            error = flag + ": unknown value \"" + *text + "\"";
            return std::nullopt;
        };

        if (flag == "--device") {
            auto name = value();
            if (!name) {
                return false;
            }
            auto profile = DeviceProfile::named(*name);
            if (!profile) {
                error = "--device: unknown device \"" + *name + "\"";
                return false;
            }
            m_profile = *profile;
        } else if (flag == "--lat" || flag == "--lon" || flag == "--alt" || flag == "--heading" ||
                   flag == "--tilt" || flag == "--roll") {
            auto parsed = numberValue();
            if (!parsed) {
                return false;
            }
            // A value outside what the device can be is refused, not clamped: the user
            // would otherwise run with another device than the one asked for.
            auto within = [&](double lowest, double highest) {
                if (*parsed < lowest || *parsed > highest) {
                    error = flag + " must lie within " + numberText(lowest) + " and " +
                            numberText(highest);
                    return false;
                }
                return true;
            };
            if (flag == "--heading") {
                m_cameraHeading = normalisedDegrees(*parsed);
            } else if (flag == "--lat") {
                if (!within(-90, 90)) {
                    return false;
                }
                m_position.latitude = *parsed;
            } else if (flag == "--lon") {
                if (!within(-180, 180)) {
                    return false;
                }
                m_position.longitude = *parsed;
            } else if (flag == "--alt") {
                if (!within(lowestAltitude, highestAltitude)) {
                    return false;
                }
                m_altitude = *parsed;
            } else if (flag == "--tilt") {
                if (!within(-90, 90)) {
                    return false;
                }
                m_tilt = *parsed;
            } else {
                if (!within(-180, 180)) {
                    return false;
                }
                m_roll = *parsed;
            }
        } else if (flag == "--orientation") {
            auto name = choice({"portrait", "upside-down", "landscape-left", "landscape-right",
                                "face-up", "face-down"});
            if (!name) {
                return false;
            }
            m_orientation = orientationNames().at(*name);
        } else if (flag == "--location-services") {
            auto state = choice({"on", "off"});
            if (!state) {
                return false;
            }
            m_locationServices = *state == "on";
        } else if (flag == "--permission") {
            auto state = choice({"undetermined", "denied", "granted"});
            if (!state) {
                return false;
            }
            m_permission = permissionNames().at(*state);
            m_permissionFromFlags = true;
        } else if (flag == "--no-camera") {
            std::erase_if(m_captureDevices, [](const CaptureDeviceInfo& d) { return d.video; });
        } else if (flag == "--no-compass") {
            m_compass = false;
        } else if (flag == "--language") {
            auto code = value();
            if (!code) {
                return false;
            }
            foundation::setPreferredLanguagesOverride({*code});
        } else {
            rest.push_back(flag);
        }
    }
    arguments = std::move(rest);
    return true;
}

void SimulatedDevice::setPosition(location::Coordinate2D position, double altitude) {
    m_position = position;
    m_altitude = altitude;
    changed(Change::position);
}

void SimulatedDevice::moveBy(double northMetres, double eastMetres) {
    // Small steps: a local flat approximation is well within the step's purpose.
    const double latitude = m_position.latitude + northMetres / metresPerDegreeLatitude;
    const double longitude = m_position.longitude +
                             eastMetres / (metresPerDegreeLatitude *
                                           std::max(std::cos(radians(m_position.latitude)), 0.01));
    setPosition({std::clamp(latitude, -90.0, 90.0), longitude > 180    ? longitude - 360
                                                    : longitude < -180 ? longitude + 360
                                                                       : longitude},
                m_altitude);
}

void SimulatedDevice::setCameraHeading(double degrees) {
    m_cameraHeading = normalisedDegrees(degrees);
    changed(Change::heading);
}

void SimulatedDevice::setTilt(double degrees) {
    m_tilt = std::clamp(degrees, -90.0, 90.0);
    changed(Change::attitude);
}

void SimulatedDevice::setRoll(double degrees) {
    m_roll = std::clamp(degrees, -180.0, 180.0);
    changed(Change::attitude);
}

void SimulatedDevice::setOrientation(DeviceOrientation orientation) {
    if (orientation == m_orientation) {
        return;
    }
    m_orientation = orientation;
    changed(Change::orientation);
    // The compass reads the device's top edge, which has turned.
    changed(Change::heading);
    foundation::NotificationCenter::defaultCenter().post(deviceOrientationDidChangeNotification);
}

void SimulatedDevice::setLocationServicesEnabled(bool enabled) {
    if (enabled == m_locationServices) {
        return;
    }
    m_locationServices = enabled;
    changed(Change::locationServices);
}

void SimulatedDevice::setPermission(LocationPermission permission) {
    if (permission == m_permission) {
        return;
    }
    m_permission = permission;
    storePermission();
    changed(Change::permission);
}

void SimulatedDevice::keepPermissionIn(std::filesystem::path file) {
    m_permissionFile = std::move(file);
    // What a process that ended inside a write of the answer may have left beside it.
    foundation::removeLeftoverReplacements(m_permissionFile);
    if (m_permissionFromFlags) {
        storePermission();
        return;
    }
    const auto read = foundation::readKeyValueFile(m_permissionFile);
    if (read.missing) {
        return; // never answered
    }
    if (!read.error.empty()) {
        std::fprintf(stderr,
                     "The answer to the position question cannot be read from %s (%s); it is "
                     "asked again\n",
                     m_permissionFile.c_str(), read.error.c_str());
        return;
    }
    // "permission = WORD", as storePermission writes it.
    for (const auto& pair : read.pairs) {
        if (pair.key != permissionKey) {
            continue;
        }
        if (const auto found = permissionNames().find(pair.value);
            found != permissionNames().end()) {
            m_permission = found->second;
            return;
        }
    }
    std::fprintf(stderr, "%s holds no answer to the position question; it is asked again\n",
                 m_permissionFile.c_str());
}

void SimulatedDevice::storePermission() const {
    if (m_permissionFile.empty()) {
        return;
    }
    std::string word;
    for (const auto& [name, permission] : permissionNames()) {
        if (permission == m_permission) {
            word = name;
        }
    }
    std::string error;
    if (!foundation::writeFileAtomically(m_permissionFile,
                                         std::string{permissionKey} + " = " + word + "\n", error)) {
        std::fprintf(stderr, "The answer to the position question is not kept: %s\n",
                     error.c_str());
    }
}

double SimulatedDevice::magneticHeading() const {
    // The camera looks a quarter turn clockwise from the top edge in landscape left, and so on.
    double offset = 0.0;
    switch (m_orientation) {
    case DeviceOrientation::portraitUpsideDown:
        offset = 180.0;
        break;
    case DeviceOrientation::landscapeLeft:
        offset = -90.0;
        break;
    case DeviceOrientation::landscapeRight:
        offset = 90.0;
        break;
    default:
        break;
    }
    return normalisedDegrees(m_cameraHeading + offset);
}

Acceleration SimulatedDevice::acceleration() const {
    if (m_orientation == DeviceOrientation::faceUp) {
        return {0, 0, -1};
    }
    if (m_orientation == DeviceOrientation::faceDown) {
        return {0, 0, 1};
    }
    // u: the device axis that points up when held upright this way; w: the one to the right.
    Acceleration up{0, 1, 0};
    Acceleration right{1, 0, 0};
    switch (m_orientation) {
    case DeviceOrientation::portraitUpsideDown:
        up = {0, -1, 0};
        right = {-1, 0, 0};
        break;
    case DeviceOrientation::landscapeLeft:
        up = {1, 0, 0};
        right = {0, -1, 0};
        break;
    case DeviceOrientation::landscapeRight:
        up = {-1, 0, 0};
        right = {0, 1, 0};
        break;
    default:
        break;
    }
    // Gravity seen from the device: down along the up axis, turned by roll and tilt; a camera
    // looking up (along -z) sees gravity along +z.
    const double e = radians(m_tilt);
    const double r = radians(m_roll);
    const double alongUp = -std::cos(e) * std::cos(r);
    const double alongRight = std::cos(e) * std::sin(r);
    const double alongZ = std::sin(e);
    return {alongUp * up.x + alongRight * right.x, alongUp * up.y + alongRight * right.y, alongZ};
}

SimulatedDevice::ObserverId SimulatedDevice::addObserver(std::function<void(Change)> observer) {
    const ObserverId id = m_nextObserver++;
    m_observers.emplace(id, std::move(observer));
    return id;
}

void SimulatedDevice::removeObserver(ObserverId observer) {
    m_observers.erase(observer);
}

void SimulatedDevice::changed(Change change) {
    // Observers may add or remove observers while they run.
    std::vector<std::function<void(Change)>> observers;
    for (const auto& [id, observer] : m_observers) {
        observers.push_back(observer);
    }
    for (const auto& observer : observers) {
        observer(change);
    }
}

} // namespace ui
