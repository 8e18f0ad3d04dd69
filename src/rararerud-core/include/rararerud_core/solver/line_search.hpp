#pragma once

// The backtracking line search shared by both Newton back ends: trials at
// alpha = 1, 1/2, ... while alpha >= kMinStepLength, accepted when the trial
// cost is finite and C(v + alpha d) - C(v) <= kArmijo alpha g.d.
//
// The change of the cost is formed in double along the ray rather than as
// the difference of two float costs. While a hard row sticks, a Newton step
// can jump across its narrow quadratic band and change a cost of order 1 by
// less than half its ulp: the two float costs are then equal and the test
// cannot tell such a flat step (repeated up to the iteration cap) from a
// real last step whose decrease float cannot show either. Along the ray the
// kinetic part changes by alpha beta + 1/2 alpha^2 gamma (beta = d . M~ (v -
// v_f), gamma = d . M~ d); the rows' part is their cost at s + alpha J d
// less that at s, each summed in double from the float residuals s and
// rates J d. The float trial cost is formed only for a trial that passes.
//
// That change is the cost's at the exact point v + alpha d. A trial whose
// float iterate rounds back to v in every component is the same point as v:
// its change is exactly 0, no decrease, and every shorter trial rounds back
// too, so the search ends there. Accepting it would repeat the same
// iteration, bit for bit, up to the iteration cap.

#include "rararerud_core/solver/constraint_model.hpp"

#include <span>

namespace rararerud_core::solver {

inline constexpr float kArmijo = 1e-4f;
inline constexpr float kMinStepLength = 1e-6f;

/// a . b summed in double.
double wide_dot(std::span<const float> a, std::span<const float> b);

/// Whether v + alpha d, formed in float, differs from v in some component.
bool moves_iterate(std::span<const float> v, float alpha, std::span<const float> d);

/// C(v + alpha d) - C(v) along one Newton step, from the plan's residuals
/// and step rates, which must stay as they are while it is used.
class CostRay {
public:
    /// `kinetic_slope` beta and `kinetic_curvature` gamma as above.
    CostRay(double kinetic_slope, double kinetic_curvature, const UnilateralConstraintsView& unilateral,
            const ConstraintModel& model, const PrimalConstraintEvaluationPlan& plan);

    double change(float alpha) const;

    /// change(alpha) <= kArmijo alpha slope (false when the change is NaN).
    bool sufficient_decrease(float alpha, float slope) const {
        return change(alpha) <= double(kArmijo) * alpha * slope;
    }

private:
    double kinetic_slope_;
    double kinetic_curvature_;
    const UnilateralConstraintsView& unilateral_;
    const ConstraintModel& model_;
    const PrimalConstraintEvaluationPlan& plan_;
    double rows_at_start_;
};

/// Whether the Newton step whose largest entry is `step_norm` ends the
/// iterations. It is still taken: the step left out is the velocity error a
/// stiff row keeps, and a `Hard` contact without position correction carries
/// it into its depth every step, so a box resting on one sank for ever at up
/// to the tolerance in m/s.
inline bool newton_step_is_last(float step_norm, float tolerance) { return tolerance > step_norm; }

/// Judges the Newton steps settled though their full length stays above
/// the tolerance: twice running the line search cut a step so that it moved
/// no velocity by the tolerance, and the move did not shrink to under 3/4
/// of the one before. Where friction-loss rows slide at their bound and
/// held contacts pull back their slip, the steps keep leaving their
/// quadratic model within a fraction of their length, and a resting solve
/// would run to the iteration cap with its cost changing in its last
/// digits. Moves that shrink step by step still close in on a
/// row's band (a sticking row reached by halving), and one cut alone, at a
/// row's kink, is no sign of rest.
class CutStepStop {
public:
    /// The accepted step: `alpha` of a Newton step whose largest entry is `step_norm`.
    bool settles(float alpha, float step_norm, float tolerance) {
        const float move = alpha * step_norm;
        const bool closing_in = move < kClosingIn * last_move_;
        last_move_ = move;
        stalled_moves_ = alpha < 1.0f && tolerance > move && !closing_in ? stalled_moves_ + 1 : 0;
        return stalled_moves_ >= 2;
    }

private:
    static constexpr float kClosingIn = 0.75f;
    float last_move_ = 0.0f;
    int stalled_moves_ = 0;
};

}  // namespace rararerud_core::solver
