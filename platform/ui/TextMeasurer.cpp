#include "platform/ui/TextMeasurer.h"

namespace ui {

namespace {

class FixedMetric final : public TextMeasurer {
public:
    Size sizeOfText(const std::string& text, const Font& font) const override {
        if (text.empty()) {
            return {};
        }
        std::size_t characters = 0;
        for (const unsigned char byte : text) {
            characters += (byte & 0xC0) != 0x80; // continuation bytes belong to the one before
        }
        return Size{0.6 * font.pointSize() * static_cast<double>(characters),
                    1.2 * font.pointSize()};
    }
};

std::shared_ptr<const TextMeasurer>& current() {
    static std::shared_ptr<const TextMeasurer> measurer = std::make_shared<FixedMetric>();
    return measurer;
}

} // namespace

const TextMeasurer& textMeasurer() {
    return *current();
}

void setTextMeasurer(std::shared_ptr<const TextMeasurer> measurer) {
    current() = measurer ? std::move(measurer) : std::make_shared<FixedMetric>();
}

} // namespace ui
