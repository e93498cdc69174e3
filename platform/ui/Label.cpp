#include "platform/ui/Label.h"

#include "platform/ui/TextMeasurer.h"

namespace ui {

void Label::sizeToFit() {
    setFrame(Rect{frame().origin, textMeasurer().sizeOfText(m_text, m_font)});
}

} // namespace ui
