#pragma once

#include "tarquen_math/spatial/spatial_vec.hpp"
#include "tarquen_math/spatial/symmetric.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cmath>
#include <limits>

namespace tarquen_math::spatial::spatial_inertia {

/// Spatial inertia of one rigid body in some frame, ten floats:
/// [Ī h×; (h×)ᵀ m·1] on (angular, linear) vectors.
struct RigidBodyInertia {
    /// Rotational inertia about the frame's origin (not about the centre of mass).
    symmetric::SymmetricMatrix3 rotational{};
    float mass = 0.0f;
    /// First mass moment h = m·c, c the centre of mass in the frame.
    Eigen::Vector3f first_moment = Eigen::Vector3f::Zero();

    static RigidBodyInertia zero() { return {}; }

    /// h / m; the origin for a massless body (|m| below f32 epsilon) rather
    /// than a division by zero.
    Eigen::Vector3f center_of_mass() const {
        if (std::abs(mass) < std::numeric_limits<float>::epsilon()) return Eigen::Vector3f::Zero();
        return first_moment / mass;
    }

    /// I·v: the momentum of a body moving with v, or the force that gives it
    /// the acceleration v: (Ī·ω + h×v, m·v − h×ω).
    spatial_vec::ForceVector operator*(const spatial_vec::MotionVector& v) const {
        return {rotational * v.angular + first_moment.cross(v.linear),
                mass * v.linear - first_moment.cross(v.angular)};
    }

    friend bool operator==(const RigidBodyInertia& a, const RigidBodyInertia& b) {
        return a.rotational == b.rotational && a.mass == b.mass && a.first_moment == b.first_moment;
    }
};

}  // namespace tarquen_math::spatial::spatial_inertia
