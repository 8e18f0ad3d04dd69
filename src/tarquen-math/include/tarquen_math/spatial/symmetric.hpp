#pragma once

#include <Eigen/Core>

#include <array>

namespace tarquen_math::spatial::symmetric {

/// A symmetric 3x3 matrix kept as its six unique entries in the order
/// xx, xy, xz, yy, yz, zz, the layout stored in components and exchanged.
struct SymmetricMatrix3 {
    std::array<float, 6> values{};

    static SymmetricMatrix3 zero() { return {}; }

    /// Keeps the upper triangle of `m`; callers pass matrices that are
    /// symmetric by construction.
    static SymmetricMatrix3 from_matrix(const Eigen::Matrix3f& m) {
        return {{m(0, 0), m(0, 1), m(0, 2), m(1, 1), m(1, 2), m(2, 2)}};
    }

    Eigen::Matrix3f to_matrix() const {
        const auto& v = values;
        Eigen::Matrix3f m;
        m << v[0], v[1], v[2],
             v[1], v[3], v[4],
             v[2], v[4], v[5];
        return m;
    }

    float xx() const { return values[0]; }
    float xy() const { return values[1]; }
    float xz() const { return values[2]; }
    float yy() const { return values[3]; }
    float yz() const { return values[4]; }
    float zz() const { return values[5]; }

    Eigen::Vector3f operator*(const Eigen::Vector3f& x) const {
        const auto& v = values;
        return {v[0] * x.x() + v[1] * x.y() + v[2] * x.z(),
                v[1] * x.x() + v[3] * x.y() + v[4] * x.z(),
                v[2] * x.x() + v[4] * x.y() + v[5] * x.z()};
    }

    SymmetricMatrix3& operator+=(const SymmetricMatrix3& o) {
        for (int i = 0; i < 6; ++i) values[i] += o.values[i];
        return *this;
    }
    friend SymmetricMatrix3 operator+(SymmetricMatrix3 a, const SymmetricMatrix3& b) { return a += b; }

    friend bool operator==(const SymmetricMatrix3&, const SymmetricMatrix3&) = default;
};

}  // namespace tarquen_math::spatial::symmetric
