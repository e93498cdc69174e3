#pragma once

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

#include <string>
#include <vector>

namespace ui {

class AlertView;

// Where an alert's parts lie on a screen of the given size, the same for the painter and for
// taps: a box in the middle with the title and the message wrapped to its width, and the
// buttons below, side by side when there are two, else one under another (index 0 first).
struct AlertLayout {
    struct Line {
        std::string text;
        Rect frame;
    };

    static constexpr double width = 270.0;
    static constexpr double buttonHeight = 44.0;
    static Font titleFont() { return Font::boldSystemFontOfSize(17); }
    static Font messageFont() { return Font::systemFontOfSize(13); }
    static Font buttonFont() { return Font::systemFontOfSize(17); }

    Rect box;
    std::vector<Line> titleLines;
    std::vector<Line> messageLines;
    std::vector<Rect> buttons;

    static AlertLayout of(const AlertView& alert, Size screen);
    // The index of the button at the point, or -1.
    int buttonAt(Point point) const;
};

// Breaks the text at blanks into lines no wider than the width (a word wider than that stands
// on a line of its own), measured by the text measurer.
std::vector<std::string> wrapText(const std::string& text, const Font& font, double width);

} // namespace ui
