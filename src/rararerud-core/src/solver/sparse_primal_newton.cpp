/*
 * Minimizes 0.5 (v - v_free)^T M (v - v_free) plus the constraint costs by Newton's method with a
 * sparse Hessian. Couplings are recorded once per solve, wide enough for whichever zone a contact
 * enters, so the slots stay fixed while the values change. An iteration evaluates cost, gradient
 * and Hessian at the current velocity, solves for a step and halves it until the cost falls
 * enough. The workspace is shared scratch: the line search overwrites the residual and gradient
 * left by the evaluation. The forces copied out come from an evaluation at the returned velocity.
 */
#include "rararerud_core/solver/sparse_primal_newton.hpp"

#include "rararerud_core/solver/line_search.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace rararerud_core::solver {
namespace as = algebra_sparse;
namespace check = vorrik_utils::check;

namespace {

float dot(std::span<const float> a, std::span<const float> b) {
    float sum = 0.0f;
    for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
    return sum;
}

// std::max keeps m when e is NaN, so a NaN is passed over; the steps measured here were already
// found finite by solve_sparse_cholesky.
float max_abs(std::span<const float> x) {
    float m = 0.0f;
    for (float e : x) m = std::max(m, std::abs(e));
    return m;
}

bool all_finite(std::span<const float> x) {
    return std::all_of(x.begin(), x.end(), [](float e) { return std::isfinite(e); });
}

// The cost's gradient is M (v - v_free) - J^T f, so a row's force enters with a minus sign.
void subtract_force(std::span<float> gradient, const as::CsVecView& row, float force) {
    for (std::size_t p = 0; p < row.indices.size(); ++p) gradient[row.indices[p]] -= force * row.values[p];
}

// The union of the contact's DOFs, ascending, in the scratch's list.
void gather_contact_dofs(const UnilateralConstraintsView& rows, std::uint64_t normal, const ContactRows& contact,
                         ContactHessianScratch& scratch, bool fill_jacobian) {
    // Local row 0 is the normal, and rows 1 to tangent_count are the tangents. The marks must be
    // clear on entry: a DOF still marked would be missing from the list and its Jacobian column
    // would not be zeroed.
    const std::size_t m = std::size_t(contact.tangent_count) + 1;
    scratch.contact_dofs.clear();
    for (std::size_t l = 0; l < m; ++l) {
        const as::CsVecView row = rows.jacobian.row(l == 0 ? normal : contact.tangent_rows[l - 1]);
        for (std::size_t p = 0; p < row.indices.size(); ++p) {
            const std::size_t d = row.indices[p];
            check::matrix_index(d < scratch.dof_marks.size());
            if (!scratch.dof_marks[d]) {
                scratch.dof_marks[d] = true;
                scratch.contact_dofs.push_back(d);
                // Zeroing on first sight gives 0 for the contact's rows that lack this DOF,
                // without clearing the whole matrix.
                if (fill_jacobian) scratch.row_jacobian.col(Eigen::Index(d)).head(Eigen::Index(m)).setZero();
            }
            if (fill_jacobian) scratch.row_jacobian(Eigen::Index(l), Eigen::Index(d)) = row.values[p];
        }
    }
    std::sort(scratch.contact_dofs.begin(), scratch.contact_dofs.end());
}

void clear_marks(ContactHessianScratch& scratch) {
    // The list tells which marks to undo, so this must run before the next gather empties it.
    for (std::size_t d : scratch.contact_dofs) scratch.dof_marks[d] = false;
    scratch.contact_dofs.clear();
}

// Collects the couplings that evaluate_sparse_full may write. A pair missed here makes
// hessian_slot panic there, so the zero test on mass entries must stay the same in both places.
void record_couplings(const as::DiagonalBlockMatrixView& mass, const EqualityConstraintsView& equality,
                      const UnilateralConstraintsView& unilateral, const ConstraintModel& model, SparseWorkspace& ws) {
    SparsePattern& pattern = ws.pattern;
    pattern.clear_couplings();
    check::matrix_index(mass.dim() == pattern.dof_count);
    for (std::size_t b = 0; b < mass.num_blocks(); ++b) {
        const as::ConstBlockMap block = mass.view_block(b);
        const std::size_t s = mass.block_row_offsets[b];
        for (Eigen::Index i = 0; i < block.rows(); ++i) {
            for (Eigen::Index j = i + 1; j < block.rows(); ++j) {
                if (block(j, i) == 0.0f) continue;  // NaN couples
                pattern.adjacency[s + std::size_t(i)].push_back(s + std::size_t(j));
                pattern.adjacency[s + std::size_t(j)].push_back(s + std::size_t(i));
            }
        }
    }
    for (std::size_t i = 0; i < equality.num_rows(); ++i) pattern.mark_clique(equality.jacobian.row(i).indices);
    // A contact's clique holds each of its rows' cliques, and the contacts of
    // one pair of bodies mostly share one: marking each once keeps a pile's
    // adjacency lists from holding every coupling once per row before they
    // are sorted.
    for (std::size_t i = 0; i < unilateral.num_rows(); ++i) {
        if (unilateral.tangent_friction[i].is_tangent() || model.contacts[i].tangent_count > 0) continue;
        pattern.mark_clique(unilateral.jacobian.row(i).indices);
    }
    // The couplings were just cleared, so a list left from an earlier solve must not suppress the
    // first contact's clique.
    ws.contact_scratch.previous_dofs.clear();
    for (std::uint64_t p : model.primary_rows) {
        const ContactRows& contact = model.contacts[p];
        if (contact.tangent_count == 0) continue;
        gather_contact_dofs(unilateral, p, contact, ws.contact_scratch, false);
        if (ws.contact_scratch.contact_dofs != ws.contact_scratch.previous_dofs) {
            pattern.mark_clique(ws.contact_scratch.contact_dofs);
            ws.contact_scratch.previous_dofs.assign(ws.contact_scratch.contact_dofs.begin(),
                                                    ws.contact_scratch.contact_dofs.end());
        }
        clear_marks(ws.contact_scratch);
    }
    pattern.finish_pattern();
    ws.size_values();
}

// Adds J^T H J over the contact's DOFs. H couples the contact's rows, so it is applied as a block:
// first W = H J, then W^T J for pairs a <= b, since one slot stands for both halves of the
// symmetric matrix.
void add_contact_block(const UnilateralConstraintsView& rows, std::uint64_t normal, const ContactRows& contact,
                       const ConePotential& potential, SparseWorkspace& ws) {
    const std::size_t m = std::size_t(contact.tangent_count) + 1;
    ContactHessianScratch& scratch = ws.contact_scratch;
    gather_contact_dofs(rows, normal, contact, scratch, true);
    for (std::size_t d : scratch.contact_dofs) {
        const auto cd = Eigen::Index(d);
        for (std::size_t lp = 0; lp < m; ++lp) {
            float sum = 0.0f;
            for (std::size_t l = 0; l < m; ++l) {
                sum += scratch.row_jacobian(Eigen::Index(l), cd) * potential.hessian[kMaxContactDim * lp + l];
            }
            scratch.weighted_jacobian(Eigen::Index(lp), cd) = sum;
        }
    }
    const std::vector<std::size_t>& dofs = scratch.contact_dofs;
    for (std::size_t a = 0; a < dofs.size(); ++a) {
        for (std::size_t b = a; b < dofs.size(); ++b) {
            const auto p = Eigen::Index(dofs[a]), q = Eigen::Index(dofs[b]);
            float sum = 0.0f;
            for (std::size_t l = 0; l < m; ++l) {
                sum += scratch.weighted_jacobian(Eigen::Index(l), p) * scratch.row_jacobian(Eigen::Index(l), q);
            }
            ws.hessian_values[ws.pattern.hessian_slot(dofs[a], dofs[b])] += sum;
        }
    }
    clear_marks(scratch);
}

void copy_forces(const std::vector<float>& from, std::span<float> to) {
    if (from.size() != to.size()) vorrik_utils::panic("Unable to copy from a matrix with a different shape.");
    std::copy(from.begin(), from.end(), to.begin());
}

}  // namespace

