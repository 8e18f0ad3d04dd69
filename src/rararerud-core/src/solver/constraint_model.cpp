/*
 * Turns constraint rows into weights, biases and contact groups, and evaluates the constraint cost
 * from them. Building the model comes first: it derives each weight from the row's effective mass
 * and attaches tangent rows to their normals. The cost can then be taken directly at a velocity,
 * or along a search ray from residuals and step rates cached in a plan. Parting shifts the biases
 * of sliding contacts between solves, so residuals cached before such a shift no longer match the
 * model.
 */
#include "rararerud_core/solver/constraint_model.hpp"

#include "rararerud_core/solver/cone.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace rararerud_core::solver {
namespace as = algebra_sparse;
namespace check = vorrik_utils::check;

namespace {

// Validates the columns once, which is what lets row_dot index its vector unchecked afterwards.
void check_columns(const as::CsVecView& row, std::size_t n) {
    for (std::size_t c : row.indices) check::matrix_index(c < n);
}

// Row dot without bounds checks: columns were checked when the model was built.
float row_dot(const as::CsVecView& row, std::span<const float> x) {
    float sum = 0.0f;
    for (std::size_t p = 0; p < row.indices.size(); ++p) sum += row.values[p] * x[row.indices[p]];
    return sum;
}

// Contacts are indexed by row, so the list must already have one slot per row, and primary_rows
// must be empty because rows are appended. With row 0 a normal, rows 1 and 2 its tangents and row
// 3 plain, primary_rows becomes 0, 3 and contacts[0] holds 1, 2.
void group_contacts(ConstraintModel& model, std::span<const UnilateralRowKind> kinds) {
    const std::size_t nu = kinds.size();
    for (ContactRows& c : model.contacts) {
        c.tangent_count = 0;
        c.parting = 0.0f;
    }
    for (std::size_t i = 0; i < nu; ++i) {
        const UnilateralRowKind& kind = kinds[i];
        if (!kind.is_tangent()) {
            model.primary_rows.push_back(i);
            continue;
        }
        check::matrix_index(kind.normal_jacobi_index < nu);
        ContactRows& contact = model.contacts[kind.normal_jacobi_index];
        // Tested before the write, as the slot after the last one doesn't exist.
        if (contact.tangent_count >= kMaxTangentRows) {
            vorrik_utils::panic("contact has more than {} tangent constraints", kMaxTangentRows);
        }
        contact.tangent_rows[contact.tangent_count++] = i;
    }
}

template <class T>
BasicRowTerm<T> box_term(T s, T weight, T lo, T hi) {
    // The force is the spring's -weight * s cut to [lo, hi], and past a bound the cost goes on as
    // a straight line with matching value and slope. For weight 2 and bounds 0 to 3, s = -2 wants
    // f = 4, is held at 3 and costs 2.25 + 1.5 = 3.75 instead of 4; s = 1 gives force 0 and cost
    // 0.
    const T f = -weight * s;
    const auto clamped = [&](T bound) {
        return BasicRowTerm<T>{bound, bound * bound / (T(2) * weight) - (s + bound / weight) * bound, T(0),
                               ConeZone::inactive};
    };
    // A held row has constant force, hence the zero curvature and inactive zone in its term.
    if (lo > f) return clamped(lo);
    if (f > hi) return clamped(hi);
    return {f, T(0.5) * weight * s * s, weight, ConeZone::quadratic};
}

// The constraint part of the cost in T from each row's residual:
// `equality_residual(i)` and `unilateral_residual(row)` of a single row,
// `contact_cost(row, contact)` the cone cost of a contact.
template <class T, class EqualityResidual, class UnilateralResidual, class ContactCost>
T sum_row_costs(std::size_t equality_rows, const UnilateralConstraintsView& unilateral, const ConstraintModel& model,
                EqualityResidual equality_residual, UnilateralResidual unilateral_residual, ContactCost contact_cost) {
    T cost = 0;
    for (std::size_t i = 0; i < equality_rows; ++i) {
        const T s = equality_residual(i);
        // Equality rows have no force bounds, so their cost stays quadratic for either sign of s.
        cost += T(0.5) * model.equality_weights[i] * s * s;
    }
    for (std::uint64_t row : model.primary_rows) {
        const ContactRows& contact = model.contacts[row];
        // A normal with tangents is priced together with them by the cone, and its own lambda
        // bounds aren't read. Tangent rows aren't primary, so they are not counted a second time.
        if (contact.tangent_count > 0) {
            cost += contact_cost(row, contact);
            continue;
        }
        cost += box_row_term(unilateral_residual(row), T(model.unilateral_weights[row]),
                             T(unilateral.lambda_lower_bound[row]), T(unilateral.lambda_upper_bound[row]))
                    .cost;
    }
    return cost;
}

}  // namespace

