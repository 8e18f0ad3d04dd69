// Primal Newton solve (dense and sparse) of one island of 30 and one of 300 rows (the shapes of
// the PGS benchmarks: mass groups of 6 DOFs, contacts of a normal and two
// friction rows, box-bounded limits, equality rows), with PGS on the same
// islands for reference.

#include "allocation_counter.hpp"

#include <rararerud_core/solver/dense.hpp>
#include <rararerud_core/solver/primal_newton.hpp>
#include <rararerud_core/solver/sparse.hpp>

#include <algebra_sparse/csr.hpp>
#include <algebra_sparse/ltl.hpp>

#include <Eigen/Core>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace sv = rararerud_core::solver;

namespace {

// make_island fills an Island with random but repeatable data in the sizes given here, and run
// solves it again and again with the solver function it is passed. A contact adds three unilateral
// rows, a limit one, and an equality one row in a separate matrix. Since a solve overwrites part
// of the island, each step first restores it and then builds a new system from its arrays. The
// Newton and PGS entries share this path, so they differ only in solver type and solve function.
struct IslandShape {
    std::size_t groups;
    std::size_t contacts;
    std::size_t limits;
    std::size_t equalities;
};

// 8 contacts of 3 rows and 3 limits make 27 unilateral rows, plus 3 equalities: 30 rows over 3 * 6
// = 18 DOFs.
constexpr IslandShape kRows30{3, 8, 3, 3};
// 80 * 3 + 30 + 30 = 300 rows over 60 DOFs.
constexpr IslandShape kRows300{10, 80, 30, 30};
constexpr std::size_t kGroupDofs = 6;
// The largest finite float, used as an upper bound that is open in practice without bringing
// infinity into the arithmetic.
constexpr float kBig = 3.4028235e38f;

// One island owned by value; `pristine_*` restore what a solve overwrites.
struct Island {
    // The first two are running offsets and so start with 0: three groups give rows 0, 6, 12, 18
    // and elements 0, 36, 72, 108.
    std::vector<std::size_t> block_rows{0}, block_elements{0}, row_to_block, parents, pristine_parents;
    std::vector<float> mass, pristine_mass, v, pristine_v, acceleration, force, explicit_acceleration, bias;
    algebra_sparse::CsrMatrixSet uni, eq;
    std::vector<sv::UnilateralRowKind> kinds;
    std::vector<float> bounciness, position_error, scale, add, lower, upper;
    std::vector<float> eq_position_error, eq_scale, eq_add;
    std::vector<float> lambda, eq_lambda;

    std::size_t n() const { return v.size(); }

    // Copies into the existing storage, so it allocates nothing. Only these three arrays are put
    // back; lambda, eq_lambda and the accelerations keep what the previous solve left in them.
    void restore() {
        std::copy(pristine_mass.begin(), pristine_mass.end(), mass.begin());
        std::copy(pristine_parents.begin(), pristine_parents.end(), parents.begin());
        std::copy(pristine_v.begin(), pristine_v.end(), v.begin());
    }