// Returns the cost at v and leaves its gradient, Hessian, forces and residuals in ws for the
// Newton loop. The pattern must already hold the couplings of these same constraints.
float evaluate_sparse_full(const as::DiagonalBlockMatrixView& mass, std::span<const float> v_free,
                           std::span<const float> v, const EqualityConstraintsView& equality,
                           const UnilateralConstraintsView& unilateral, const ConstraintModel& model,
                           SparseWorkspace& ws) {
    const std::size_t n = v.size();
    for (std::size_t j = 0; j < n; ++j) ws.velocity_residual[j] = v[j] - v_free[j];
    multiply_effective_mass(mass, ws.velocity_residual, ws.gradient);
    float cost = 0.5f * dot(ws.velocity_residual, ws.gradient);

    std::fill(ws.hessian_values.begin(), ws.hessian_values.end(), 0.0f);
    for (std::size_t b = 0; b < mass.num_blocks(); ++b) {
        const as::ConstBlockMap block = mass.view_block(b);
        const std::size_t s = mass.block_row_offsets[b];
        for (Eigen::Index i = 0; i < block.rows(); ++i) {
            for (Eigen::Index j = i; j < block.rows(); ++j) {
                if (j != i && block(j, i) == 0.0f) continue;
                // Mass is assigned, not added, so it has to come before the constraint terms.
                ws.hessian_values[ws.pattern.hessian_slot(s + std::size_t(j), s + std::size_t(i))] = block(j, i);
            }
        }
    }
    std::fill(ws.equality_forces.begin(), ws.equality_forces.end(), 0.0f);
    std::fill(ws.unilateral_forces.begin(), ws.unilateral_forces.end(), 0.0f);
    // The residuals J v + b are kept for the line search: ready once every
    // row has been visited.
    PrimalConstraintEvaluationPlan& plan = ws.evaluation;
    std::size_t residuals_kept = 0;

    for (std::size_t e = 0; e < equality.num_rows(); ++e) {
        const as::CsVecView row = equality.jacobian.row(e);
        const float r = row.dot(v) + equality.position_error[e];
        plan.equality_residuals[e] = r;
        // With weight 10 and r = 0.2, the force is -2, the gradient gains 2 times the row and the
        // cost gains 0.2.
        const float weight = model.equality_weights[e];
        const float force = -weight * r;
        ws.equality_forces[e] = force;
        subtract_force(ws.gradient, row, force);
        cost += 0.5f * weight * r * r;
        add_sparse_rank_one(ws.pattern, ws.hessian_values, row, weight);
    }
    ContactInputs inputs;
    for (std::uint64_t p : model.primary_rows) {
        const ContactRows& contact = model.contacts[p];
        if (contact.tangent_count > 0) {
            const std::size_t m = fill_contact_inputs(p, contact.tangents(), v, unilateral, model, inputs);
            const ConePotential potential =
                elliptic_cone_potential(inputs.residuals(), inputs.weights(), inputs.friction());
            cost += potential.cost;
            for (std::size_t l = 0; l < m; ++l) {
                const std::uint64_t row = l == 0 ? p : contact.tangent_rows[l - 1];
                plan.unilateral_residuals[row] = inputs.r[l];
                ws.unilateral_forces[row] = potential.force[l];
                subtract_force(ws.gradient, unilateral.jacobian.row(row), potential.force[l]);
            }
            // The quadratic zone uses just the diagonal of potential.hessian, so rank-one
            // additions row by row are enough; the cone zone couples the rows and needs the full
            // block. A contact in another zone adds no curvature.
            if (potential.zone == ConeZone::quadratic) {
                for (std::size_t l = 0; l < m; ++l) {
                    const std::uint64_t row = l == 0 ? p : contact.tangent_rows[l - 1];
                    add_sparse_rank_one(ws.pattern, ws.hessian_values, unilateral.jacobian.row(row),
                                        potential.hessian[kMaxContactDim * l + l]);
                }
            } else if (potential.zone == ConeZone::cone) {
                add_contact_block(unilateral, p, contact, potential, ws);
            }
            residuals_kept += m;
            continue;
        }
        const as::CsVecView row = unilateral.jacobian.row(p);
        const float r = row.dot(v) + model.unilateral_bias[p];
        plan.unilateral_residuals[p] = r;
        ++residuals_kept;
        const RowTerm term = box_row_term(r, model.unilateral_weights[p], unilateral.lambda_lower_bound[p],
                                          unilateral.lambda_upper_bound[p]);
        ws.unilateral_forces[p] = term.force;
        subtract_force(ws.gradient, row, term.force);
        cost += term.cost;
        add_sparse_rank_one(ws.pattern, ws.hessian_values, row, term.curvature);
    }
    // Tangent rows are counted through their contact, other rows by themselves. A row reached by
    // neither way keeps an older residual, so the plan is ready when the count equals the number
    // of rows.
    plan.residuals_ready = residuals_kept == unilateral.num_rows();
    return cost;
}

