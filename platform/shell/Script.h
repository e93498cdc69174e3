#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// A small event script for the shell, one step a line ('#' starts a comment line):
//
//   wait SECONDS                          let time pass
//   wait notification NAME [TIMEOUT]      until NAME is posted (each post is waited for once)
//   wait screen CLASS [TIMEOUT]           until a screen of that storyboard class is on top
//   wait alert [TIMEOUT]                  until an alert is up
//   wait view CLASS [TIMEOUT]             until a view of that class is shown with some of its
//                                         frame inside the window (e.g. MarkerView)
//   tap X Y                               a tap at the point of the window
//   answer INDEX [TIMEOUT]                taps button INDEX of the alert that is up or comes
//                                         within TIMEOUT (3 s); goes on when none comes
//   key NAME                              a key press, as the keyboard would (e.g. Left, W, PgDown)
//   heading DEG | tilt DEG | roll DEG     turns the simulated device
//   position LAT LON [ALT]                moves it
//   orientation NAME                      portrait, upside-down, landscape-left, ...
//   services on|off                       location services
//   permission undetermined|denied|granted
//   snapshot [NAME]                       writes the window as a PNG picture, and beside it
//                                         NAME.txt, what is on screen as text
//   describe FILE                         writes what is on screen as text into FILE
//   quit                                  ends the app
//
// A wait that runs out of time ends the script with an error. TIMEOUT defaults to 10 seconds.
// Numbers are checked against their ranges as the script is read: seconds and timeouts up to a
// day, an alert's button index a whole number below 100, tilt within -90 and 90, roll within
// -180 and 180, a position on the globe and an altitude within -1000 and 100000 m, a tap within
// -100000 and 100000 points.
struct ScriptStep {
    enum class Kind {
        wait,
        waitNotification,
        waitScreen,
        waitAlert,
        waitView,
        tap,
        answer,
        key,
        heading,
        tilt,
        roll,
        position,
        orientation,
        services,
        permission,
        snapshot,
        describe,
        quit,
    };

    Kind kind{Kind::wait};
    int line{0};
    // The name, class, key, orientation, switch, permission, snapshot name or file.
    std::string word;
    std::vector<double> numbers;
    double timeout{10.0};
    std::string text; // the line as written
};

// Null with a message naming the line when the script is malformed.
std::optional<std::vector<ScriptStep>> parseScript(const std::string& text, std::string& error);

// The text for a console line: its control bytes (a NUL, a carriage return, ...; not a tab)
// written as \xHH, so that none cuts the line short or overwrites it.
std::string printable(std::string_view text);

} // namespace shell
