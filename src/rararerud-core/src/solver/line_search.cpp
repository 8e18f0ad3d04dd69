/*
 * Small numeric helpers for a line search: a dot product summed in double, a test for steps lost
 * to rounding, and the cost change along a ray.
 */
#include "rararerud_core/solver/line_search.hpp"

namespace rararerud_core::solver {

// The length of a sets the count, so b must be at least as long.
double wide_dot(std::span<const float> a, std::span<const float> b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += double(a[i]) * b[i];
    return sum;
}

bool moves_iterate(std::span<const float> v, float alpha, std::span<const float> d) {
    for (std::size_t j = 0; j < v.size(); ++j) {
        // A small step can round away: in float, 1 + 1e-9 is still 1.
        if (v[j] + alpha * d[j] != v[j]) return true;
    }
    return false;
}

CostRay::CostRay(double kinetic_slope, double kinetic_curvature, const UnilateralConstraintsView& unilateral,
                 const ConstraintModel& model, const PrimalConstraintEvaluationPlan& plan)
    : kinetic_slope_(kinetic_slope),
      kinetic_curvature_(kinetic_curvature),
      unilateral_(unilateral),
      model_(model),
      plan_(plan),
      rows_at_start_(constraint_cost_on_ray(0.0f, unilateral, model, plan)) {}

// Measured against the rows' cost at alpha 0, which the constructor evaluates once.
double CostRay::change(float alpha) const {
    const double kinetic = alpha * kinetic_slope_ + 0.5 * double(alpha) * alpha * kinetic_curvature_;
    return kinetic + (constraint_cost_on_ray(alpha, unilateral_, model_, plan_) - rows_at_start_);
}

}  // namespace rararerud_core::solver
