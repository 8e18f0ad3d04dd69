#pragma once

// Three-vectors, unit quaternions and 3x3 rotation matrices over four lanes.

#include "lanes/f32x4.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <limits>

namespace lanes {

struct Vec3x4 {
    F32x4 x, y, z;

    static Vec3x4 splat(const Eigen::Vector3f& value) {
        return {F32x4::splat(value.x()), F32x4::splat(value.y()), F32x4::splat(value.z())};
    }
    Eigen::Vector3f lane(int i) const { return {x.lane(i), y.lane(i), z.lane(i)}; }
    void set_lane(int i, const Eigen::Vector3f& value) {
        x.set_lane(i, value.x());
        y.set_lane(i, value.y());
        z.set_lane(i, value.z());
    }

    friend Vec3x4 operator+(const Vec3x4& a, const Vec3x4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3x4 operator-(const Vec3x4& a, const Vec3x4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3x4 operator-(const Vec3x4& a) { return {-a.x, -a.y, -a.z}; }
    friend Vec3x4 operator*(const Vec3x4& a, F32x4 s) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vec3x4 operator*(F32x4 s, const Vec3x4& a) { return {s * a.x, s * a.y, s * a.z}; }
};

inline F32x4 dot(const Vec3x4& a, const Vec3x4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3x4 cross(const Vec3x4& a, const Vec3x4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline F32x4 length_squared(const Vec3x4& a) { return dot(a, a); }
inline F32x4 length(const Vec3x4& a) { return sqrt(dot(a, a)); }

inline Vec3x4 select(Mask4 mask, const Vec3x4& if_true, const Vec3x4& if_false) {
    return {select(mask, if_true.x, if_false.x), select(mask, if_true.y, if_false.y),
            select(mask, if_true.z, if_false.z)};
}

/// `v` scaled by 1 / sqrt(|v|²) where that factor is finite and |v|² > 0, else `fallback`.
inline Vec3x4 normalize_or(const Vec3x4& v, const Vec3x4& fallback) {
    const F32x4 squared = length_squared(v);
    const F32x4 k = F32x4::splat(1.0f) / sqrt(squared);
    const Mask4 usable = (abs(k) < F32x4::splat(std::numeric_limits<float>::infinity())) & (squared > F32x4());
    return select(usable, v * k, fallback);
}

/// A 3x3 matrix by its columns; for a rotation the columns are the local axes in world axes.
struct Mat3x4 {
    Vec3x4 c0, c1, c2;

    /// The matrix times `v`.
    Vec3x4 operator*(const Vec3x4& v) const { return c0 * v.x + c1 * v.y + c2 * v.z; }
    /// The transpose times `v`: world axes into local axes for a rotation.
    Vec3x4 transpose_mul(const Vec3x4& v) const { return {dot(c0, v), dot(c1, v), dot(c2, v)}; }
};

/// Unit quaternions (x, y, z, w), used without renormalising.
struct Quat3x4 {
    F32x4 x, y, z, w;

    static Quat3x4 identity() { return {F32x4(), F32x4(), F32x4(), F32x4::splat(1.0f)}; }
    static Quat3x4 splat(const Eigen::Quaternionf& q) {
        return {F32x4::splat(q.x()), F32x4::splat(q.y()), F32x4::splat(q.z()), F32x4::splat(q.w())};
    }
    Eigen::Quaternionf lane(int i) const { return {w.lane(i), x.lane(i), y.lane(i), z.lane(i)}; }
    void set_lane(int i, const Eigen::Quaternionf& q) {
        x.set_lane(i, q.x());
        y.set_lane(i, q.y());
        z.set_lane(i, q.z());
        w.set_lane(i, q.w());
    }

    /// Columns X = (1 − 2(y² + z²), 2(xy + wz), 2(xz − wy)), Y = (2(xy − wz),
    /// 1 − 2(x² + z²), 2(yz + wx)), Z = (2(xz + wy), 2(yz − wx), 1 − 2(x² + y²)).
    Mat3x4 to_matrix() const {
        const F32x4 one = F32x4::splat(1.0f);
        const F32x4 two = F32x4::splat(2.0f);
        const F32x4 xx = x * x, yy = y * y, zz = z * z;
        const F32x4 xy = x * y, xz = x * z, yz = y * z;
        const F32x4 wx = w * x, wy = w * y, wz = w * z;
        return {
            {one - two * (yy + zz), two * (xy + wz), two * (xz - wy)},
            {two * (xy - wz), one - two * (xx + zz), two * (yz + wx)},
            {two * (xz + wy), two * (yz - wx), one - two * (xx + yy)},
        };
    }
    Quat3x4 conjugate() const { return {-x, -y, -z, w}; }

    /// `v` rotated: t = 2(u × v), v + w·t + u × t with u the vector part.
    Vec3x4 rotate(const Vec3x4& v) const {
        const Vec3x4 u{x, y, z};
        const Vec3x4 t = cross(u, v) * F32x4::splat(2.0f);
        return v + t * w + cross(u, t);
    }

    /// The Hamilton product: `a` after `b`.
    friend Quat3x4 operator*(const Quat3x4& a, const Quat3x4& b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }

    /// The local +Y axis in world axes (the matrix's second column).
    Vec3x4 axis_y() const {
        const F32x4 one = F32x4::splat(1.0f);
        const F32x4 two = F32x4::splat(2.0f);
        return {two * (x * y - w * z), one - two * (x * x + z * z), two * (y * z + w * x)};
    }
};

}  // namespace lanes
