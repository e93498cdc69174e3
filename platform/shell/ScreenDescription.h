#pragma once

#include <string>

namespace ui {
class Window;
}

namespace shell {

// What is on screen, as plain text a test can read, one thing a line:
//
//   screen CLASS                          the screen on top
//   alert "TITLE" "MESSAGE" buttons "A" "B" ...   or "alert none"
//   navigation bar | settings panel       when shown
//   button frame X Y W H picture FILE     a button, with the picture it shows now
//   label frame X Y W H text "TEXT"
//   image frame X Y W H picture FILE
//   page frame X Y W H name NAME          a web page, named by the HTML file of its base
//                                         folder that it shows (help_en, ...), else none
//   view CLASS frame X Y W H              a view of the app's own class (a camera marker, ...)
//   map CLASS frame X Y W H pins N        a map and the number of pins it shows
//   pin at X Y coordinate LAT LON title "TITLE" subtitle "SUBTITLE"
//   callout frame X Y W H "TITLE" "SUBTITLE"   the selected pin's callout, as drawn
//
// Frames and points are in the window's coordinates, as shown now, with a decimal point
// whatever the locale; a frame that lies wholly outside the window is followed by "outside the
// window". A line inside a view of the app's own class or a map is indented under it. Hidden
// and transparent views are left out. With a callout up, the Qt application must exist.
std::string describeScreen(ui::Window& window);

// Whether a view of the class (as `describeScreen` names it) is shown with some of its frame
// inside the window.
bool showsViewOfClass(ui::Window& window, const std::string& className);

} // namespace shell