// Must run before the prepare functions, which write by index and don't grow the lists.
void PrimalConstraintEvaluationPlan::resize(std::size_t num_equality, std::size_t num_unilateral) {
    equality_residuals.resize(num_equality);
    unilateral_residuals.resize(num_unilateral);
    equality_step_rates.resize(num_equality);
    unilateral_step_rates.resize(num_unilateral);
}

RowTerm box_row_term(float s, float weight, float lo, float hi) { return box_term(s, weight, lo, hi); }

BasicRowTerm<double> box_row_term(double s, double weight, double lo, double hi) {
    return box_term(s, weight, lo, hi);
}

float row_weight(float effective_mass, float scale, float add) {
    const float regularisation = (scale - 1.0f) * effective_mass + add;
    // The inner maximum keeps the floor above zero for a row with no effective mass, so the
    // division stays finite.
    const float floor = 1e-6f * std::max(effective_mass, 1e-20f);
    // Comparing this way round also sends a NaN regularisation to the floor.
    return 1.0f / (regularisation > floor ? regularisation : floor);
}

float effective_mass_diagonal(const as::CsVecView& row, const as::DiagonalBlockMatrixViewMut& damped_mass,
                              FactoredInertia& factored, std::vector<float>& half_row) {
    check_columns(row, damped_mass.dim());
    return factored_row_quadratic(damped_mass, factored, row, half_row);
}

namespace {

// Rows taken through the first half of the solve at once.
constexpr std::size_t kRowsAtOnce = 32;

// `effective_mass_diagonal` of every row of `j` into `out`, the same value bit
// for bit: the rows go through the factor's first half a group at a time
// down contiguous columns, each with the single solve's operations in its
// order, and each row's squares are summed in column order, which the zeros
// of the blocks it does not reach leave as they are.
void effective_mass_diagonals(const as::CsrMatrixView& j, const as::DiagonalBlockMatrixViewMut& damped_mass,
                              FactoredInertia& factored, std::vector<float>& half_rows, std::span<float> out) {
    const std::size_t n = damped_mass.dim();
    const std::size_t rows = j.nrows();
    check::eq(out.size(), rows);
    // 70 rows go through as groups of 32, 32 and 6. The stride m shrinks with the last group, so
    // the layout is packed in each.
    for (std::size_t r0 = 0; r0 < rows; r0 += kRowsAtOnce) {
        const std::size_t m = std::min(kRowsAtOnce, rows - r0);
        // Clears what the previous group's solve left in the shared buffer, since the rows are
        // added into it below.
        half_rows.assign(m * n, 0.0f);
        // Row r of the group at r + m · column.
        for (std::size_t r = 0; r < m; ++r) {
            const as::CsVecView row = j.row(r0 + r);
            check_columns(row, n);
            for (std::size_t p = 0; p < row.indices.size(); ++p) half_rows[r + m * row.indices[p]] += row.values[p];
        }
        // Solves in place: half_rows holds the rows before the call and their half-solved form
        // after it, whose squared length is the effective mass.
        solve_transposed_factored_inertia_matrix(
            damped_mass, factored,
            as::DenseMatrixMut(half_rows.data(), Eigen::Index(m), Eigen::Index(n), Eigen::OuterStride<>(Eigen::Index(m))));
        // Each row's sum runs over its columns in order, the group's rows side by side.
        std::array<float, kRowsAtOnce> totals{};
        for (std::size_t c = 0; c < n; ++c) {
            const float* const column = half_rows.data() + m * c;
            for (std::size_t r = 0; r < m; ++r) totals[r] += column[r] * column[r];
        }
        std::copy_n(totals.begin(), m, out.begin() + std::ptrdiff_t(r0));
    }
}

}  // namespace

