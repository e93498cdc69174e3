#pragma once

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

#include <string>

namespace ui {

enum class TextAlignment { left = 0, center = 1, right = 2 };

// One line of text, vertically centred in the label's bounds. Labels take no touches unless
// told to.
class Label : public View {
public:
    static std::shared_ptr<Label> create(const Rect& frame = {}) {
        return std::shared_ptr<Label>{new Label{frame}};
    }

    const std::string& text() const { return m_text; }
    void setText(std::string text) { m_text = std::move(text); }
    // The system font at 17 points until set.
    const Font& font() const { return m_font; }
    void setFont(const Font& font) { m_font = font; }
    // Black until set.
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& color) { m_textColor = color; }
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment) { m_alignment = alignment; }

    // Resizes the label to its text as the text measurer sees it, keeping its origin.
    void sizeToFit();

protected:
    explicit Label(const Rect& frame) : View{frame} { setUserInteractionEnabled(false); }

private:
    std::string m_text;
    Font m_font{Font::systemFontOfSize(Font::defaultLabelSize)};
    Color m_textColor{Color::black()};
    TextAlignment m_alignment{TextAlignment::left};
};

} // namespace ui
