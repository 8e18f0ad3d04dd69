#include "rararerud_core/solver/dense.hpp"

#include "rararerud_core/solver/block_sweep.hpp"
#include "rararerud_core/solver/common.hpp"
#include "rararerud_core/solver/fixed_point_stop.hpp"
#include "rararerud_core/solver/iteration.hpp"
#include "rararerud_core/solver/normal_blocks.hpp"
#include "rararerud_core/solver/sweep_direction.hpp"
#include "rararerud_core/solver/sweep_schedule.hpp"
#include "rararerud_core/solver/unilateral_bounds.hpp"

#include <lin_eq_solver/sweeps.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <vector>

namespace rararerud_core::solver {
namespace as = algebra_sparse;
namespace ls = lin_eq_solver;
namespace check = vorrik_utils::check;

namespace {

using Mat = Eigen::Map<Eigen::MatrixXf>;
using Vec = Eigen::Map<Eigen::VectorXf>;

// The dense working matrices of one solve. Pooled per thread so that their
// storage is reused from island to island.
struct DenseScratch {
    // Symbols as in the header.
    std::vector<float> v_free;                // v_f
    std::vector<float> momentum;              // M (v + dt a) + dt (f - c)
    std::vector<float> eq_half;               // Y_e, n_e x n
    std::vector<float> uni_half;              // Y_u, n_u x n
    std::vector<float> eq_delassus;           // D_ee, regularised
    std::vector<float> schur_complement;      // A^T, that is A kept row by row: D_uu, less D_ue D_ee^-1 D_ue^T
                                              // with equality rows
    std::vector<float> coupling;              // D_ue
    std::vector<float> eq_delassus_inverse;   // D_ee^-1
    std::vector<float> coupling_eq_inverse;   // D_ue D_ee^-1
    std::vector<float> eq_delassus_work;      // copy of D_ee consumed by the inversion
    std::vector<float> uni_rhs;               // b_u
    std::vector<float> eq_rhs;                // b_e
    std::vector<float> eq_inverse_rhs;        // D_ee^-1 b_e
    std::vector<float> half_impulse;          // Y_u^T lambda_u, then + Y_e^T lambda_e
    std::vector<float> uni_entry_velocity;    // J_u v
    std::vector<Eigen::Index> support;        // where the non-zero columns of one row of Y start
    std::vector<std::uint64_t> masks;         // per row of Y, its non-zero columns as bits
    NormalBlocks blocks;                      // rows the projected sweeps solve together
};

// Uninitialised: every caller writes each element before reading it.
Mat matrix(std::vector<float>& storage, std::size_t rows, std::size_t cols) {
    storage.resize(rows * cols);
    return Mat(storage.data(), Eigen::Index(rows), Eigen::Index(cols));
}

Vec vector(std::vector<float>& storage, std::size_t n) {
    storage.resize(n);
    return Vec(storage.data(), Eigen::Index(n));
}

std::span<float> span_of(Vec& v) { return {v.data(), std::size_t(v.size())}; }

using StridedMat = Eigen::Map<const Eigen::MatrixXf, 0, Eigen::Stride<Eigen::Dynamic, Eigen::Dynamic>>;

// The matrix whose transpose `a_t` holds: its rows are contiguous, which is
// how each sweep reads them.
StridedMat transposed(const Mat& a_t) {
    return StridedMat(a_t.data(), a_t.cols(), a_t.rows(), Eigen::Stride<Eigen::Dynamic, Eigen::Dynamic>(1, a_t.rows()));
}

// J's compressed rows with their offsets checked once (each row's start not
// past its end, the last end inside the lists), so that the loops below read
// the entries of every row without a check per row.
void check_rows(const as::CsrMatrixView& j) {
    const std::size_t rows = j.nrows();
    for (std::size_t r = 0; r < rows; ++r) {
        if (j.row_offsets[r] > j.row_offsets[r + 1]) (void)j.row(r);
    }
    if (rows > 0) (void)j.row(rows - 1);
}

// out_k = J x_k from J's compressed rows, for one or two vectors x_k in one
// pass over J.
void multiply_rows(const as::CsrMatrixView& j, std::span<const float> x, Vec out, std::span<const float> x2 = {},
                   float* out2 = nullptr) {
    for (std::size_t r = 0; r < j.nrows(); ++r) {
        float sum = 0.0f;
        float sum2 = 0.0f;
        for (std::size_t p = j.row_offsets[r]; p < j.row_offsets[r + 1]; ++p) {
            sum += j.values[p] * x[j.col_indices[p]];
            if (out2 != nullptr) sum2 += j.values[p] * x2[j.col_indices[p]];
        }
        out[Eigen::Index(r)] = sum;
        if (out2 != nullptr) out2[r] = sum2;
    }
}

// Y = J L^-1 with M~ = L^T L factored in `factored`: J's rows through the
// first half of a solve, all rows at once.
void half_rows(const ImpulseDynamicSystem& system, FactoredInertia& factored, const as::CsrMatrixView& j, Mat y) {
    y.setZero();
    for (std::size_t r = 0; r < j.nrows(); ++r) {
        for (std::size_t p = j.row_offsets[r]; p < j.row_offsets[r + 1]; ++p) {
            check::matrix_index(j.col_indices[p] < std::size_t(y.cols()));
            y(Eigen::Index(r), Eigen::Index(j.col_indices[p])) = j.values[p];
        }
    }
    solve_transposed_factored_inertia_matrix(system.mass_matrix, factored,
                                             as::DenseMatrixMut(y.data(), y.rows(), y.cols(), Eigen::OuterStride<>(y.rows())));
}

constexpr Eigen::Index kLanes = 8;
using Lanes = Eigen::Matrix<float, kLanes, 1>;

// Marks in `masks[r]` bit c for every non-zero Y(r, c), c < 64, column by
// column so that the compares run down contiguous columns.
void nonzero_masks(const Mat& y, std::vector<std::uint64_t>& masks) {
    const Eigen::Index rows = y.rows();
    masks.assign(std::size_t(rows), 0);
    std::uint64_t* const m = masks.data();
    for (Eigen::Index c = 0; c < y.cols(); ++c) {
        const float* column = y.data() + c * rows;
        for (Eigen::Index r = 0; r < rows; ++r) m[r] |= std::uint64_t(column[r] != 0.0f) << c;
    }
}

// Copies the lower triangle of square `a` into its upper triangle: blocks of
// eight by eight off the diagonal as fixed-size transposes, the rest entry by
// entry.
void mirror_lower(Mat a) {
    using Block = Eigen::Map<Eigen::Matrix<float, kLanes, kLanes>, 0, Eigen::OuterStride<>>;
    const Eigen::Index n = a.rows();
    float* const d = a.data();
    const Eigen::Index full = n / kLanes * kLanes;
    for (Eigen::Index j0 = 0; j0 < full; j0 += kLanes) {
        for (Eigen::Index i0 = j0 + kLanes; i0 < full; i0 += kLanes) {
            Block(d + i0 * n + j0, Eigen::OuterStride<>(n)) = Block(d + j0 * n + i0, Eigen::OuterStride<>(n)).transpose();
        }
    }
    for (Eigen::Index j = 0; j < n; ++j) {
        const Eigen::Index block_end = std::min((j / kLanes + 1) * kLanes, n);
        for (Eigen::Index i = j + 1; i < block_end; ++i) d[i * n + j] = d[j * n + i];
        for (Eigen::Index i = std::max(block_end, full); i < n; ++i) d[i * n + j] = d[j * n + i];
    }
}

// A = Y Y^T. A row of Y is non-zero only on its DOFs' paths to the root (the
// half solve along the tree keeps J's pattern, closed over ancestors), so
// column j of A's lower triangle sums over row j's non-zeros alone, eight
// rows of Y at a time, up to four such blocks sharing each of row j's
// entries; the upper triangle mirrors it, so that A is exactly symmetric.
void gram(const Mat& y, Mat a, DenseScratch& s) {
    const Eigen::Index rows = y.rows();
    const Eigen::Index n = y.cols();
    // Where each non-zero column of row j starts in Y, ascending.
    std::vector<Eigen::Index>& starts = s.support;
    starts.resize(std::size_t(n));
    const bool masked = n <= 64;
    if (masked) nonzero_masks(y, s.masks);
    const float* const yd = y.data();
    float* const ad = a.data();
    for (Eigen::Index j = 0; j < rows; ++j) {
        Eigen::Index count = 0;
        if (masked) {
            for (std::uint64_t m = s.masks[std::size_t(j)]; m != 0; m &= m - 1) {
                starts[std::size_t(count++)] = Eigen::Index(std::countr_zero(m)) * rows;
            }
        } else {
            for (Eigen::Index c = 0; c < n; ++c) {
                starts[std::size_t(count)] = c * rows;
                count += yd[c * rows + j] != 0.0f ? 1 : 0;
            }
        }
        const Eigen::Index* const cs = starts.data();
        // B blocks of eight rows from i0 on.
        // Even and odd non-zeros sum apart, so that no add waits on the one
        // before it.
        const auto blocks = [&]<int B>(Eigen::Index i0) {
            std::array<Lanes, 2 * B> acc;
            for (Lanes& l : acc) l.setZero();
            Eigen::Index k = 0;
            for (; k + 1 < count; k += 2) {
                const float* even = yd + cs[k];
                const float* odd = yd + cs[k + 1];
                const float w_even = even[j];
                const float w_odd = odd[j];
                for (int b = 0; b < B; ++b) {
                    acc[std::size_t(b)] += Eigen::Map<const Lanes>(even + i0 + b * kLanes) * w_even;
                    acc[std::size_t(B + b)] += Eigen::Map<const Lanes>(odd + i0 + b * kLanes) * w_odd;
                }
            }
            if (k < count) {
                const float* column = yd + cs[k];
                for (int b = 0; b < B; ++b) acc[std::size_t(b)] += Eigen::Map<const Lanes>(column + i0 + b * kLanes) * column[j];
            }
            for (int b = 0; b < B; ++b) {
                Eigen::Map<Lanes>(ad + j * rows + i0 + b * kLanes) = acc[std::size_t(b)] + acc[std::size_t(B + b)];
            }
        };
        Eigen::Index i0 = j;
        for (; i0 + 4 * kLanes <= rows; i0 += 4 * kLanes) blocks.template operator()<4>(i0);
        for (; i0 + 2 * kLanes <= rows; i0 += 2 * kLanes) blocks.template operator()<2>(i0);
        for (; i0 + kLanes <= rows; i0 += kLanes) blocks.template operator()<1>(i0);
        if (i0 == rows) continue;
        // A block that would run past the last row is moved up to end at it;
        // what it writes above the diagonal the mirror overwrites.
        if (rows >= kLanes) {
            blocks.template operator()<1>(rows - kLanes);
            continue;
        }
        for (; i0 < rows; ++i0) {
            float sum = 0.0f;
            for (Eigen::Index k = 0; k < count; ++k) sum += yd[cs[k] + i0] * yd[cs[k] + j];
            ad[j * rows + i0] = sum;
        }
    }
    mirror_lower(a);
}

// Gauss-Jordan with partial pivoting; a zero or non-finite pivot is singular.
void invert_or_fail(Mat work, Mat inverse) {
    const Eigen::Index n = work.rows();
    inverse.setIdentity();
    for (Eigen::Index c = 0; c < n; ++c) {
        Eigen::Index pivot_row = c;
        work.col(c).tail(n - c).cwiseAbs().maxCoeff(&pivot_row);
        pivot_row += c;
        const float pivot = work(pivot_row, c);
        if (pivot == 0.0f || !std::isfinite(pivot)) throw FactorisationError("inverse failed");
        work.row(c).swap(work.row(pivot_row));
        inverse.row(c).swap(inverse.row(pivot_row));
        const float inv_pivot = 1.0f / pivot;
        work.row(c) *= inv_pivot;
        inverse.row(c) *= inv_pivot;
        for (Eigen::Index r = 0; r < n; ++r) {
            if (r == c) continue;
            const float factor = work(r, c);
            if (factor == 0.0f) continue;
            work.row(r) -= factor * work.row(c);
            inverse.row(r) -= factor * inverse.row(c);
        }
    }
    if (!inverse.allFinite()) throw FactorisationError("inverse failed");
}

struct UnilateralBounds {
    const UnilateralConstraintsView* view;

