#include "rararerud_core/solver/sparse.hpp"

#include "rararerud_core/solver/block_sweep.hpp"
#include "rararerud_core/solver/common.hpp"
#include "rararerud_core/solver/fixed_point_stop.hpp"
#include "rararerud_core/solver/impulse_mixing.hpp"
#include "rararerud_core/solver/sweep_direction.hpp"
#include "rararerud_core/solver/sweep_schedule.hpp"
#include "rararerud_core/solver/unilateral_bounds.hpp"

#include <lin_eq_solver/problem.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace rararerud_core::solver {
namespace as = algebra_sparse;
namespace check = vorrik_utils::check;

namespace {

// Impulse changes this small are not worth a velocity update.
constexpr float kApplyThreshold = 1e-12f;

float response_dot(const ResponseRow& y, std::span<const float> u) {
    float sum = 0.0f;
    for (std::size_t p = 0; p < y.indices.size(); ++p) sum += y.values[p] * u[y.indices[p]];
    return sum;
}

void apply_response(const ResponseRow& y, float delta, std::span<float> u) {
    for (std::size_t p = 0; p < y.indices.size(); ++p) u[y.indices[p]] += y.values[p] * delta;
}

// The relaxation of a solve's normal and limit rows, and of its friction rows.
struct Relaxation {
    float normal = 1.0f;
    float tangent = 1.0f;
};

Relaxation relaxation_of(const SolverOptions& options) {
    switch (options.solver_type) {
        case SolverType::PSOR: return {options.relaxation, options.relaxation};
        case SolverType::PVSOR: return {0.5f, 1.0f};
        default: return {};
    }
}

// Y_p . Y_q over the columns both rows fill, ascending in each.
float response_product(const ResponseRow& p, const ResponseRow& q) {
    float sum = 0.0f;
    std::size_t a = 0, b = 0;
    while (a < p.indices.size() && b < q.indices.size()) {
        if (p.indices[a] < q.indices[b]) {
            ++a;
        } else if (q.indices[b] < p.indices[a]) {
            ++b;
        } else {
            sum += p.values[a++] * q.values[b++];
        }
    }
    return sum;
}

// Each block's rows of A with the rows' softness on the diagonal, as one
// row's update reads its own, and where each block's matrix starts.
void block_matrices(const NormalBlocks& blocks, const ImpulseResponseCache& responses,
                    std::span<const float> effective_diagonal, PrecomputeWScratch& scratch) {
    std::vector<float>& out = scratch.block_matrices;
    out.clear();
    scratch.block_entries.clear();
    for (std::size_t b = 0; b < blocks.num_blocks(); ++b) {
        scratch.block_entries.push_back(out.size());
        const std::span<const std::uint32_t> rows = blocks.block(b);
        for (const std::uint32_t p : rows) {
            for (const std::uint32_t q : rows) {
                out.push_back(p == q ? effective_diagonal[p] : response_product(responses.row(p), responses.row(q)));
            }
        }
    }
}

// One family's state at the end of its last full pass.
struct Pass {
    float residual = 0.0f;
    bool converged = true;
};

// The unilateral rows as `block_sweep` reads them, on u = L v.
struct SparseRows {
    const SolverOptions& options;
    const UnilateralConstraintsView& uni;
    const ImpulseResponseCache& responses;
    const PrecomputeWScratch& scratch;
    const SweepOrder& order;
    std::span<float> lambda;
    std::span<float> vel;
    Relaxation relaxation = relaxation_of(options);
    Pass pass{};

