#pragma once

namespace ui {

// Red, green, blue and alpha, each from 0 to 1.
struct Color {
    double red{0};
    double green{0};
    double blue{0};
    double alpha{0};

    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color rgba(double r, double g, double b, double a = 1) { return {r, g, b, a}; }

    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace ui