    std::pair<float, float> operator()(Eigen::Index i, const auto& x) const {
        return unilateral_bounds(*view, std::span<const float>(x.data(), std::size_t(x.size())), std::size_t(i));
    }
};

struct PvsorFactor {
    const UnilateralConstraintsView* view;
    float operator()(Eigen::Index i) const { return view->tangent_friction[std::size_t(i)].is_tangent() ? 1.0f : 0.5f; }
};

// The dense rows as `block_sweep` reads them. A block's rows always weigh in
// the stop; a row alone only as `order` says.
struct DenseRows {
    ls::MixedDLCP<UnilateralBounds>& p;
    const SweepOrder& order;
    Eigen::Index n;
    std::array<float, kMaxBlockRows * kMaxBlockRows> a_bb{};
    ls::StepOutcome outcome{};

    float impulse(std::size_t r) const { return p.x[Eigen::Index(r)]; }
    float update(std::size_t r, float old) const {
        const auto i = Eigen::Index(r);
        const float aii = p.a(i, i);
        return (aii * old - p.b[i] - ls::detail::row_product(p.a, p.x, i, n)) / aii;
    }
    float project(std::size_t r, float, float update) const { return ls::clamp(update, p.get_bound(Eigen::Index(r))); }
    float block_velocity(std::size_t r) const {
        return ls::detail::row_product(p.a, p.x, Eigen::Index(r), n) + p.b[Eigen::Index(r)];
    }
    std::pair<float, float> bounds(std::size_t r) const { return p.get_bound(Eigen::Index(r)); }
    const float* block_matrix(std::uint32_t, std::span<const std::uint32_t> members) {
        const std::size_t k = members.size();
        for (std::size_t m = 0; m < k; ++m) {
            for (std::size_t q = 0; q < k; ++q) a_bb[m * k + q] = p.a(Eigen::Index(members[m]), Eigen::Index(members[q]));
        }
        return a_bb.data();
    }
    void settle(std::size_t r, float old, float updated, bool in_block) {
        p.x[Eigen::Index(r)] = updated;
        const float tolerance = row_tolerance(p.tolerance[Eigen::Index(r)], updated);
        if (in_block || order.weighed(*p.bounds.view, r)) {
            ls::record_delta(outcome, updated, old, tolerance);
        } else if (std::abs(updated - old) > tolerance) {
            outcome.status = ls::kNotConverged;
        }
    }
};

// One projected Gauss-Seidel sweep of `p`, in row order or `backward`.
ls::StepOutcome dense_block_sweep(ls::MixedDLCP<UnilateralBounds>& p, const NormalBlocks& blocks,
                                  const SweepOrder& order, bool backward) {
    const Eigen::Index n = p.a.rows();
    ls::check_problem_size(n, p.a.cols(), p.b.size(), p.x.size(), p.tolerance.size());
    check::eq(blocks.role.size(), std::size_t(n));
    DenseRows rows{p, order, n};
    if (!block_sweep(rows, blocks, backward)) return {0.0f, 0.0f, ls::kNonFinite};
    return rows.outcome;
}

// Sweeps a PGS solve takes with the normal blocks alone. Most solves end
// within them; one that does not creeps along rows that couple strongly, and
// its sweeps from then on solve those rows together. A body alone keeps its
// normal blocks: its friction rows weigh in the stop, each slip its own
// motion, and solved together the corners' friction rows left a 200 kg
// hull rocking at 0.028 rad/s.
constexpr std::uint64_t kSweepsBeforeCoupling = 14;

// Whether a solve that starts in `order` couples rows: one swept one way
// over more than a body alone. Bodies resting on each other (swept forward and back) keep
// their normal blocks: a stack of `Hard` boxes solved so at a loose
// tolerance drifted 20 µm in 10 s (10 asked).
bool couples(const SweepOrder& order) { return order.period == 1 && !order.friction_weighed; }

// The sweeps of `options`' type over `problem` until they stop.
IslandIterationResult sweep_unilateral(const SolverOptions& options, ls::MixedDLCP<UnilateralBounds>& problem,
                                       const UnilateralConstraintsView& view, SweepSchedule& schedule,
                                       NormalBlocks& blocks) {
    const std::span<const float> impulses(problem.x.data(), std::size_t(problem.x.size()));
    const auto judged = [&](ls::StepOutcome outcome) {
        return judged_outcome(schedule, outcome, impulses, options.tolerance);
    };
    switch (options.solver_type) {
        case SolverType::PVSOR: {
            const ls::DynSoR<PvsorFactor> sweep{PvsorFactor{&view}};
            problem.clamp_x();
            return iterate(options.max_iterations, [&] { return judged(sweep.step(problem)); });
        }
        case SolverType::PSOR: {
            check_relaxation(options.relaxation);
            const ls::SoR sweep{options.relaxation};
            problem.clamp_x();
            return iterate(options.max_iterations, [&] { return judged(sweep.step(problem)); });
        }
        case SolverType::Newton:
            check::unreachable("Newton must be dispatched before the dense PGS backend");
        case SolverType::PGS: break;
    }
    problem.clamp_x();
    blocks.find(view);
    std::uint64_t sweep = 0;
    // Judged on the order the solve starts in: one-way sweeps may turn to
    // alternating before they couple.
    const bool may_couple = couples(schedule.order());
    return iterate(options.max_iterations, [&] {
        if (sweep++ == kSweepsBeforeCoupling && may_couple) {
            blocks.couple(view, [&](std::size_t i, std::size_t j) { return problem.a(Eigen::Index(i), Eigen::Index(j)); });
        }
        const bool backward = schedule.backward();
        return judged(dense_block_sweep(problem, blocks, schedule.order(), backward));
    });
}

IslandIterationResult iterate_unilateral(const SolverOptions& options, ls::MixedDLCP<UnilateralBounds>& problem,
                                         const UnilateralConstraintsView& view,
                                         const as::DiagonalBlockMatrixViewMut& mass_matrix, NormalBlocks& blocks) {
    SweepSchedule schedule(sweep_order(options.solver_type, view, mass_matrix));
    IslandIterationResult result = sweep_unilateral(options, problem, view, schedule, blocks);
    result.stop = schedule.reason();
    return result;
}

}  // namespace

void compute_tol0(const Eigen::Ref<const Eigen::MatrixXf>& matrix, std::span<float> out, float tolerance) {
    check::eq(std::size_t(matrix.rows()), std::size_t(matrix.cols()));
    check::eq(out.size(), std::size_t(matrix.rows()));
    const Eigen::Index n = matrix.rows();
    for (Eigen::Index i = 0; i < matrix.cols(); ++i) {
        const float* column = &matrix.coeffRef(0, i);
        // Eight running maxima side by side. The maximum keeps its first
        // argument when the other is NaN (as std::max does), so a NaN entry
        // is passed over.
        Lanes lanes = Lanes::Zero();
        Eigen::Index k = 0;
        for (; k + kLanes <= n; k += kLanes) lanes = lanes.cwiseMax(Eigen::Map<const Lanes>(column + k).cwiseAbs());
        float d = lanes.maxCoeff();
        for (; k < n; ++k) {
            const float e = std::abs(column[k]);
            d = e > d ? e : d;
        }
        out[std::size_t(i)] = tolerance / d;
    }
}

IslandSolverOutput solve_dense(ImpulseDynamicSystem& system) {
    const auto start = std::chrono::steady_clock::now();
    system.validate();
    IslandSolverOutput output;
    const std::size_t n = system.v.size();
    const std::size_t ne = system.num_equality_rows();
    const std::size_t nu = system.num_unilateral_rows();
    output.num_equality_rows = ne;
    output.num_unilateral_rows = nu;

    if (ne + nu == 0) {
        integrate_without_rows(system);
        output.elapsed = elapsed_since(start);
        output.thread_id = current_thread_id();
        return output;
    }

    const SolverOptions& options = system.options;
    const UnilateralConstraintsView& uni = system.constraints->unilateral;
    const EqualityConstraintsView& eq = system.constraints->equality;
    check_rows(uni.jacobian);
    check_rows(eq.jacobian);
    auto scratch_guard = system.pool.take<DenseScratch>();
    DenseScratch& s = *scratch_guard;

    Vec v_free = vector(s.v_free, n);
    Vec momentum = vector(s.momentum, n);

    // M~ is factored as L^T L along its tree and never inverted: with
    // Y = J L^-1, J M~^-1 J'^T = Y Y'^T.
    auto factored = system.pool.take<FactoredInertia>();
    compute_free_velocity_factored(system, *factored, span_of(momentum), span_of(v_free));
    Mat eq_half = matrix(s.eq_half, ne, n);
    Mat uni_half = matrix(s.uni_half, nu, n);
    half_rows(system, *factored, eq.jacobian, eq_half);
    half_rows(system, *factored, uni.jacobian, uni_half);

    Mat eq_delassus = matrix(s.eq_delassus, ne, ne);
    if (ne > 0) {
        gram(eq_half, eq_delassus, s);
        scale_add_diag_elements(eq_delassus, eq.inv_eff_mass_scale, eq.inv_eff_mass_add);
    }

    Eigen::Map<Eigen::VectorXf> lambda(system.lambda.data(), Eigen::Index(nu));
    Eigen::Map<Eigen::VectorXf> eq_lambda(system.eq_lambda.data(), Eigen::Index(ne));
    Vec eq_rhs = vector(s.eq_rhs, ne);
    if (ne > 0) {
        multiply_rows(eq.jacobian, span_of(v_free), eq_rhs);
        for (std::size_t i = 0; i < ne; ++i) eq_rhs[Eigen::Index(i)] += eq.position_error[i];
    }
    Vec half_impulse = vector(s.half_impulse, n);
    auto tol_e = system.pool.take_sized<float>(ne);
    auto tol_u = system.pool.take_sized<float>(nu);

    if (nu > 0) {
        // A is symmetric up to rounding; its transpose is formed so that the
        // sweeps read its rows contiguously.
        Mat schur_complement_t = matrix(s.schur_complement, nu, nu);
        gram(uni_half, schur_complement_t, s);
        Vec uni_rhs = vector(s.uni_rhs, nu);
        Vec uni_entry_velocity = vector(s.uni_entry_velocity, nu);
        multiply_rows(uni.jacobian, span_of(v_free), uni_rhs, system.v, uni_entry_velocity.data());
        if (ne > 0) {
            Mat coupling = matrix(s.coupling, nu, ne);
            coupling.noalias() = uni_half * eq_half.transpose();
            Mat eq_delassus_work = matrix(s.eq_delassus_work, ne, ne);
            eq_delassus_work = eq_delassus;
            Mat eq_delassus_inverse = matrix(s.eq_delassus_inverse, ne, ne);
            invert_or_fail(eq_delassus_work, eq_delassus_inverse);
            Mat coupling_eq_inverse = matrix(s.coupling_eq_inverse, nu, ne);
            coupling_eq_inverse.noalias() = coupling * eq_delassus_inverse;
            schur_complement_t.noalias() -= coupling * coupling_eq_inverse.transpose();
            Vec eq_inverse_rhs = vector(s.eq_inverse_rhs, ne);
            eq_inverse_rhs.noalias() = eq_delassus_inverse * eq_rhs;
            uni_rhs.noalias() -= coupling * eq_inverse_rhs;
        }
        // Only a sweep reads the tolerances.
        if (options.max_iterations > 0) compute_tol0(schur_complement_t, *tol_u, options.tolerance);
        scale_add_diag_elements(schur_complement_t, uni.inv_eff_mass_scale, uni.inv_eff_mass_add);
        for (std::size_t i = 0; i < nu; ++i) {
            const auto ii = Eigen::Index(i);
            uni_rhs[ii] = uni_rhs[ii] + uni.position_error[i] + uni.bounciness[i] * uni_entry_velocity[ii];
        }
        const Eigen::Map<const Eigen::VectorXf> tol(tol_u->data(), Eigen::Index(nu));
        ls::MixedDLCP<UnilateralBounds> problem{transposed(schur_complement_t), uni_rhs, lambda, UnilateralBounds{&uni}, tol};
        output.unilateral_iter_result = iterate_unilateral(options, problem, uni, system.mass_matrix, s.blocks);
        half_impulse.noalias() = uni_half.transpose() * lambda;
    } else {
        half_impulse.setZero();
    }

    if (ne > 0) {
        // J_e M~^-1 J_u^T lambda_u = Y_e (Y_u^T lambda_u).
        if (nu > 0) eq_rhs.noalias() += eq_half * half_impulse;
        if (options.max_iterations > 0) compute_tol0(eq_delassus, *tol_e, options.tolerance);
        const Eigen::Map<const Eigen::VectorXf> tol(tol_e->data(), Eigen::Index(ne));
        ls::LinearEquations problem{eq_delassus, eq_rhs, eq_lambda, tol};
        const std::span<const float> impulses(eq_lambda.data(), ne);
        FixedPointStop stop;
        output.equality_iter_result = iterate(options.max_iterations, [&] {
            return judged_outcome(stop, ls::GaussSeidel{}.step(problem), impulses, options.tolerance);
        });
        output.equality_iter_result.stop = stop.reason();
        half_impulse.noalias() += eq_half.transpose() * eq_lambda;
    }

    // M~^-1 (J_u^T lambda_u + J_e^T lambda_e) = L^-1 (Y_u^T lambda_u + Y_e^T lambda_e).
    solve_factor_factored_inertia_matrix(system.mass_matrix, *factored, span_of(half_impulse));
    Vec& v_new = v_free;  // v_free is not needed any more
    v_new += half_impulse;
    for (std::size_t j = 0; j < n; ++j) {
        system.acceleration[j] = (v_new[Eigen::Index(j)] - system.v[j]) / system.dt;
        system.v[j] = v_new[Eigen::Index(j)];
    }
    output.elapsed = elapsed_since(start);
    output.thread_id = current_thread_id();
    return output;
}

}  // namespace rararerud_core::solver
