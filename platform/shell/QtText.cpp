#include "platform/shell/QtText.h"

#include <QFontMetricsF>
#include <QString>

namespace shell {

QFont qtFont(const ui::Font& font) {
    QFont qt{font.name().empty() ? QString{systemFontFamily} : QString::fromStdString(font.name())};
    qt.setPixelSize(std::max(1, static_cast<int>(font.pointSize() + 0.5)));
    qt.setBold(font.isBold());
    return qt;
}

ui::Size QtTextMeasurer::sizeOfText(const std::string& text, const ui::Font& font) const {
    if (text.empty()) {
        return {};
    }
    const QFontMetricsF metrics{qtFont(font)};
    return ui::Size{metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
}

} // namespace shell