    float impulse(std::size_t r) const { return lambda[r]; }
    float update(std::size_t r, float old) const {
        const float row_velocity = response_dot(responses.row(r), vel);
        return (scratch.uni_diagonal[r] * old + (-(uni.position_error[r] + scratch.velocity_bias[r]) - row_velocity)) /
               scratch.uni_effective_diagonal[r];
    }
    float project(std::size_t r, float old, float update) const {
        const float w = uni.tangent_friction[r].is_tangent() ? relaxation.tangent : relaxation.normal;
        return lin_eq_solver::clamp(old + w * (update - old), unilateral_bounds(uni, lambda, r));
    }
    float block_velocity(std::size_t r) const {
        return response_dot(responses.row(r), vel) + uni.position_error[r] + scratch.velocity_bias[r] +
               (scratch.uni_effective_diagonal[r] - scratch.uni_diagonal[r]) * lambda[r];
    }
    std::pair<float, float> bounds(std::size_t r) const { return unilateral_bounds(uni, lambda, r); }
    const float* block_matrix(std::uint32_t b, std::span<const std::uint32_t>) const {
        return scratch.block_matrices.data() + scratch.block_entries[b];
    }
    // Row r's impulse moved from `old` to `updated`: its velocity follows.
    void settle(std::size_t r, float old, float updated, bool) {
        lambda[r] = updated;
        const float delta = updated - old;
        // The over-relaxed sweeps hold a row to its own tolerance alone, as
        // the dense back end's do.
        const float own = options.tolerance / scratch.uni_effective_diagonal[r];
        if (std::abs(delta) > (options.solver_type == SolverType::PGS ? row_tolerance(own, updated) : own)) {
            pass.converged = false;
        }
        if (std::abs(delta) > kApplyThreshold) apply_response(responses.row(r), delta, vel);
        // Changes are finite here: std::max is fmax without its library call.
        if (order.weighed(uni, r)) pass.residual = std::max(pass.residual, std::abs(delta));
    }
};

// One Gauss-Seidel sweep of the equality rows into `pass`; false at a
// non-finite update.
bool equality_sweep(const SolverOptions& options, const EqualityConstraintsView& eq,
                    const ImpulseResponseCache& responses, const PrecomputeWScratch& scratch,
                    std::span<float> eq_lambda, std::span<float> vel, Pass& pass) {
    for (std::size_t l = 0; l < eq_lambda.size(); ++l) {
        const float row_velocity = response_dot(responses.row(l), vel);
        const float old = eq_lambda[l];
        const float effective_diagonal = scratch.eq_effective_diagonal[l];
        const float updated =
            (scratch.eq_diagonal[l] * old + (-eq.position_error[l] - row_velocity)) / effective_diagonal;
        if (!std::isfinite(updated)) return false;
        eq_lambda[l] = updated;
        const float delta = updated - old;
        if (std::abs(delta) > options.tolerance / effective_diagonal) pass.converged = false;
        if (std::abs(delta) > kApplyThreshold) apply_response(responses.row(l), delta, vel);
        pass.residual = std::max(pass.residual, std::abs(delta));
    }
    return true;
}

// Y_i of every row of `rows`, A_ii into `diagonal` and D_i into
// `effective_diagonal`.
template <class Rows>
vorrik_utils::mem::Guard<ImpulseResponseCache> responses_of(ImpulseDynamicSystem& system, FactoredInertia& factored,
                                                           const Rows& rows, std::vector<float>& diagonal,
                                                           std::vector<float>& effective_diagonal) {
    const std::size_t n = rows.jacobian.nrows();
    auto responses = build_impulse_response_cache(system.mass_matrix, factored, rows.jacobian, diagonal, system.pool);
    for (std::size_t i = 0; i < n; ++i) {
        effective_diagonal[i] = diagonal[i] * rows.inv_eff_mass_scale[i] + rows.inv_eff_mass_add[i];
    }
    return responses;
}

}  // namespace

vorrik_utils::mem::Guard<ImpulseResponseCache> build_impulse_response_cache(
    const as::DiagonalBlockMatrixViewMut& mass_matrix, FactoredInertia& factored, const as::CsrMatrixView& jacobian,
    std::span<float> diagonal, vorrik_utils::mem::ObjectPools& pool) {
    auto guard = pool.take<ImpulseResponseCache>();
    ImpulseResponseCache& cache = *guard;
    const std::size_t rows = jacobian.nrows();
    check::eq(diagonal.size(), rows);
    check::matrix_index(mass_matrix.row_to_block.size() <= std::numeric_limits<std::uint32_t>::max());
    // A row's response fills at most the rows of each block its entries
    // touch up to the part's last entry (the half solve passes entries only
    // to lower rows): sizing for that, not a guess per row, keeps a pile's
    // cache from growing by doubling. Every entry is written before it is
    // read, so the last step's are overwritten, not cleared.
    std::size_t bound = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        const as::CsVecView j = jacobian.row(i);
        for (std::size_t p = 0; p < j.indices.size();) {
            check::matrix_index(j.indices[p] < mass_matrix.row_to_block.size());
            const std::size_t block = mass_matrix.row_to_block[j.indices[p]];
            check::matrix_index(block + 1 < mass_matrix.block_row_offsets.size());
            const std::size_t r1 = mass_matrix.block_row_offsets[block + 1];
            std::size_t last = j.indices[p];
            do last = std::max<std::size_t>(last, j.indices[p++]);
            while (p < j.indices.size() && j.indices[p] < r1);
            bound += last + 1 - mass_matrix.block_row_offsets[block];
        }
    }
    // The entries stay within the bound, so every offset fits.
    as::narrow_index(bound);
    cache.row_offsets.resize(rows + 1);
    cache.col_indices.resize(bound);
    cache.values.resize(bound);
    std::uint32_t* const offsets = cache.row_offsets.data();
    std::uint32_t* const col_indices = cache.col_indices.data();
    float* const values = cache.values.data();
    std::size_t count = 0;
    offsets[0] = 0;
    std::vector<float>& x = cache.block_scratch;
    for (std::size_t i = 0; i < rows; ++i) {
        const as::CsVecView j = jacobian.row(i);
        float a = 0.0f;
        for (std::size_t p = 0; p < j.indices.size();) {
            const RowBlockPart part = half_solve_row_part(mass_matrix, factored, j, p, x);
            check::matrix_index(part.head <= x.size() && count + part.head <= bound);
            // Past its head the part is zero, and a zero adds nothing to the
            // sum of squares, which is never below +0.
            for (std::size_t k = 0; k < part.head; ++k) {
                const float e = x[k];
                if (e != 0.0f) {
                    a += e * e;
                    col_indices[count] = static_cast<std::uint32_t>(part.first_row + k);
                    values[count] = e;
                    ++count;
                }
            }
            p = part.end;
        }
        offsets[i + 1] = static_cast<std::uint32_t>(count);
        diagonal[i] = a;
    }
    cache.col_indices.resize(count);
    cache.values.resize(count);
    return guard;
}

