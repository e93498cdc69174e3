#pragma once

namespace ui {

// A 4 x 4 layer transform in row-vector form: m14..m44 is the fourth column, and m34 is the
// perspective entry that makes distant parts of a layer smaller.
struct Transform3D {
    double m11{1}, m12{0}, m13{0}, m14{0};
    double m21{0}, m22{1}, m23{0}, m24{0};
    double m31{0}, m32{0}, m33{1}, m34{0};
    double m41{0}, m42{0}, m43{0}, m44{1};

    static constexpr Transform3D identity() { return {}; }
    bool isIdentity() const { return *this == Transform3D{}; }

    friend bool operator==(const Transform3D&, const Transform3D&) = default;
};

// The product a x b: a applied first, then b.
Transform3D concat(const Transform3D& a, const Transform3D& b);
// t followed by a scale along each axis, applied first.
Transform3D scale(const Transform3D& t, double sx, double sy, double sz);
Transform3D translate(const Transform3D& t, double tx, double ty, double tz);
// Rotation by the angle in radians around the axis (x, y, z), applied first.
Transform3D rotate(const Transform3D& t, double angle, double x, double y, double z);

} // namespace ui
