/*
 * Evaluates the primal cost, the gradient and, when needed, the Hessian of the solver's current
 * point or of a trial point along a step. RowPass walks the constraint rows in one of three modes
 * and adds their costs, while the entry points supply the kinetic part. For larger systems it also
 * compares every unilateral row's zone and curvature with those of the last assembled Hessian, so
 * that an unchanged Hessian need not be built or factored again. A full evaluation must come
 * before the trials, which use the residuals it leaves in the workspace.
 */
#include "rararerud_core/solver/primal_workspace.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace rararerud_core::solver {
namespace as = algebra_sparse;

namespace {

// How a pass over the rows treats the Hessian and the rows' states.
enum class Pass {
    assemble_inline,  // fewer than 24 DOFs: Hessian rebuilt in the same pass
    record_states,    // 24 DOFs and more: zones and curvatures kept for the reuse test
    screen,           // a line-search trial: cost and reuse test only, nothing written
};

// A row's force enters the gradient as minus the row times lambda.
void subtract_force(Eigen::Ref<Eigen::VectorXf> gradient, const as::CsVecView& row, float lambda) {
    for (std::size_t p = 0; p < row.indices.size(); ++p) {
        gradient(Eigen::Index(row.indices[p])) -= lambda * row.values[p];
    }
}

// Stricter than == for zeros, as +0 and -0 differ, but a NaN matches the same NaN.
bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

class RowPass {
public:
    // The reuse test starts out true only if an assembled state and a valid factor exist to
    // compare with. Rows can clear it but never set it again.
    RowPass(const PrimalRows& rows, CachedPrimalWorkspace& ws, float alpha, Pass pass)
        : rows_(rows), ws_(ws), alpha_(alpha), pass_(pass), unchanged_(ws.states_recorded && ws.factor_valid) {}

    // Returns the rows' cost alone; the callers add the kinetic part.
    float run() {
        const bool screen = pass_ == Pass::screen;
        // Rows that the loops below do not reach then read as zero instead of keeping the force of
        // an earlier pass.
        if (!screen) {
            std::fill(ws_.equality_forces.begin(), ws_.equality_forces.end(), 0.0f);
            std::fill(ws_.unilateral_forces.begin(), ws_.unilateral_forces.end(), 0.0f);
        }
        float cost = 0.0f;
        const PrimalConstraintEvaluationPlan& plan = ws_.evaluation;
        for (std::size_t i = 0; i < rows_.equality.num_rows(); ++i) {
            // The residual is linear along the step, so a trial needs no product with the
            // Jacobian. With weight 4 and s = 0.5 the cost is 0.5 and lambda is -2.
            const float s = plan.equality_residuals[i] + alpha_ * plan.equality_step_rates[i];
            const float weight = rows_.model.equality_weights[i];
            cost += 0.5f * weight * s * s;
            if (screen) continue;
            const float lambda = -weight * s;
            ws_.equality_forces[i] = lambda;
            // Equality rows stay out of the reuse test: their curvature is the weight, whatever s
            // is.
            apply(rows_.equality.jacobian.row(i), lambda, weight);
        }
        // Holds plain rows and the normals of contacts; tangents are reached through their normal.
        for (std::uint64_t row : rows_.model.primary_rows) {
            const ContactRows& contact = rows_.model.contacts[row];
            if (contact.tangent_count == 0) {
                cost += plain_row(row);
            } else {
                cost += screen ? screen_contact(row, contact) : contact_rows(row, contact);
            }
        }
        return cost;
    }

    bool unchanged() const { return unchanged_; }

private:
    // Only the inline pass touches the Hessian here; for recorded states that is left to assemble.
    void apply(const as::CsVecView& row, float lambda, float curvature) {
        if (pass_ == Pass::assemble_inline) {
            add_row_force_and_rank_one(ws_.gradient, ws_.hessian, row, lambda, curvature);
        } else {
            subtract_force(ws_.gradient, row, lambda);
        }
    }

    // The reuse test of one row; the state is kept unless screening.
    void record(std::uint64_t row, ConeZone zone, float curvature) {
        // Compares with the assembled states but writes the row states below. The two sets are
        // separate, so a trial does not shift the reference that later passes are tested against.
        if (zone != ws_.assembled_zones[row] || !same_bits(curvature, ws_.assembled_curvature[row])) unchanged_ = false;
        if (pass_ == Pass::screen) return;
        ws_.row_zones[row] = zone;
        ws_.row_curvature[row] = curvature;
    }

    float plain_row(std::uint64_t row) {
        const PrimalConstraintEvaluationPlan& plan = ws_.evaluation;
        const float s = plan.unilateral_residuals[row] + alpha_ * plan.unilateral_step_rates[row];
        const RowTerm term =
            box_row_term(s, rows_.model.unilateral_weights[row], rows_.unilateral.lambda_lower_bound[row],
                         rows_.unilateral.lambda_upper_bound[row]);
        if (pass_ != Pass::screen) {
            ws_.unilateral_forces[row] = term.force;
            apply(rows_.unilateral.jacobian.row(row), term.force, term.curvature);
        }
        // The inline pass rebuilds the Hessian anyway and has nothing to compare.
        if (pass_ != Pass::assemble_inline) record(row, term.zone, term.curvature);
        return term.cost;
    }

