#include "platform/ui/Transform3D.h"

#include <cmath>

namespace ui {

namespace {

using Matrix = double[4][4];

void toMatrix(const Transform3D& t, Matrix m) {
    const double values[16] = {t.m11, t.m12, t.m13, t.m14, t.m21, t.m22, t.m23, t.m24,
                               t.m31, t.m32, t.m33, t.m34, t.m41, t.m42, t.m43, t.m44};
    for (int i = 0; i < 16; ++i) {
        m[i / 4][i % 4] = values[i];
    }
}

Transform3D fromMatrix(const Matrix m) {
    return Transform3D{m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3],
                       m[2][0], m[2][1], m[2][2], m[2][3], m[3][0], m[3][1], m[3][2], m[3][3]};
}

} // namespace

Transform3D concat(const Transform3D& a, const Transform3D& b) {
    Matrix ma, mb, product{};
    toMatrix(a, ma);
    toMatrix(b, mb);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            for (int k = 0; k < 4; ++k) {
                product[row][column] += ma[row][k] * mb[k][column];
            }
        }
    }
    return fromMatrix(product);
}

Transform3D scale(const Transform3D& t, double sx, double sy, double sz) {
    Transform3D s;
    s.m11 = sx;
    s.m22 = sy;
    s.m33 = sz;
    return concat(s, t);
}

Transform3D translate(const Transform3D& t, double tx, double ty, double tz) {
    Transform3D m;
    m.m41 = tx;
    m.m42 = ty;
    m.m43 = tz;
    return concat(m, t);
}

Transform3D rotate(const Transform3D& t, double angle, double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0) {
        return t;
    }
    x /= length;
    y /= length;
    z /= length;
    const double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    Transform3D r;
    r.m11 = c + x * x * k;
    r.m12 = x * y * k + z * s;
    r.m13 = x * z * k - y * s;
    r.m21 = x * y * k - z * s;
    r.m22 = c + y * y * k;
    r.m23 = y * z * k + x * s;
    r.m31 = x * z * k + y * s;
    r.m32 = y * z * k - x * s;
    r.m33 = c + z * z * k;
    return concat(r, t);
}

} // namespace ui