// Rebuilds the whole model for the current constraints, reusing its storage. v_entry is the
// velocity the bounce is measured from.
void build_constraint_model(ConstraintModel& model, const ConstraintsView& constraints,
                            const as::DiagonalBlockMatrixViewMut& damped_mass, FactoredInertia& factored,
                            std::span<const float> v_entry) {
    const EqualityConstraintsView& eq = constraints.equality;
    const UnilateralConstraintsView& uni = constraints.unilateral;
    const std::size_t ne = eq.num_rows();
    const std::size_t nu = uni.num_rows();
    // Together with the column checks made during the effective masses, this size check covers the
    // unchecked row_dot below.
    check::eq(v_entry.size(), damped_mass.dim());
    model.equality_weights.resize(ne);
    model.unilateral_weights.resize(nu);
    model.unilateral_bias.resize(nu);
    model.contacts.resize(nu);
    model.primary_rows.clear();
    model.primary_rows.reserve(nu);
    // The effective masses first, in the weights' lists.
    effective_mass_diagonals(eq.jacobian, damped_mass, factored, model.half_row, model.equality_weights);
    effective_mass_diagonals(uni.jacobian, damped_mass, factored, model.half_row, model.unilateral_weights);
    for (std::size_t i = 0; i < ne; ++i) {
        // Reads the effective mass from the slot and replaces it with the weight, so this
        // conversion may run just once per build.
        model.equality_weights[i] = row_weight(model.equality_weights[i], eq.inv_eff_mass_scale[i], eq.inv_eff_mass_add[i]);
    }
    for (std::size_t i = 0; i < nu; ++i) {
        const as::CsVecView row = uni.jacobian.row(i);
        model.unilateral_weights[i] = row_weight(model.unilateral_weights[i], uni.inv_eff_mass_scale[i], uni.inv_eff_mass_add[i]);
        // With bounciness 0.5 and an entry rate of -2 the bias is -1 when there is no position
        // error, so the residual vanishes at a rate of +1: half the speed, reversed.
        model.unilateral_bias[i] = uni.bounciness[i] * row_dot(row, v_entry) + uni.position_error[i];
    }
    // Also zeroes each contact's parting, which agrees with the biases just written, as they
    // contain none yet.
    group_contacts(model, uni.tangent_friction);
}

// Recomputes the parting of each contact that has tangents and moves its normal bias along. The
// bias always includes the contact's current parting, so both must change together. Returns the
// largest absolute change, or 0 if there is no such contact.
float part_sliding_contacts(ConstraintModel& model, const UnilateralConstraintsView& unilateral,
                            std::span<const float> v, Parting which) {
    ContactInputs inputs;
    float largest_change = 0.0f;
    for (std::uint64_t row : model.primary_rows) {
        ContactRows& contact = model.contacts[row];
        if (contact.tangent_count == 0) continue;
        float parting = 0.0f;
        // A guess looks at each contact with tangents; otherwise one without parting is left at
        // zero and isn't evaluated.
        if (which == Parting::guess || contact.parting > 0.0f) {
            const std::size_t m = fill_contact_inputs(row, contact.tangents(), v, unilateral, model, inputs);
            const ConePotential cone = elliptic_cone_potential(inputs.residuals(), inputs.weights(), inputs.friction());
            if (cone.zone == ConeZone::cone) {
                double sum = 0.0;
                for (std::size_t k = 1; k < m; ++k) {
                    // Slip is the part of the residual that the force doesn't account for. The two
                    // terms have opposite signs and can nearly cancel, hence the doubles. With r =
                    // 2, D = 1, force -1 and mu = 0.5 the slip is 1 and the parting 0.5.
                    const double slip = double(inputs.r[k]) + double(cone.force[k]) / inputs.D[k];
                    sum += double(inputs.mu[k - 1]) * inputs.mu[k - 1] * slip * slip;
                }
                // A contact in the quadratic zone keeps the initial zero, as there the force
                // cancels the residual and no slip is left.
                parting = static_cast<float>(std::sqrt(sum));
            } else if (cone.zone == ConeZone::inactive && which == Parting::correction) {
                // During a correction a separated contact keeps its parting; dropping it would
                // lower the normal residual and could bring the contact straight back.
                parting = contact.parting;
            }
        }
        largest_change = std::max(largest_change, std::abs(parting - contact.parting));
        // Applies the difference, so the old parting is taken out as the new one goes in. This has
        // to come before contact.parting is overwritten.
        model.unilateral_bias[row] += parting - contact.parting;
        contact.parting = parting;
    }
    return largest_change;
}