    sv::ImpulseDynamicSystem system(vorrik_utils::mem::ObjectPools& pool, sv::SolverType type) {
        return sv::ImpulseDynamicSystem{
            .joint_damping = std::nullopt,
            .options = {20, 1.0f, 1e-6f, type},
            .mass_matrix = {mass, block_rows, block_elements, row_to_block},
            .elimination_parents = parents,
            .damping = {},
            .pool = pool,
            .bias_force = bias,
            .constraints =
                sv::ConstraintsView{{uni.view(0), kinds, bounciness, position_error, scale, add, lower, upper},
                                    {eq.view(0), eq_position_error, eq_scale, eq_add}},
            .v = v,
            .acceleration = acceleration,
            .explicit_force = force,
            .explicit_acceleration = explicit_acceleration,
            .lambda = lambda,
            .eq_lambda = eq_lambda,
            .dt = 0.01f,
        };
    }
};

Island make_island(const IslandShape& shape) {
    // The same seed for every benchmark, so all solvers get an identical island for a given shape.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    Island s;
    for (std::size_t g = 0; g < shape.groups; ++g) {
        Eigen::MatrixXf b(kGroupDofs, kGroupDofs);
        for (auto& x : b.reshaped()) x = u(rng);
        // b^T b has no negative eigenvalues and the identity lifts each by 1, so the block is
        // symmetric positive definite and can be factorized. Symmetry also means that Eigen's
        // column order does not matter when the block is copied out.
        const Eigen::MatrixXf block = b.transpose() * b + Eigen::MatrixXf::Identity(kGroupDofs, kGroupDofs);
        s.mass.insert(s.mass.end(), block.data(), block.data() + block.size());
        for (std::size_t j = 0; j < kGroupDofs; ++j) {
            // Makes each group a chain, numbered within the group: every group adds no parent, 0,
            // 1, 2, 3, 4.
            s.parents.push_back(j == 0 ? algebra_sparse::kNoParent : j - 1);
            s.row_to_block.push_back(g);
            s.v.push_back(u(rng));
            s.bias.push_back(u(rng));
        }
        s.block_rows.push_back((g + 1) * kGroupDofs);
        s.block_elements.push_back((g + 1) * kGroupDofs * kGroupDofs);
    }
    const std::size_t n = s.n();
    s.acceleration.assign(n, 0.0f);
    s.force.assign(n, 0.0f);
    s.explicit_acceleration.assign(n, 0.0f);

    auto push_row = [&](algebra_sparse::CsrMatrixBuilder& builder, std::size_t entries) {
        // Shuffling all columns and keeping the first few gives distinct ones. `entries` must not
        // exceed n, or the resize would pad with column 0; here the most is 4 and the smallest n
        // is 18.
        std::vector<std::size_t> cols(n);
        for (std::size_t i = 0; i < n; ++i) cols[i] = i;
        std::shuffle(cols.begin(), cols.end(), rng);
        cols.resize(entries);
        // Puts the chosen columns in ascending order before they are pushed into the row.
        std::sort(cols.begin(), cols.end());
        auto row = builder.row(1e-10f);
        // The first draw picks the branch. A positive one gives a value between 0 and 1 from two
        // more draws, for example 0.6 and -0.5 give 0.5 - 0.15 = 0.35; otherwise the entry is
        // -0.7.
        for (std::size_t c : cols) row.push(c, u(rng) > 0.0f ? 0.5f + 0.5f * u(rng) * u(rng) : -0.7f);
    };
    // Appends one entry to every per-row array, so index i means the same row in all of them. Call
    // it exactly once for each push_row on the unilateral matrix.
    auto unilateral = [&](sv::UnilateralRowKind kind, float bounce, float pe, float lo, float hi) {
        s.kinds.push_back(kind);
        s.bounciness.push_back(bounce);
        s.position_error.push_back(pe);
        s.scale.push_back(1.0f);
        s.add.push_back(0.02f);
        s.lower.push_back(lo);
        s.upper.push_back(hi);
        s.lambda.push_back(0.0f);
    };
    {
        algebra_sparse::CsrMatrixBuilder builder(s.uni, n);
        for (std::size_t c = 0; c < shape.contacts; ++c) {
            // Read before the normal row is added, so it is that row's own index: 0 for the first
            // contact, 3 for the second. Both tangent rows refer back to it.
            const std::size_t normal = s.kinds.size();
            push_row(builder, 4);
            // The error is between -0.3 and 0, and the lower bound 0 lets the normal row push but
            // not pull.
            unilateral(sv::UnilateralRowKind::normal(), 0.1f, -0.3f * std::abs(u(rng)), 0.0f, kBig);
            for (int t = 0; t < 2; ++t) {
                push_row(builder, 4);
                // Its own bounds are both 0; the kind carries the normal row's index and the
                // coefficient 0.6 instead.
                unilateral(sv::UnilateralRowKind::coulomb_tangent(normal, 0.6f), 0.0f, 0.1f * u(rng), 0.0f, 0.0f);
            }
        }
        for (std::size_t l = 0; l < shape.limits; ++l) {
            push_row(builder, 2);
            // Shares the normal kind with the contacts but is boxed to -0.5..0.5.
            unilateral(sv::UnilateralRowKind::normal(), 0.0f, 0.5f * u(rng), -0.5f, 0.5f);
        }
    }
    {
        algebra_sparse::CsrMatrixBuilder builder(s.eq, n);
        for (std::size_t e = 0; e < shape.equalities; ++e) {
            push_row(builder, 3);
            s.eq_position_error.push_back(0.2f * u(rng));
            s.eq_scale.push_back(1.0f);
            s.eq_add.push_back(0.02f);
            s.eq_lambda.push_back(0.0f);
        }
    }
    // Must come after the arrays are filled, since restore() copies back exactly what is saved
    // here.
    s.pristine_mass = s.mass;
    s.pristine_parents = s.parents;
    s.pristine_v = s.v;
    return s;
}

template <class Solve>
void run(benchmark::State& state, const IslandShape& shape, sv::SolverType type, Solve&& solve) {
    Island island = make_island(shape);
    auto& pool = vorrik_utils::mem::mem_pool();
    sv::IslandSolverOutput output;
    auto step = [&] {
        island.restore();
        sv::ImpulseDynamicSystem system = island.system(pool, type);
        output = solve(system);
    };
    step();  // warm up pools and workspaces
    for (auto _ : state) {
        step();
        benchmark::DoNotOptimize(island.v.data());
    }
    // Runs after the loop, when the pools have long been warm, and outside the timing.
    bench::report_allocations(state, step);
    state.counters["rows"] = double(island.lambda.size() + island.eq_lambda.size());
    state.counters["dofs"] = double(island.n());
    // From the most recent solve only, not a mean over the run.
    state.counters["iterations"] = double(output.unilateral_iter_result.num_iter);
}

sv::IslandSolverOutput newton(sv::ImpulseDynamicSystem& s) { return sv::solve_primal_newton(s, 0); }
sv::IslandSolverOutput newton_sparse(sv::ImpulseDynamicSystem& s) {
    return sv::solve_primal_newton(s, sv::kPrimalNewtonSparse);
}
sv::IslandSolverOutput pgs_dense(sv::ImpulseDynamicSystem& s) { return sv::solve_dense(s); }
sv::IslandSolverOutput pgs_sparse(sv::ImpulseDynamicSystem& s) { return sv::solve_sparse(s); }

void BM_Newton30(benchmark::State& s) { run(s, kRows30, sv::SolverType::Newton, newton); }
void BM_Newton300(benchmark::State& s) { run(s, kRows300, sv::SolverType::Newton, newton); }
void BM_Newton30Sparse(benchmark::State& s) { run(s, kRows30, sv::SolverType::Newton, newton_sparse); }
void BM_Newton300Sparse(benchmark::State& s) { run(s, kRows300, sv::SolverType::Newton, newton_sparse); }
void BM_Pgs30Dense(benchmark::State& s) { run(s, kRows30, sv::SolverType::PGS, pgs_dense); }
void BM_Pgs300Sparse(benchmark::State& s) { run(s, kRows300, sv::SolverType::PGS, pgs_sparse); }

}  // namespace

BENCHMARK(BM_Newton30);
BENCHMARK(BM_Newton300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Newton30Sparse);
BENCHMARK(BM_Newton300Sparse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pgs30Dense);
BENCHMARK(BM_Pgs300Sparse);

BENCHMARK_MAIN();
