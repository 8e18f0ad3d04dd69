#include "rararerud_core/solver/line_search.hpp"

#include "rararerud_core/solver/cone.hpp"

#include <array>

namespace rararerud_core::solver {

namespace {

// One contact's cone term at s + alpha J d less the term at s.
double contact_cost_change(float alpha, std::uint64_t normal, const ContactRows& contact,
                           const UnilateralConstraintsView& unilateral, const ConstraintModel& model,
                           const PrimalConstraintEvaluationPlan& plan) {
    ContactInputs at;
    const std::size_t m = fill_contact_affine_inputs(normal, contact, contact.tangent_count, unilateral.tangent_friction,
                                                     0.0f, model.unilateral_weights, plan, at);
    std::array<double, kMaxContactDim> r0{}, r1{}, D{};
    std::array<double, kMaxContactDim - 1> mu{};
    for (std::size_t k = 0; k < m; ++k) {
        const std::uint64_t row = k == 0 ? normal : contact.tangent_rows[k - 1];
        r0[k] = at.r[k];
        r1[k] = r0[k] + double(alpha) * plan.unilateral_step_rates[row];
        D[k] = at.D[k];
        if (k > 0) mu[k - 1] = at.mu[k - 1];
    }
    const std::span<const double> weights(D.data(), m), friction(mu.data(), m - 1);
    return elliptic_cone_cost(std::span<const double>(r1.data(), m), weights, friction) -
           elliptic_cone_cost(std::span<const double>(r0.data(), m), weights, friction);
}

}  // namespace

double wide_dot(std::span<const float> a, std::span<const float> b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += double(a[i]) * b[i];
    return sum;
}

double constraint_cost_change(float alpha, const UnilateralConstraintsView& unilateral, const ConstraintModel& model,
                              const PrimalConstraintEvaluationPlan& plan) {
    double change = 0.0;
    for (std::size_t i = 0; i < plan.equality_residuals.size(); ++i) {
        // 1/2 D ((s + a q)^2 - s^2) without the cancellation.
        const double step = double(alpha) * plan.equality_step_rates[i];
        change += model.equality_weights[i] * step * (plan.equality_residuals[i] + 0.5 * step);
    }
    for (std::uint64_t row : model.primary_rows) {
        const ContactRows& contact = model.contacts[row];
        if (contact.tangent_count > 0) {
            change += contact_cost_change(alpha, row, contact, unilateral, model, plan);
            continue;
        }
        const double s = plan.unilateral_residuals[row];
        const double weight = model.unilateral_weights[row];
        const double lo = unilateral.lambda_lower_bound[row], hi = unilateral.lambda_upper_bound[row];
        change += box_row_term(s + double(alpha) * plan.unilateral_step_rates[row], weight, lo, hi).cost -
                  box_row_term(s, weight, lo, hi).cost;
    }
    return change;
}

}  // namespace rararerud_core::solver
