/*
 * Checks a resolved inertia in a fixed order: mass, center of mass, orientation when present, then
 * principal moments. Malformed numbers go to `invalid`, while a refused mass or moment sign throws
 * its own error kind carrying the offending value.
 */
#include "rararerud_hl/model/inertial.hpp"

#include "detail.hpp"

#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <cmath>

namespace rararerud_hl::model::inertial {

using detail::invalid;

void validate_resolved_inertia(const ResolvedInertia& inertia, bool allow_zero_mass, Moments rule) {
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
    // `any` waives the sign and triangle rules, but not the finite test above.
    if (rule == Moments::any) return;
    // All-zero moments pass for a massless body even under `positive`; with a nonzero mass they
    // pass only under `non_negative`.
    if ((moments.array() == 0.0f).all()) {
        if (mass == 0.0f || rule == Moments::non_negative) return;
        throw Error(Error::NonPositivePrincipalInertia{moments});
    }
    const bool refused = rule == Moments::positive ? (moments.array() <= 0.0f).any() : (moments.array() < 0.0f).any();
    if (refused) throw Error(Error::NonPositivePrincipalInertia{moments});
    // Signs are settled by now, so a failure here concerns the proportions between the three
    // moments.
    if (!detail::satisfies_triangle_rule(moments)) {
        const float listed[] = {moments.x(), moments.y(), moments.z()};
        invalid(fmt::format("principal moments must satisfy triangle inequalities: [{}]",
                            vorrik_utils::format::list(listed, vorrik_utils::format::debug_f32)));
    }
}

}  // namespace rararerud_hl::model::inertial
