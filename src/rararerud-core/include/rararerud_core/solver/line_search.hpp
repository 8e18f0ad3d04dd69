#pragma once

// The backtracking line search shared by both Newton back ends: trials at
// alpha = 1, 1/2, ... while alpha >= kMinStepLength, accepted when the trial
// cost is finite and C(v + alpha d) - C(v) <= kArmijo alpha g.d.
//
// The change of the cost is formed along the ray rather than as the
// difference of two float costs. While a hard row sticks, a Newton step can
// jump across its narrow quadratic band and change a cost of order 1 by less
// than half its ulp: the two float costs are then equal and the test cannot
// tell such a flat step (repeated up to the iteration cap) from a real last
// step whose decrease float cannot show either. Along the ray the kinetic
// part changes by alpha beta + 1/2 alpha^2 gamma (beta = d . M~ (v - v_f),
// gamma = d . M~ d) and each row's term by term(s + alpha J d) - term(s);
// both are formed in double.

#include "rararerud_core/solver/constraint_model.hpp"

#include <cmath>
#include <span>

namespace rararerud_core::solver {

inline constexpr float kArmijo = 1e-4f;
inline constexpr float kMinStepLength = 1e-6f;

/// a . b summed in double.
double wide_dot(std::span<const float> a, std::span<const float> b);

/// The kinetic part of the cost along the step d: K(alpha) - K.
struct KineticRay {
    double slope = 0.0;      // beta = d . M~ (v - v_f)
    double curvature = 0.0;  // gamma = d . M~ d
    double change(float alpha) const { return alpha * slope + 0.5 * double(alpha) * alpha * curvature; }
};

/// Sum over all rows of term(s + alpha J d) - term(s), from the plan's
/// residuals s and step rates J d, each term in double.
double constraint_cost_change(float alpha, const UnilateralConstraintsView& unilateral, const ConstraintModel& model,
                              const PrimalConstraintEvaluationPlan& plan);

/// A finite trial cost whose change from the iterate is at most
/// kArmijo alpha slope.
inline bool sufficient_decrease(float trial, double change, float alpha, float slope) {
    return std::isfinite(trial) && change <= double(kArmijo) * alpha * slope;
}

}  // namespace rararerud_core::solver
