#include "rararerud_core/solver/line_search.hpp"

#include "rararerud_core/solver/cone.hpp"

#include <array>

namespace rararerud_core::solver {

namespace {

// One contact's cone term at s + alpha J d.
double contact_cost_on_ray(float alpha, std::uint64_t normal, const ContactRows& contact,
                           const UnilateralConstraintsView& unilateral, const ConstraintModel& model,
                           const PrimalConstraintEvaluationPlan& plan) {
    const std::size_t m = std::size_t(contact.tangent_count) + 1;
    std::array<double, kMaxContactDim> r{};
    std::array<float, kMaxContactDim> D{};
    std::array<float, kMaxContactDim - 1> mu{};
    for (std::size_t k = 0; k < m; ++k) {
        const std::uint64_t row = k == 0 ? normal : contact.tangent_rows[k - 1];
        r[k] = plan.unilateral_residuals[row] + double(alpha) * plan.unilateral_step_rates[row];
        D[k] = model.unilateral_weights[row];
        // Grouping took only friction rows as tangent rows.
        if (k > 0) mu[k - 1] = unilateral.tangent_friction[row].friction;
    }
    return elliptic_cone_cost(std::span<const double>(r.data(), m), std::span<const float>(D.data(), m),
                              std::span<const float>(mu.data(), m - 1));
}

}  // namespace

double wide_dot(std::span<const float> a, std::span<const float> b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += double(a[i]) * b[i];
    return sum;
}

double constraint_cost_on_ray(float alpha, const UnilateralConstraintsView& unilateral, const ConstraintModel& model,
                              const PrimalConstraintEvaluationPlan& plan) {
    double cost = 0.0;
    for (std::size_t i = 0; i < plan.equality_residuals.size(); ++i) {
        const double s = plan.equality_residuals[i] + double(alpha) * plan.equality_step_rates[i];
        cost += 0.5 * model.equality_weights[i] * s * s;
    }
    for (std::uint64_t row : model.primary_rows) {
        const ContactRows& contact = model.contacts[row];
        if (contact.tangent_count > 0) {
            cost += contact_cost_on_ray(alpha, row, contact, unilateral, model, plan);
            continue;
        }
        const double s = plan.unilateral_residuals[row] + double(alpha) * plan.unilateral_step_rates[row];
        cost += box_row_term(s, double(model.unilateral_weights[row]), double(unilateral.lambda_lower_bound[row]),
                             double(unilateral.lambda_upper_bound[row]))
                    .cost;
    }
    return cost;
}

CostRay::CostRay(double kinetic_slope, double kinetic_curvature, const UnilateralConstraintsView& unilateral,
                 const ConstraintModel& model, const PrimalConstraintEvaluationPlan& plan)
    : kinetic_slope_(kinetic_slope),
      kinetic_curvature_(kinetic_curvature),
      unilateral_(unilateral),
      model_(model),
      plan_(plan),
      rows_at_start_(constraint_cost_on_ray(0.0f, unilateral, model, plan)) {}

double CostRay::change(float alpha) const {
    const double kinetic = alpha * kinetic_slope_ + 0.5 * double(alpha) * alpha * kinetic_curvature_;
    return kinetic + (constraint_cost_on_ray(alpha, unilateral_, model_, plan_) - rows_at_start_);
}

}  // namespace rararerud_core::solver