    // The cost and reuse test of `contact_rows`, with the curvature each row
    // would get: D in the quadratic zone (the normal row's alone in the
    // frictionless fallback), 0 when inactive; the cone zone always changes.
    float screen_contact(std::uint64_t normal, const ContactRows& contact) {
        const std::size_t m =
            fill_contact_affine_inputs(normal, contact, contact.tangent_count, rows_.unilateral.tangent_friction,
                                       alpha_, rows_.model.unilateral_weights, ws_.evaluation, inputs_);
        const ConeCost c = elliptic_cone_cost_and_zone(inputs_.residuals(), inputs_.weights(), inputs_.friction());
        if (c.zone == ConeZone::cone) {
            unchanged_ = false;
            return c.cost;
        }
        // May stop at the first change, since nothing is stored and only the flag matters;
        // contact_rows has to visit every row.
        for (std::size_t k = 0; k < m && unchanged_; ++k) {
            const std::uint64_t row = k == 0 ? normal : contact.tangent_rows[k - 1];
            // Has to give the same bits as the Hessian diagonal that contact_rows records, or an
            // unchanged contact would count as changed.
            const bool curved = c.zone == ConeZone::quadratic && (k == 0 || !c.normal_only);
            record(row, c.zone, curved ? inputs_.D[k] : 0.0f);
        }
        return c.cost;
    }

    float contact_rows(std::uint64_t normal, const ContactRows& contact) {
        const std::size_t m =
            fill_contact_affine_inputs(normal, contact, contact.tangent_count, rows_.unilateral.tangent_friction,
                                       alpha_, rows_.model.unilateral_weights, ws_.evaluation, inputs_);
        const ConePotential p = elliptic_cone_potential(inputs_.residuals(), inputs_.weights(), inputs_.friction());
        for (std::size_t k = 0; k < m; ++k) {
            const std::uint64_t row = k == 0 ? normal : contact.tangent_rows[k - 1];
            // The diagonal entry of a matrix stored with stride kMaxContactDim, whatever the
            // contact's own size m.
            const float curvature = p.hessian[kMaxContactDim * k + k];
            ws_.unilateral_forces[row] = p.force[k];
            const as::CsVecView jacobian = rows_.unilateral.jacobian.row(row);
            // In the quadratic zone each row adds its own rank-one term. The cone zone couples the
            // rows and is added as one dense block after the loop.
            if (pass_ == Pass::assemble_inline && p.zone == ConeZone::quadratic) {
                add_row_force_and_rank_one(ws_.gradient, ws_.hessian, jacobian, p.force[k], curvature);
            } else {
                subtract_force(ws_.gradient, jacobian, p.force[k]);
            }
            if (pass_ == Pass::record_states) record(row, p.zone, curvature);
        }
        if (p.zone == ConeZone::cone) {
            if (pass_ == Pass::assemble_inline) {
                add_dense_contact_block_hessian(ws_.hessian, rows_.unilateral, normal, contact.tangents(),
                                                contact.tangent_count, p.hessian, ws_.contact_scratch);
            } else {
                // Kept under the normal's row index, where assemble looks it up. The zone alone
                // does not fix this block, so the Hessian counts as changed.
                ws_.cone_blocks[normal] = p.hessian;
                unchanged_ = false;
            }
        }
        return p.cost;
    }

    const PrimalRows& rows_;
    CachedPrimalWorkspace& ws_;
    float alpha_;
    Pass pass_;
    // True while every row tested so far matches the assembled Hessian.
    bool unchanged_;
    // Scratch space, filled again for each contact.
    ContactInputs inputs_;
};

void copy_lower(Eigen::Ref<Eigen::MatrixXf> to, const Eigen::MatrixXf& from) {
    to.triangularView<Eigen::Lower>() = from.triangularView<Eigen::Lower>();
}

// Hessian of the recorded states, 24 DOFs and more.
void assemble(const PrimalRows& rows, CachedPrimalWorkspace& ws) {
    // Starting from the mass matrix drops whatever the Hessian held before, including an old
    // factor swapped in by the Cholesky solve.
    copy_lower(ws.hessian, ws.mass);
    for (std::size_t i = 0; i < rows.equality.num_rows(); ++i) {
        add_rank_one(ws.hessian, rows.equality.jacobian.row(i), rows.model.equality_weights[i]);
    }
    for (std::uint64_t row : rows.model.primary_rows) {
        const ContactRows& contact = rows.model.contacts[row];
        if (contact.tangent_count == 0) {
            if (ws.row_curvature[row] != 0.0f) {
                add_rank_one(ws.hessian, rows.unilateral.jacobian.row(row), ws.row_curvature[row]);
            }
            continue;
        }
        // A contact has one zone for all its rows, so reading it at the normal is enough.
        switch (ws.row_zones[row]) {
            case ConeZone::inactive: break;
            case ConeZone::quadratic:
                add_rank_one(ws.hessian, rows.unilateral.jacobian.row(row), ws.row_curvature[row]);
                for (std::uint64_t t : contact.tangents()) {
                    add_rank_one(ws.hessian, rows.unilateral.jacobian.row(t), ws.row_curvature[t]);
                }
                break;
            case ConeZone::cone:
                add_dense_contact_block_hessian(ws.hessian, rows.unilateral, row, contact.tangents(),
                                                contact.tangent_count, ws.cone_blocks[row], ws.contact_scratch);
                break;
        }
    }
    // From here on the reuse test refers to this Hessian. The copy belongs with the assembly:
    // taken without it, a later pass could report a match with a matrix that was never built.
    std::copy(ws.row_curvature.begin(), ws.row_curvature.end(), ws.assembled_curvature.begin());
    std::copy(ws.row_zones.begin(), ws.row_zones.end(), ws.assembled_zones.begin());
    ws.states_recorded = true;
}

}  // namespace

