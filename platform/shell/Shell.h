#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace shell {

// A stop of the main road on the camera screen: how the device is held there, and the name of
// the snapshot taken.
struct CameraStop {
    std::string name;
    double heading{0};
    double tilt{0};
};

// What the app tells the shell of its main road, once the device's flags have been read:
// whether the device can show the camera view, and where to look on it.
struct MainRoad {
    bool cameraView{true};
    std::vector<CameraStop> cameraStops;
    // The longest the list check can take, which the walk waits for at the splash screen.
    std::chrono::seconds listCheckBound{90};
};

// Makes the desktop window the application's host (ui::setApplicationHost) and takes its
// flags, with the simulated device's, out of the arguments:
//
//   --snapshot DIR     writes the window as a PNG picture into DIR after each scripted step
//   --script FILE      runs the event script (see Script.h) once the app has launched
//   --offscreen        draws into no screen at all (also when there is no display)
//   and the device flags (--device, --lat, --lon, --heading, ... see flagsHelp)
//
// Without a script, a run with no display (see hasDisplay) or with --snapshot walks the app's
// main road by itself (from `road`), writing a snapshot of every screen, prints where they are
// and ends. A display that cannot be opened ends the run with exit code 1 after one line. The
// simulated device keeps its answer to the position question in device.ini in the app's home.
// Returns false with a message for a bad flag or an unreadable or malformed script.
bool installHost(std::vector<std::string>& arguments, std::string& error,
                 std::function<MainRoad()> road = {});

// Whether windows can be shown: DISPLAY or WAYLAND_DISPLAY is set, and QT_QPA_PLATFORM does
// not name a platform without a screen (offscreen, minimal, vnc, ...).
bool hasDisplay();

// The flags, for a usage message.
std::string flagsHelp();

} // namespace shell