void warm_start_apply(const ImpulseResponseCache& cache, std::span<const float> impulse, std::size_t num_rows,
                      std::span<float> u) {
    check::matrix_index(num_rows <= impulse.size() && num_rows + 1 <= cache.row_offsets.size());
    for (std::size_t r = 0; r < num_rows; ++r) {
        if (impulse[r] == 0.0f) continue;
        apply_response(cache.row(r), impulse[r], u);
    }
}

namespace {

// The unilateral rows' responses, diagonals, bounce and blocks, ready to sweep.
vorrik_utils::mem::Guard<ImpulseResponseCache> prepare_unilateral(ImpulseDynamicSystem& system,
                                                                  FactoredInertia& factored,
                                                                  PrecomputeWScratch& scratch) {
    const UnilateralConstraintsView& uni = system.constraints->unilateral;
    const std::size_t nu = uni.num_rows();
    auto responses = responses_of(system, factored, uni, scratch.uni_diagonal, scratch.uni_effective_diagonal);
    for (std::size_t i = 0; i < nu; ++i) {
        scratch.velocity_bias[i] = uni.bounciness[i] * uni.jacobian.row(i).dot(system.v);
    }
    if (system.options.solver_type == SolverType::PGS) {
        scratch.blocks.find(uni);
    } else {
        scratch.blocks.keep_apart(nu);
    }
    block_matrices(scratch.blocks, *responses, scratch.uni_effective_diagonal, scratch);
    return responses;
}

// The impulses, clamped into their bounds, applied to u.
void warm_start(ImpulseDynamicSystem& system, const ImpulseResponseCache& eq_responses,
                const ImpulseResponseCache& uni_responses, std::span<float> vel) {
    const UnilateralConstraintsView& uni = system.constraints->unilateral;
    const std::size_t ne = system.num_equality_rows(), nu = system.num_unilateral_rows();
    std::span<float> lambda = system.lambda;
    for (std::size_t i = 0; i < nu; ++i) lambda[i] = lin_eq_solver::clamp(lambda[i], unilateral_bounds(uni, lambda, i));
    if (ne > 0) warm_start_apply(eq_responses, system.eq_lambda, ne, vel);
    if (nu > 0) warm_start_apply(uni_responses, lambda, nu, vel);
}

// The impulses become `mixing`'s proposal held within their bounds, the
// normals first as the friction rows' bounds follow them, and u follows.
void take_mixed(const UnilateralConstraintsView& uni, const ImpulseResponseCache& responses, ImpulseMixing& mixing,
                std::span<float> lambda, std::span<float> vel) {
    for (const bool tangents : {false, true}) {
        for (std::size_t i = 0; i < lambda.size(); ++i) {
            if (uni.tangent_friction[i].is_tangent() != tangents) continue;
            const float held = lin_eq_solver::clamp(mixing.mixed(i), unilateral_bounds(uni, lambda, i));
            const float delta = held - lambda[i];
            lambda[i] = held;
            if (std::abs(delta) > kApplyThreshold) apply_response(responses.row(i), delta, vel);
        }
    }
    mixing.took();
}

// Sweeps the equality rows, then the unilateral ones, until both families
// stop, one hits a non-finite update or the sweeps reach the cap.
void iterate_families(ImpulseDynamicSystem& system, const ImpulseResponseCache& eq_responses,
                      const ImpulseResponseCache& uni_responses, const PrecomputeWScratch& scratch,
                      ImpulseMixing& mixing, std::span<float> vel, IslandSolverOutput& output) {
    const SolverOptions& options = system.options;
    const UnilateralConstraintsView& uni = system.constraints->unilateral;
    const std::size_t ne = system.num_equality_rows(), nu = system.num_unilateral_rows();
    const std::span<float> eq_lambda = system.eq_lambda;
    std::uint64_t sweeps = 0;
    // A family with rows counts as unconverged until it completes a pass.
    Pass last_e{0.0f, ne == 0}, last_u{0.0f, nu == 0};
    bool non_finite_e = false, non_finite_u = false;
    FixedPointStop stop_e;
    SweepSchedule schedule(sweep_order(options.solver_type, uni, system.mass_matrix));
    SparseRows rows{options, uni, uni_responses, scratch, schedule.order(), system.lambda, vel};
    // Bodies resting on each other, swept forward and back, mix their
    // impulses at each period's end.
    const bool mixes = options.solver_type == SolverType::PGS && schedule.order().period == kAlternatingPeriod;
    if (mixes) mixing.start(system.lambda);
    while (options.max_iterations > 0) {
        ++sweeps;
        Pass pass_e;
        non_finite_e = !equality_sweep(options, system.constraints->equality, eq_responses, scratch, eq_lambda, vel, pass_e);
        if (non_finite_e) break;
        pass_e.converged = stop_e.converged(pass_e.converged, pass_e.residual, eq_lambda, options.tolerance);
        last_e = pass_e;
        rows.pass = Pass{};
        non_finite_u = !block_sweep(rows, scratch.blocks, schedule.backward());
        if (non_finite_u) break;
        rows.pass.converged = schedule.converged(rows.pass.converged, rows.pass.residual, system.lambda, options.tolerance);
        last_u = rows.pass;
        if (mixes && !schedule.backward() && (!last_u.converged || !mixing.judged())) {
            const bool mix = mixing.wants_mix(system.lambda, options.tolerance);
            last_u.converged = last_u.converged && mixing.judged();
            if (!last_u.converged) {
                if (mix) take_mixed(uni, uni_responses, mixing, system.lambda, vel);
                mixing.started(system.lambda);
            }
        }
        if ((last_e.converged && last_u.converged) || sweeps == options.max_iterations) break;
    }
    // A family is flagged when it met a non-finite update or ended unconverged.
    if (ne > 0) output.equality_iter_result = {sweeps, last_e.residual, non_finite_e || !last_e.converged, stop_e.reason()};
    if (nu > 0) {
        output.unilateral_iter_result = {sweeps, last_u.residual, non_finite_u || !last_u.converged, schedule.reason()};
    }
}

}  // namespace

