#pragma once

#include "tarquen_math/spatial/cross_matrix.hpp"
#include "tarquen_math/spatial/spatial_inertia.hpp"
#include "tarquen_math/spatial/spatial_vec.hpp"
#include "tarquen_math/spatial/symmetric.hpp"
#include "tarquen_math/spatial/transform.hpp"

#include <Eigen/Core>

namespace tarquen_math::spatial::spatial_inertia {

/// A general symmetric spatial inertia [R C; Cᵀ T] (angular first), 21
/// floats: what sums of rigid-body inertias expressed in one frame (composite
/// inertias) need.
struct ArticulatedBodyInertia {
    symmetric::SymmetricMatrix3 rotational{};
    symmetric::SymmetricMatrix3 translational{};
    /// Column-major, as Eigen stores it.
    Eigen::Matrix3f coupling = Eigen::Matrix3f::Zero();

    /// R = Ī, T = m·1, C = h×.
    static ArticulatedBodyInertia from_rigid_body(const RigidBodyInertia& inertia) {
        const float m = inertia.mass;
        return {inertia.rotational, symmetric::SymmetricMatrix3{{m, 0.0f, 0.0f, m, 0.0f, m}},
                cross_matrix(inertia.first_moment)};
    }

    /// I·v = (R·ω + C·v, Cᵀ·ω + T·v).
    spatial_vec::ForceVector operator*(const spatial_vec::MotionVector& v) const {
        return {rotational * v.angular + coupling * v.linear,
                coupling.transpose() * v.angular + translational * v.linear};
    }

    /// Xᵀ·I·X for X mapping motions from a frame P into this inertia's
    /// frame: the same inertia expressed in P.
    ArticulatedBodyInertia transform_to_source(const transform::PluckerTransform& x) const {
        const Eigen::Matrix3f& e = x.rotation;
        const Eigen::Matrix3f rx = cross_matrix(x.translation);
        const Eigen::Matrix3f r = e.transpose() * rotational.to_matrix() * e;
        const Eigen::Matrix3f c = e.transpose() * coupling * e;
        const Eigen::Matrix3f t = e.transpose() * translational.to_matrix() * e;
        const Eigen::Matrix3f rot = r - c * rx + rx * c.transpose() - rx * t * rx;
        return {symmetric::SymmetricMatrix3::from_matrix(rot), symmetric::SymmetricMatrix3::from_matrix(t),
                c + rx * t};
    }

    ArticulatedBodyInertia& operator+=(const ArticulatedBodyInertia& o) {
        rotational += o.rotational;
        translational += o.translational;
        coupling += o.coupling;
        return *this;
    }
};

}  // namespace tarquen_math::spatial::spatial_inertia
