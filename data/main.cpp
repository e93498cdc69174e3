#include "camera/ARGeoCoordinate.h"
#include "camera/CameraScreens.h"
#include "camera/SatelliteLookAngle.h"
#include "camera/Vistrel.h"
#include "data/AWSHandler.h"
#include "data/AppDelegate.h"
#include "map/MapScreens.h"
#include "platform/foundation/AppHome.h"
#include "platform/location/Location.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Application.h"
#include "platform/ui/SimulatedDevice.h"
#include "screens/Screens.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <system_error>
#include <vector>

namespace {

void printUsage(std::FILE* out) {
    std::fprintf(
        out,
        "Usage: transmitter-finder [flags]\n"
        "\n"
        "With a display the app opens a window. Without one (no DISPLAY and no WAYLAND_DISPLAY,\n"
        "or QT_QPA_PLATFORM naming offscreen, minimal, vnc, ...), or with --snapshot and no\n"
        "--script, it walks its main road by itself, writes a snapshot of every screen, prints\n"
        "where they are and ends.\n"
        "\n"
        "Flags:\n"
        "  -h, --help               print this and end\n"
        "  --home DIR               keep the app's files in DIR (also TRANSMITTER_FINDER_HOME)\n"
        "%s"
        "\n"
        "Keys in the window:\n"
        "  Left / Right             turn the camera 1.5 degrees (Shift: 15)\n"
        "  Up / Down                tilt the camera up / down 1.5 degrees (Shift: 15)\n"
        "  Q / E                    roll left / right 1 degree (Shift: 10)\n"
        "  W A S D                  walk 10 m north, west, south, east (Shift: 100 m)\n"
        "  O                        turn the device to its next orientation\n"
        "  L                        switch location services on or off\n"
        "  + / -                    zoom the map in / out (also the wheel; drag to pan)\n"
        "  PageUp / PageDown, Space, Home / End\n"
        "                           scroll the help page (so do Up / Down, the wheel, a drag)\n"
        "\n"
        "Files, all in the app's home (--home, else TRANSMITTER_FINDER_HOME, else\n"
        "$XDG_DATA_HOME/transmitter-finder, else ~/.local/share/transmitter-finder):\n"
        "  Documents/TransmittersDB.sqlite   the store, copied afresh from the seed at each start\n"
        "  Documents/coordinates.csv         the list from the last download; imported after\n"
        "                                    it, and when the bucket cannot be reached\n"
        "  defaults.ini                      the app's saved flags (download state)\n"
        "  device.ini                        the simulated device's answer to the position\n"
        "                                    question\n"
        "  settings.ini                      the cloud settings below\n"
        "  Caches/snapshots/                 snapshots when no --snapshot folder is given\n"
        "\n"
        "Cloud settings (the environment wins over settings.ini, name by name):\n"
        "  TRANSMITTER_FINDER_AWS_ACCESS_KEY_ID, or aws_access_key_id in settings.ini\n"
        "  TRANSMITTER_FINDER_AWS_SECRET_ACCESS_KEY, or aws_secret_access_key\n"
        "  TRANSMITTER_FINDER_S3_ENDPOINT, or s3_endpoint: another S3-compatible server\n"
        "                           (plain http only on loopback)\n"
        "  TRANSMITTER_FINDER_S3_TIMEOUT, or s3_timeout: the seconds one attempt of a\n"
        "                           request may take, 1 to 3600 (default 30); the walk\n"
        "                           waits for the list check by the same figure\n"
        "  Without a key pair the list check fails and the store keeps the seed rows, or the\n"
        "  rows of a stored Documents/coordinates.csv.\n"
        "  The app lists the bucket kvarnelbux (region eu-west-1); the list it imports is its\n"
        "  object coordinates.csv. README.md, \"The transmitter list and your own bucket\", gives\n"
        "  its layout and how to serve it from a server of your own.\n",
        shell::flagsHelp().c_str());
}

constexpr double degreesPerRadian = 180.0 / std::numbers::pi;

// The transmitter on Tryvasshøgda, the one in sight from the default position in Oslo, and
// the satellite's entry (whose height the camera screen takes from the look angle).
const location::Location walkTransmitter{{59.9886, 10.6681}, 118};
constexpr location::Coordinate2D satellitePosition{0.0, 9.0};

// Where the camera screen shows a point, seen from the fix: the heading and tilt that put its
// marker in the middle of the picture.
shell::CameraStop facing(const std::string& name, const location::Location& point,
                         const location::Location& fix) {
    auto coordinate = ARGeoCoordinate::coordinateWithLocationLocationTitle(point, name);
    coordinate->calibrateUsingOrigin(fix);
    return {name, coordinate->azimuth() * degreesPerRadian,
            coordinate->inclination() * degreesPerRadian};
}

// Beyond the check's time on the network: the import that ends it.
constexpr std::chrono::seconds importMargin{30};

// The walk without anyone at the screen: it looks at a transmitter, then up at the satellite,
// from where the device is. It waits for the list check as long as the check can take, so
// that a server that never answers still lets it reach the prompt.
shell::MainRoad mainRoad() {
    const auto& device = ui::SimulatedDevice::shared();
    const location::Location fix{device.position(), device.altitude()};
    return {Vistrel::deviceSupportsAR(),
            {facing("camera-transmitter", walkTransmitter, fix),
             facing("camera-satellite",
                    location::Location{satellitePosition, satelliteMarkerAltitude(fix)}, fix)},
            std::chrono::ceil<std::chrono::seconds>(AWSHandler::longestCheckOnNetwork()) +
                importMargin};
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments{argv + 1, argv + argc};
    for (const auto& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            printUsage(stdout);
            return 0;
        }
    }
    std::string error;
    if (!foundation::AppHome::configureFromArguments(arguments, error) ||
        !shell::installHost(arguments, error, mainRoad)) {
        std::fprintf(stderr, "transmitter-finder: %s (see --help)\n", error.c_str());
        return 2;
    }
    if (!arguments.empty()) {
        std::fprintf(stderr, "transmitter-finder: unknown flag \"%s\" (see --help)\n",
                     arguments.front().c_str());
        return 2;
    }
    // Every file of the app lies in its home: one that cannot be a folder ends the start here,
    // before the first of them is looked for in it.
    const auto home = foundation::AppHome::root();
    std::error_code made;
    std::filesystem::create_directories(home, made);
    if (!made && !std::filesystem::is_directory(home, made) && !made) {
        made = std::make_error_code(std::errc::not_a_directory);
    }
    if (made) {
        std::fprintf(stderr, "transmitter-finder: the home %s cannot be used as a folder (%s)\n",
                     home.c_str(), made.message().c_str());
        return 2;
    }
    registerScreenClasses();
    registerCameraScreenClasses();
    registerMapScreenClasses();
    ui::registerApplicationDelegateClass("AppDelegate",
                                         [] { return std::make_shared<AppDelegate>(); });
    const int code = ui::applicationMain(argc, argv, "AppDelegate");
    // The termination step has run. A list check may still be under way on the storage
    // client's threads; like a phone, the process ends here instead of tearing down the
    // process-wide objects (defaults, notification centre) that those threads still use.
    std::fflush(nullptr);
    std::_Exit(code);
}
