#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

// What the two kinds of marker share: a clear 200 x 100 view that takes no touches, its icon
// at the top left in the picture's own size, and labels 200 x 40 centred under the icon's
// middle. The labels may reach outside the marker's rectangle and are drawn all the same.
namespace markerparts {

inline constexpr double markerWidth = 200;
inline constexpr double markerHeight = 100;
inline constexpr double labelHeight = 40;

// Sets up the marker's own view and adds the bundle picture as its icon; returns the icon's
// size (0 x 0 when the picture is missing).
ui::Size setUpMarker(ui::View& marker, const std::string& imageName);

// A translucent dark label with white centred text whose top edge is at y, centred under the
// middle of an icon of the given width.
std::shared_ptr<ui::Label> makeLabel(double iconWidth, double y, std::string text);

} // namespace markerparts