// Takes up to max_iterations Newton steps from start; with 0 it evaluates at start and measures
// one step without applying it. The effective mass is read from the pool's workspace, not passed
// in. When finished is set, convergence is decided and ws holds the forces for the returned
// velocity.
SparsePrimalResult solve_primal_system_sparse(std::span<const float> v_free, std::span<const float> start,
                                              const EqualityConstraintsView& equality,
                                              const UnilateralConstraintsView& unilateral, const ConstraintModel& model,
                                              std::uint64_t max_iterations, float tolerance, SparseWorkspacePool& pool,
                                              std::span<float> velocity, std::span<float> equality_forces,
                                              std::span<float> unilateral_forces) {
    const std::size_t n = v_free.size();
    if (velocity.size() != n) vorrik_utils::panic("Unable to copy from a matrix with a different shape.");
    SparseWorkspace& ws = pool.workspace(n, equality.num_rows(), unilateral.num_rows());
    const as::DiagonalBlockMatrixView mass = ws.effective_mass.view();
    record_couplings(mass, equality, unilateral, model, ws);

    if (start.size() != n) vorrik_utils::panic("Unable to copy from a matrix with a different shape.");
    std::copy(start.begin(), start.end(), velocity.begin());
    SparsePrimalResult result;
    result.last_step_norm = std::numeric_limits<float>::infinity();
    const auto evaluate = [&](std::span<const float> at) {
        return evaluate_sparse_full(mass, v_free, at, equality, unilateral, model, ws);
    };
    bool finished = false;
    CutStepStop cut_stop;
    for (std::uint64_t t = 0; t < max_iterations; ++t) {
        if (!std::isfinite(evaluate(velocity)) || !all_finite(ws.gradient)) break;
        // The solve works in place: the negated gradient goes in and the Newton step comes out.
        for (std::size_t j = 0; j < n; ++j) ws.step[j] = -ws.gradient[j];
        if (!solve_sparse_cholesky(ws)) break;
        result.last_step_norm = max_abs(ws.step);
        const bool last = newton_step_is_last(result.last_step_norm, tolerance);
        const float slope = dot(ws.gradient, ws.step);
        // The cost falls along the step when its slope is negative. At a point with zero gradient
        // the slope is 0, and the solve counts as converged there if the step norm passed the
        // last-step test.
        if (!(slope < 0.0f) || !std::isfinite(slope)) {
            result.converged = finished = last;
            break;
        }
        // The change of the cost along the ray, from the residuals at v and
        // the rates J d (line_search.hpp).
        prepare_primal_residuals(velocity, equality, unilateral, model.unilateral_bias, ws.evaluation);
        prepare_step_rates(ws.step, equality, unilateral, ws.evaluation);
        // The ray takes d^T M (v - v_free) and d^T M d as its mass terms. It must be built before
        // the loop below, which overwrites velocity_residual.
        multiply_effective_mass(mass, ws.step, ws.mass_step);
        const CostRay ray(wide_dot(ws.mass_step, ws.velocity_residual), wide_dot(ws.step, ws.mass_step), unilateral,
                          model, ws.evaluation);
        bool accepted = false;
        float alpha = 1.0f;
        // Tries 1, 0.5, 0.25 and so on. The decrease is judged on the ray; the cost computed below
        // is tested for being finite and nothing more.
        for (; alpha >= kMinStepLength; alpha *= 0.5f) {
            if (!ray.sufficient_decrease(alpha, slope)) continue;
            if (!moves_iterate(velocity, alpha, ws.step)) break;
            for (std::size_t j = 0; j < n; ++j) {
                ws.trial_velocity[j] = velocity[j] + alpha * ws.step[j];
                ws.velocity_residual[j] = ws.trial_velocity[j] - v_free[j];
            }
            multiply_effective_mass(mass, ws.velocity_residual, ws.gradient);
            const float trial = 0.5f * dot(ws.velocity_residual, ws.gradient) +
                                evaluate_constraint_cost(ws.trial_velocity, equality, unilateral, model);
            if (std::isfinite(trial)) {
                accepted = true;
                break;
            }
        }
        // The trials leave the force arrays alone, so after a failed search the forces still
        // belong to velocity.
        if (!accepted) {
            result.converged = finished = last;
            break;
        }
        std::copy(ws.trial_velocity.begin(), ws.trial_velocity.end(), velocity.begin());
        result.iterations = t + 1;
        if (last || cut_stop.settles(alpha, result.last_step_norm, tolerance)) {
            // The accepted point has not been evaluated in full, so until this call the forces
            // belong to the previous velocity. The norm is then scaled to the distance moved: a
            // step of 0.004 cut to alpha = 0.25 counts as 0.001.
            evaluate(velocity);
            result.last_step_norm *= alpha;
            result.converged = true;
            finished = true;
            break;
        }
    }
    // Reached at the iteration limit or after a break without convergence. The evaluation brings
    // the forces to the current velocity, and one more step is solved to measure the remaining
    // distance but is not applied. If that solve fails, last_step_norm keeps its earlier value,
    // infinity when no step was ever solved.
    if (!finished) {
        evaluate(velocity);
        for (std::size_t j = 0; j < n; ++j) ws.step[j] = -ws.gradient[j];
        if (solve_sparse_cholesky(ws)) {
            result.last_step_norm = max_abs(ws.step);
            result.converged = tolerance > result.last_step_norm;
        }
    }
    copy_forces(ws.equality_forces, equality_forces);
    copy_forces(ws.unilateral_forces, unilateral_forces);
    // ws belongs to the pool, so trimming waits until the forces are copied out.
    pool.trim_retained();
    return result;
}

}  // namespace rararerud_core::solver