IslandSolverOutput solve_sparse(ImpulseDynamicSystem& system) {
    const auto start = std::chrono::steady_clock::now();
    system.validate();
    IslandSolverOutput output;
    const SolverOptions& options = system.options;
    const std::size_t n = system.v.size();
    const std::size_t ne = system.num_equality_rows();
    const std::size_t nu = system.num_unilateral_rows();
    output.num_equality_rows = ne;
    output.num_unilateral_rows = nu;
    if (nu > 0) {
        if (options.solver_type == SolverType::Newton) {
            vorrik_utils::panic("Newton must be dispatched before the sparse PGS backend");
        }
        if (options.solver_type == SolverType::PSOR) check_relaxation(options.relaxation);
    }

    auto velocity_guard = system.pool.take_sized<float>(n);
    auto momentum_guard = system.pool.take_sized<float>(n);
    auto factored = system.pool.take<FactoredInertia>();
    // The sweeps work on u = L v, where a row's velocity and its response
    // are both its half-solved row: no second half per row.
    std::span<float> vel(*velocity_guard);
    compute_free_half_velocity(system, *factored, *momentum_guard, vel);

    if (system.constraints) {
        auto scratch_guard = system.pool.take<PrecomputeWScratch>();
        PrecomputeWScratch& scratch = *scratch_guard;
        scratch.eq_diagonal.assign(ne, 0.0f);
        scratch.eq_effective_diagonal.assign(ne, 0.0f);
        scratch.uni_diagonal.assign(nu, 0.0f);
        scratch.uni_effective_diagonal.assign(nu, 0.0f);
        scratch.velocity_bias.assign(nu, 0.0f);
        const auto eq_responses = responses_of(system, *factored, system.constraints->equality, scratch.eq_diagonal,
                                               scratch.eq_effective_diagonal);
        const auto uni_responses = prepare_unilateral(system, *factored, scratch);
        warm_start(system, *eq_responses, *uni_responses, vel);
        auto mixing = system.pool.take<ImpulseMixing>();
        iterate_families(system, *eq_responses, *uni_responses, scratch, *mixing, vel, output);
    }

    solve_factor_factored_inertia_matrix(system.mass_matrix, *factored, vel);
    for (std::size_t j = 0; j < n; ++j) {
        system.acceleration[j] = (vel[j] - system.v[j]) / system.dt;
        system.v[j] = vel[j];
    }
    output.thread_id = current_thread_id();
    output.elapsed = elapsed_since(start);
    return output;
}

}  // namespace rararerud_core::solver
