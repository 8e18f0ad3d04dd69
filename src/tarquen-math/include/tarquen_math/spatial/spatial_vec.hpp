#pragma once

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace tarquen_math::spatial::spatial_vec {

/// Marks a spatial motion vector (ω, v): angular velocity and the velocity of
/// the body-fixed point at the frame's origin.
struct Motion {};
/// Marks a spatial force vector (n, f): moment about the frame's origin and
/// force.
struct Force {};

/// Six floats in Plücker coordinates, angular part first. The kind parameter
/// keeps motions and forces apart; both are laid out the same.
template <class Kind>
struct SpatialVector {
    Eigen::Vector3f angular = Eigen::Vector3f::Zero();
    Eigen::Vector3f linear = Eigen::Vector3f::Zero();

    static SpatialVector zero() { return {}; }

    /// Component k of (angular, linear), k in 0..6.
    float operator[](int k) const { return k < 3 ? angular[k] : linear[k - 3]; }
    float& operator[](int k) { return k < 3 ? angular[k] : linear[k - 3]; }

    SpatialVector& operator+=(const SpatialVector& o) {
        angular += o.angular;
        linear += o.linear;
        return *this;
    }
    SpatialVector& operator-=(const SpatialVector& o) {
        angular -= o.angular;
        linear -= o.linear;
        return *this;
    }
    friend SpatialVector operator+(SpatialVector a, const SpatialVector& b) { return a += b; }
    friend SpatialVector operator-(SpatialVector a, const SpatialVector& b) { return a -= b; }
    friend SpatialVector operator-(const SpatialVector& a) { return {-a.angular, -a.linear}; }
    friend SpatialVector operator*(const SpatialVector& a, float s) { return {a.angular * s, a.linear * s}; }
    friend SpatialVector operator*(float s, const SpatialVector& a) { return a * s; }

    friend bool operator==(const SpatialVector& a, const SpatialVector& b) {
        return a.angular == b.angular && a.linear == b.linear;
    }
};

using MotionVector = SpatialVector<Motion>;
using ForceVector = SpatialVector<Force>;

/// The power pairing m·f of a motion and a force.
inline float dot(const MotionVector& m, const ForceVector& f) {
    return m.angular.dot(f.angular) + m.linear.dot(f.linear);
}

/// Motion cross product m ×ₘ u = (ω×ω_u, ω×v_u + v×ω_u).
inline MotionVector cross_motion(const MotionVector& m, const MotionVector& u) {
    return {m.angular.cross(u.angular), m.angular.cross(u.linear) + m.linear.cross(u.angular)};
}

/// Force cross product m ×_f f = (ω×n + v×f, ω×f).
inline ForceVector cross_force(const MotionVector& m, const ForceVector& f) {
    return {m.angular.cross(f.angular) + m.linear.cross(f.linear), m.angular.cross(f.linear)};
}

}  // namespace tarquen_math::spatial::spatial_vec
