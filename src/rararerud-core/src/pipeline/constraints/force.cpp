/*
 * Turns a constraint force model, its current error and velocity, and the time step into the
 * parameters of one solver row. Each variant starts from a plain bounded row and overwrites only
 * the terms it needs: a bias, a bounce, or a softening that scales or adds to the inverse
 * effective mass. Divisors that would leave no answer panic instead of passing infinities or NaN
 * on to the solver.
 */
#include "rararerud_core/pipeline/constraints/force.hpp"

#include "vorrik_utils/check.hpp"
#include "vorrik_utils/error.hpp"
#include "vorrik_utils/format.hpp"

#include <cmath>
#include <type_traits>
#include <variant>

namespace rararerud_core::pipeline::constraints::force {

namespace {

using tarquen_scene_descriptor::force::StiffnessDamping;

/// max(d, 0.5·h·k − 2/h) with the clamp on; a NaN maximum keeps d.
float clamped_damping(const StiffnessDamping& spring, bool damping_clamp, float h) {
    if (!damping_clamp) return spring.d;
    // With k = 100000 and h = 0.01 the floor is 500 - 200 = 300, so d = 10 is raised to 300 and d
    // = 400 stays. fmax ignores a single NaN, so a NaN floor also leaves d as it is.
    const float clamped = std::fmax(spring.d, 0.5f * h * spring.k - 2.0f / h);
    return std::isnan(clamped) ? spring.d : clamped;
}

// The formulas below divide by the damping, by dmax and by the impedance
// term; only where such a divisor is zero (or NaN) is there no answer to give.
void require_nonzero_damping(float d) {
    if (d == 0.0f || std::isnan(d)) {
        vorrik_utils::panic("constraint spring damping must be non-zero, got {}", vorrik_utils::format::debug_f32(d));
    }
}

void require_nonzero_dmax(float dmax) {
    if (dmax == 0.0f || std::isnan(dmax)) {
        vorrik_utils::panic("impedance dmax must be non-zero, got {}", vorrik_utils::format::debug_f32(dmax));
    }
}

void require_positive_impedance(float i) {
    // Written as a negated comparison so that NaN is refused too.
    if (!(i > 0.0f)) vorrik_utils::panic("impedance must be positive, got {}", vorrik_utils::format::debug_f32(i));
}

/// A plain row (scale 1, nothing added, no bias, no restitution) bounded by `range`.
UnilateralForceParams with_range(ImpulseRange range) {
    UnilateralForceParams params;
    params.tangent_friction.reset();
    params.bounciness = 0.0f;
    params.inv_eff_mass_scale = 1.0f;
    params.inv_eff_mass_add = 0.0f;
    params.velocity_bias = 0.0f;
    params.lambda_lower_bound = range.lower;
    params.lambda_upper_bound = range.upper;
    return params;
}

// The softening multiplies the inverse effective mass, so it follows the mass of the row. With d =
// 50, h = 0.01, k = 1000 and x = 0.01 the scale is 1 + 1 / 0.5 = 3 and the bias is 0.2.
UnilateralForceParams acceleration_spring(float k, float d, ImpulseRange range, float x, float h) {
    require_nonzero_damping(d);
    UnilateralForceParams params = with_range(range);
    params.inv_eff_mass_scale = 1.0f + 1.0f / (d * h);
    params.velocity_bias = x * k / d;
    return params;
}

}  // namespace

// False when the two ends nearly agree or the width is tiny. The width test also protects the
// division by width in impedance_value.
bool impedance_varies(const Impedance& curve) {
    return std::fabs(curve.dmax - curve.d0) >= 0.001f && curve.width >= 0.001f;
}

float impedance_value(const Impedance& curve, float error) {
    // A flat curve gives the mean of its ends, whatever the error: d0 = 0.9 and dmax = 0.95 with
    // zero width give 0.925.
    if (!impedance_varies(curve)) return (curve.d0 + curve.dmax) / 2.0f;
    const float r = std::fabs(error) / curve.width;
    if (r >= 1.0f) return curve.dmax;
    if (r <= 0.0f) return curve.d0;
    vorrik_utils::check::that(curve.power >= 1.0f, "self.power >= 1.0");
    float y;
    if (std::fabs(curve.power - 1.0f) < 1e-6f) {
        y = r;
    } else if (r < curve.middle) {
        // Both pieces give y = middle at r = middle, so the curve has no jump. With power 2 and
        // middle 0.5, r = 0.25 gives 0.0625 / 0.5 = 0.125, and r = 0.75 gives 0.875 from the other
        // branch.
        y = std::pow(r, curve.power) / std::pow(curve.middle, curve.power - 1.0f);
    } else {
        y = 1.0f - std::pow(1.0f - r, curve.power) / std::pow(1.0f - curve.middle, curve.power - 1.0f);
    }
    return curve.d0 + (curve.dmax - curve.d0) * y;
}

UnilateralForceParams ranged_force(const ConstraintForceModel& model, ImpulseRange range, bool damping_clamp,
                                   float error, float velocity, float dt) {
    const float h = dt;
    const float x = error;
    return std::visit(
        [&](const auto& variant) -> UnilateralForceParams {
            using V = std::decay_t<decltype(variant)>;
            if constexpr (std::is_same_v<V, ConstraintForceModel::Hard>) {
                UnilateralForceParams params = with_range(range);
                params.bounciness = variant.bounciness;
                // Asks for the share erp of the error to be covered in one step: x = 0.02, erp =
                // 0.2 and h = 0.01 give 0.4. dt must be non-zero here.
                params.velocity_bias = x * variant.erp / h;
                return params;
            } else if constexpr (std::is_same_v<V, ConstraintForceModel::ForceSpring>) {
                const StiffnessDamping& spring = variant.value;
                require_nonzero_damping(spring.d);
                UnilateralForceParams params = with_range(range);
                // An added term does not depend on the mass, unlike the scale of the acceleration
                // spring: d = 50 and h = 0.01 add 2. This variant uses d as given, so
                // damping_clamp has no effect on it.
                params.inv_eff_mass_add = 1.0f / (spring.d * h);
                params.velocity_bias = x * spring.k / spring.d;
                return params;
            } else if constexpr (std::is_same_v<V, ConstraintForceModel::AccelerationSpring>) {
                const StiffnessDamping& spring = variant.value;
                return acceleration_spring(spring.k, clamped_damping(spring, damping_clamp, h), range, x, h);
            } else {
                const StiffnessDamping& spring = variant.value.spring;
                const Impedance& curve = variant.value.impedance;
                const float d = clamped_damping(spring, damping_clamp, h);
                // A flat curve starting near zero means a plain acceleration spring. This has to
                // come before the checks below, which would panic on a zero dmax or a zero
                // impedance.
                if (!impedance_varies(curve) && std::fabs(curve.d0) < 0.001f) {
                    return acceleration_spring(spring.k, d, range, x, h);
                }
                require_nonzero_dmax(curve.dmax);
                const float i = impedance_value(curve, x);
                require_positive_impedance(i);
                const float ratio = i / curve.dmax;
                // i is positive here, so the sum reaches zero only if the damping product is
                // negative, which the next check catches.
                const float denominator = i + d * ratio * h;
                if (denominator == 0.0f) {
                    vorrik_utils::panic("impedance spring damping {} cancels the impedance {}",
                                        vorrik_utils::format::debug_f32(d), vorrik_utils::format::debug_f32(i));
                }
                UnilateralForceParams params = with_range(range);
                // With i = dmax = 0.9, d = 10 and h = 0.01 the ratio is 1, the denominator is 1
                // and the scale is 1.1. An impedance of 1 leaves the scale at 1, a rigid row.
                params.inv_eff_mass_scale = 1.0f + (1.0f - i) / denominator;
                // Only this variant reads the velocity. Continuing the example with x = 0.01, k =
                // 100 and velocity 0.1, the bias is 0.01 - 0.09 = -0.08.
                params.velocity_bias = (x * ratio * ratio * spring.k * h - velocity * i) / denominator;
                return params;
            }
        },
        model.value);
}

}  // namespace rararerud_core::pipeline::constraints::force
