#pragma once

#include <string>

namespace ui {

// A typeface at a size in points; an empty name is the system font.
class Font {
public:
    static constexpr double defaultLabelSize = 17.0;

    static Font systemFontOfSize(double size) { return Font{{}, size, false}; }
    static Font boldSystemFontOfSize(double size) { return Font{{}, size, true}; }

    const std::string& name() const { return m_name; }
    double pointSize() const { return m_size; }
    bool isBold() const { return m_bold; }
    Font fontWithSize(double size) const { return Font{m_name, size, m_bold}; }

    friend bool operator==(const Font&, const Font&) = default;

private:
    Font(std::string name, double size, bool bold)
        : m_name{std::move(name)}, m_size{size}, m_bold{bold} {}

    std::string m_name;
    double m_size;
    bool m_bold;
};

} // namespace ui
