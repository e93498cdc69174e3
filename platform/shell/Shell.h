#pragma once

#include <string>
#include <vector>

namespace shell {

// Makes the desktop window the application's host (ui::setApplicationHost) and takes its
// flags, with the simulated device's, out of the arguments:
//
//   --snapshot DIR     writes the window as a PNG picture into DIR after each scripted step
//   --script FILE      runs the event script (see Script.h) once the app has launched
//   --offscreen        draws into no screen at all (also when there is no display)
//   and the device flags (--device, --lat, --lon, --heading, ... see flagsHelp)
//
// With no display and no script, the app walks its main road by itself, writing a snapshot
// of every screen, prints where they are, and ends. Returns false with a message for a bad
// flag or an unreadable or malformed script.
bool installHost(std::vector<std::string>& arguments, std::string& error);

// The flags, for a usage message.
std::string flagsHelp();

} // namespace shell
