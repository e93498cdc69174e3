#include "platform/ui/AlertLayout.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/TextMeasurer.h"

#include <sstream>

namespace ui {

std::vector<std::string> wrapText(const std::string& text, const Font& font, double width) {
    std::vector<std::string> lines;
    std::istringstream paragraphs{text};
    for (std::string paragraph; std::getline(paragraphs, paragraph);) {
        std::istringstream words{paragraph};
        std::string line;
        for (std::string word; words >> word;) {
            const std::string longer = line.empty() ? word : line + " " + word;
            if (!line.empty() && textMeasurer().sizeOfText(longer, font).width > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

AlertLayout AlertLayout::of(const AlertView& alert, Size screen) {
    constexpr double padding = 16.0;
    AlertLayout layout;
    double y = 20.0;
    auto place = [&](const std::string& text, const Font& font, std::vector<Line>& into) {
        const double lineHeight = 1.2 * font.pointSize();
        for (auto& line : wrapText(text, font, width - 2 * padding)) {
            into.push_back(
                Line{std::move(line), makeRect(padding, y, width - 2 * padding, lineHeight)});
            y += lineHeight;
        }
    };
    place(alert.title(), titleFont(), layout.titleLines);
    if (!alert.message().empty()) {
        y += 4;
        place(alert.message(), messageFont(), layout.messageLines);
    }
    y += 20;
    const auto count = alert.buttonTitles().size();
    if (count == 2) {
        layout.buttons = {makeRect(0, y, width / 2, buttonHeight),
                          makeRect(width / 2, y, width / 2, buttonHeight)};
        y += buttonHeight;
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            layout.buttons.push_back(makeRect(0, y, width, buttonHeight));
            y += buttonHeight;
        }
    }
    layout.box = makeRect((screen.width - width) / 2, (screen.height - y) / 2, width, y);
    // Everything above was placed in the box; move it onto the screen.
    auto shift = [&](Rect& rect) {
        rect.origin.x += layout.box.origin.x;
        rect.origin.y += layout.box.origin.y;
    };
    for (auto& line : layout.titleLines) {
        shift(line.frame);
    }
    for (auto& line : layout.messageLines) {
        shift(line.frame);
    }
    for (auto& button : layout.buttons) {
        shift(button);
    }
    return layout;
}

int AlertLayout::buttonAt(Point point) const {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i].contains(point)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace ui
