#pragma once

#include "platform/ui/Geometry.h"

#include <string>
#include <vector>

namespace ui {

// The simulated device's settings page for the app, which opening the settings URL shows in
// place of the app: a row that switches location services, a row that steps through the app's
// location permission (ask next time, while using the app, never), and a button back to the app.
class SettingsPanel {
public:
    struct Row {
        std::string title;
        std::string value;
        Rect frame;
    };

    static constexpr const char* title = "Settings";
    static constexpr const char* backTitle = "Back to app";
    static constexpr double rowHeight = 44.0;

    // The rows with the device's current values.
    static std::vector<Row> rows(Size screen);
    static Rect backButton(Size screen);
    // Changes the device for a tap on a row; returns true for a tap on the back button.
    static bool tap(Point point, Size screen);
};

} // namespace ui
