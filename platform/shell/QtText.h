#pragma once

#include "platform/ui/Font.h"
#include "platform/ui/TextMeasurer.h"

#include <QFont>

namespace shell {

// The typeface that stands in for the phone's system font.
inline constexpr const char* systemFontFamily = "DejaVu Sans";

// The Qt font for a platform font: its size in points becomes pixels, one pixel a point.
QFont qtFont(const ui::Font& font);

// Measures text with Qt's real font metrics, so that labels fit what the painter draws.
class QtTextMeasurer final : public ui::TextMeasurer {
public:
    ui::Size sizeOfText(const std::string& text, const ui::Font& font) const override;
};

} // namespace shell
