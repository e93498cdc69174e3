#pragma once

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

#include <memory>
#include <string>

namespace ui {

// Measures one line of text as it will be drawn. The shell installs one over its real font
// metrics. Without it a fixed metric serves, the same on every machine: each character (UTF-8
// code point) is 0.6 x the point size wide and a line is 1.2 x the point size high; empty text
// measures 0 x 0.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual Size sizeOfText(const std::string& text, const Font& font) const = 0;
};

const TextMeasurer& textMeasurer();
// Null puts the fixed metric back.
void setTextMeasurer(std::shared_ptr<const TextMeasurer> measurer);

} // namespace ui
