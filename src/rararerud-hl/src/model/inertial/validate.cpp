#include "rararerud_hl/model/inertial.hpp"

#include "detail.hpp"

#include <cmath>

namespace rararerud_hl::model::inertial {

using detail::invalid;

void validate_resolved_inertia(const ResolvedInertia& inertia, bool allow_zero_mass) {
    const float mass = inertia.mass;
    if (!std::isfinite(mass)) invalid("mass must be finite");
    if (mass < 0.0f || (mass == 0.0f && !allow_zero_mass)) throw Error(Error::MassNotPositive{mass});
    if (!inertia.center_of_mass.allFinite()) invalid("center of mass must be finite");
    if (inertia.orientation) {
        const Eigen::Vector4f q = inertia.orientation->coeffs();
        if (!q.allFinite()) invalid("principal orientation must be finite");
        if (std::abs(q.norm() - 1.0f) >= 1e-6f) invalid("principal orientation must be a valid unit quaternion");
    }
    const Eigen::Vector3f& moments = inertia.principal_moments;
    if (!moments.allFinite()) invalid("principal moments must be finite");
    if ((moments.array() == 0.0f).all()) {
        if (mass == 0.0f) return;
        throw Error(Error::NonPositivePrincipalInertia{moments});
    }
    if ((moments.array() <= 0.0f).any()) throw Error(Error::NonPositivePrincipalInertia{moments});
    if (!detail::satisfies_triangle_rule(moments)) invalid("principal moments must satisfy triangle inequalities");
}

}  // namespace rararerud_hl::model::inertial
