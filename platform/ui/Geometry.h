#pragma once

namespace ui {

// Points in a view's coordinates: x to the right, y downwards.
struct Point {
    double x{0.0};
    double y{0.0};
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width{0.0};
    double height{0.0};
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    bool contains(Point p) const {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

inline Rect makeRect(double x, double y, double width, double height) {
    return Rect{Point{x, y}, Size{width, height}};
}

// How far something lies over a rectangle from each of its edges.
struct EdgeInsets {
    double top{0.0};
    double left{0.0};
    double bottom{0.0};
    double right{0.0};
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// The part of the rectangle that the insets leave; no narrower or lower than nothing.
inline Rect insetRect(const Rect& rect, const EdgeInsets& insets) {
    const double width = rect.width() - insets.left - insets.right;
    const double height = rect.height() - insets.top - insets.bottom;
    return makeRect(rect.minX() + insets.left, rect.minY() + insets.top, width > 0 ? width : 0,
                    height > 0 ? height : 0);
}

} // namespace ui