void prepare_primal_residuals(std::span<const float> v, const EqualityConstraintsView& equality,
                              const UnilateralConstraintsView& unilateral, std::span<const float> unilateral_bias,
                              PrimalConstraintEvaluationPlan& plan) {
    // The cached residuals belong to one v and one set of biases. The flag must be cleared when
    // either changes, or this returns with the old values in place.
    if (plan.residuals_ready) return;
    for (std::size_t i = 0; i < equality.num_rows(); ++i) {
        plan.equality_residuals[i] = row_dot(equality.jacobian.row(i), v) + equality.position_error[i];
    }
    for (std::size_t i = 0; i < unilateral.num_rows(); ++i) {
        plan.unilateral_residuals[i] = row_dot(unilateral.jacobian.row(i), v) + unilateral_bias[i];
    }
    plan.residuals_ready = true;
}

// Stores the change of each residual per unit of alpha along d. Biases and position errors are
// constant on the ray and drop out. There is no ready flag, so each call recomputes the rates.
void prepare_step_rates(std::span<const float> d, const EqualityConstraintsView& equality,
                        const UnilateralConstraintsView& unilateral, PrimalConstraintEvaluationPlan& plan) {
    for (std::size_t i = 0; i < equality.num_rows(); ++i) plan.equality_step_rates[i] = equality.jacobian.row(i).dot(d);
    for (std::size_t i = 0; i < unilateral.num_rows(); ++i) {
        plan.unilateral_step_rates[i] = unilateral.jacobian.row(i).dot(d);
    }
}

float evaluate_constraint_cost(std::span<const float> v, const EqualityConstraintsView& equality,
                               const UnilateralConstraintsView& unilateral, const ConstraintModel& model) {
    // One buffer serves all contacts, as it is refilled before each cone evaluation.
    ContactInputs inputs;
    return sum_row_costs<float>(
        equality.num_rows(), unilateral, model,
        [&](std::size_t i) { return row_dot(equality.jacobian.row(i), v) + equality.position_error[i]; },
        [&](std::uint64_t row) { return row_dot(unilateral.jacobian.row(row), v) + model.unilateral_bias[row]; },
        [&](std::uint64_t row, const ContactRows& contact) {
            fill_contact_inputs(row, contact.tangents(), v, unilateral, model, inputs);
            return elliptic_cone_cost(inputs.residuals(), inputs.weights(), inputs.friction());
        });
}

// Needs a plan with residuals and step rates both prepared, and a model whose biases haven't moved
// since. Works in double so that small cost differences between nearby alphas survive.
double constraint_cost_on_ray(float alpha, const UnilateralConstraintsView& unilateral, const ConstraintModel& model,
                              const PrimalConstraintEvaluationPlan& plan) {
    BasicContactInputs<double> inputs;
    return sum_row_costs<double>(
        plan.equality_residuals.size(), unilateral, model,
        [&](std::size_t i) { return plan.equality_residuals[i] + double(alpha) * plan.equality_step_rates[i]; },
        [&](std::uint64_t row) {
            return plan.unilateral_residuals[row] + double(alpha) * plan.unilateral_step_rates[row];
        },
        [&](std::uint64_t row, const ContactRows& contact) {
            fill_contact_affine_inputs(row, contact, contact.tangent_count, unilateral.tangent_friction, alpha,
                                       model.unilateral_weights, plan, inputs);
            return elliptic_cone_cost(inputs.residuals(), inputs.weights(), inputs.friction());
        });
}

void write_velocity_state(std::span<float> v, std::span<float> acceleration, std::span<const float> new_velocity,
                          float dt) {
    check::eq(acceleration.size(), v.size());
    check::eq(new_velocity.size(), v.size());
    for (std::size_t j = 0; j < v.size(); ++j) {
        // Must precede the overwrite of v[j], since it needs the old velocity: from 1 to 3 with dt
        // = 0.5 gives 4. dt must not be zero.
        acceleration[j] = (new_velocity[j] - v[j]) / dt;
        v[j] = new_velocity[j];
    }
}

}  // namespace rararerud_core::solver