// Fills the lower triangle only, which needs the row's column indices in ascending order. Indices
// {1, 4} with values {2, 3} and x = 0.5 add 2 at (1, 1), 3 at (4, 1) and 4.5 at (4, 4).
void add_rank_one(Eigen::Ref<Eigen::MatrixXf> hessian, const as::CsVecView& row, float x) {
    if (x == 0.0f) return;
    for (std::size_t p = 0; p < row.indices.size(); ++p) {
        const auto col = Eigen::Index(row.indices[p]);
        for (std::size_t q = p; q < row.indices.size(); ++q) {
            hessian(Eigen::Index(row.indices[q]), col) += x * row.values[p] * row.values[q];
        }
    }
}

void add_row_force_and_rank_one(Eigen::Ref<Eigen::VectorXf> gradient, Eigen::Ref<Eigen::MatrixXf> hessian,
                                const as::CsVecView& row, float lambda, float curvature) {
    subtract_force(gradient, row, lambda);
    add_rank_one(hessian, row, curvature);
}

// Evaluates at ws.velocity, which the caller sets first; v_free must hold one value per DOF. The
// last field of the result is true when the Hessian was not assembled because the cached factor
// still fits.
PrimalEvaluation evaluate_primal_full(std::span<const float> v_free, const PrimalRows& rows,
                                      CachedPrimalWorkspace& ws) {
    const std::size_t n = ws.num_dofs();
    prepare_primal_residuals(std::span<const float>(ws.velocity.data(), n), rows.equality, rows.unilateral,
                             rows.model.unilateral_bias, ws.evaluation);
    ws.velocity_residual = ws.velocity - Eigen::Map<const Eigen::VectorXf>(v_free.data(), Eigen::Index(n));
    // The product reads the whole mass matrix, so both of its triangles must be filled.
    ws.momentum_residual.noalias() = ws.mass * ws.velocity_residual;
    const float kinetic = 0.5f * ws.velocity_residual.dot(ws.momentum_residual);
    // The pass only subtracts row forces, so the gradient has to hold the kinetic part before it
    // runs.
    ws.gradient = ws.momentum_residual;
    const bool small = n < kFactorCacheMinDofs;
    if (small) copy_lower(ws.hessian, ws.mass);
    RowPass pass(rows, ws, 0.0f, small ? Pass::assemble_inline : Pass::record_states);
    const float cost = kinetic + pass.run();
    // Small systems report no reuse, as the Cholesky solve caches no factor below this size.
    if (small) return {cost, kinetic, false};
    if (pass.unchanged()) return {cost, kinetic, true};
    assemble(rows, ws);
    return {cost, kinetic, false};
}

// Writes gradient, forces and row states for the trial point but assembles no Hessian and leaves
// ws.velocity alone. The caller passes the kinetic cost already worked out for this alpha, and
// ws.mass_step and the step rates must belong to the current step.
PrimalEvaluation evaluate_primal_trial(float alpha, float kinetic, const PrimalRows& rows, CachedPrimalWorkspace& ws) {
    ws.gradient = ws.momentum_residual + alpha * ws.mass_step;
    RowPass pass(rows, ws, alpha, Pass::record_states);
    const float cost = kinetic + pass.run();
    return {cost, kinetic, pass.unchanged()};
}

// The cheaper trial: the gradient, the forces and the recorded states keep their values, so a
// trial that is then accepted still needs an evaluation that writes them.
PrimalEvaluation evaluate_primal_trial_cost(float alpha, float kinetic, const PrimalRows& rows,
                                            CachedPrimalWorkspace& ws) {
    RowPass pass(rows, ws, alpha, Pass::screen);
    const float cost = kinetic + pass.run();
    return {cost, kinetic, pass.unchanged()};
}

}  // namespace rararerud_core::solver
