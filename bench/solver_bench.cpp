// Constraint solving: one island of 30 and one of 300 rows on each matrix back
// end (300 rows also with every row's columns closed over the tree, as
// contacts' are), and 64 independent islands solved in parallel.

#include "allocation_counter.hpp"

#include <rararerud_core/algorithm/impulse_method/islanded_system.hpp>
#include <rararerud_core/algorithm/impulse_method/writers.hpp>

#include <algebra_sparse/ltl.hpp>

#include <Eigen/Core>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace im = rararerud_core::algorithm::impulse_method;
namespace sv = rararerud_core::solver;

namespace {

// Times the constraint solver on random systems made of independent islands. Each island is
// appended to the shared arrays of one system: mass blocks and velocities first, then the
// constraint rows through the writers, and last the partition that records where its slices begin
// and how long they are. The next island reads that partition to find its own offsets, so islands
// must be appended one after another. A run keeps the finished system untouched and solves a
// working copy, restored before each solve so that each starts from the same data.
struct IslandShape {
    std::size_t groups;      // mass groups of 6 DOFs (a chain each)
    std::size_t contacts;    // normal + two friction rows
    std::size_t limits;      // box-bounded rows
    std::size_t equalities;
    // Each row's columns closed over their ancestors, as a contact's on a
    // tree are: every DOF up its chain to the root moves the contact point.
    bool paths = false;
};

// A contact gives three rows, so this is 8 * 3 + 3 + 3 = 30 rows over 18 DOFs; the next shape is
// 80 * 3 + 30 + 30 = 300 rows over 60 DOFs.
constexpr IslandShape kRows30{3, 8, 3, 3};
constexpr IslandShape kRows300{10, 80, 30, 30};
constexpr IslandShape kRows300Paths{10, 80, 30, 30, true};
constexpr std::size_t kGroupDofs = 6;

// Picks distinct columns by shuffling 0 to n - 1, keeping the first few and sorting them in
// ascending order. The count must not exceed n, or the resize would pad the list with repeated
// zeros.
std::vector<std::size_t> random_columns(std::size_t n, std::size_t count, std::mt19937& rng) {
    std::vector<std::size_t> cols(n);
    for (std::size_t i = 0; i < n; ++i) cols[i] = i;
    std::shuffle(cols.begin(), cols.end(), rng);
    cols.resize(count);
    std::sort(cols.begin(), cols.end());
    return cols;
}

// Appends one random, regularised island through the writers.
void append_island(im::IslandedDynamicSystem& s, const IslandShape& shape, std::mt19937& rng) {
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    im::IslandPartition part;
    // The first island starts at zero, later ones where the last ended. With three groups the
    // second starts at DOF 18 and mass element 3 * 36 = 108.
    if (!s.partitions.empty()) {
        const im::IslandPartition& last = s.partitions.back();
        part.dof_offset = last.dof_offset + last.num_dofs;
        part.mass_element_offset = last.mass_element_offset + last.num_mass_elements;
    }
    part.num_dofs = shape.groups * kGroupDofs;
    // Read before this island's offsets are pushed. Each island adds one entry more than it has
    // groups, for the leading zero, so three groups move the next island's offset by four.
    part.massgroup_offset = s.block_row_offsets.size();
    part.num_massgroups = shape.groups;
    part.num_mass_elements = shape.groups * kGroupDofs * kGroupDofs;
    part.unilateral_row_offset = s.lambda.size();
    part.equality_row_offset = s.eq_lambda.size();
    const std::size_t n = part.num_dofs, d0 = part.dof_offset;
    s.v.resize(d0 + n);
    for (auto* list : {&s.acceleration, &s.explicit_force, &s.explicit_acceleration, &s.bias_force, &s.joint_damping}) {
        list->resize(d0 + n, 0.0f);
    }
    s.elimination_parents.resize(d0 + n);
    s.row_to_block.resize(d0 + n);
    s.block_row_offsets.push_back(0);
    s.block_element_offsets.push_back(0);
    for (std::size_t g = 0; g < shape.groups; ++g) {
        Eigen::MatrixXf b(kGroupDofs, kGroupDofs);
        for (auto& x : b.reshaped()) x = u(rng);
        // B^T B plus the identity is symmetric with no eigenvalue below 1 up to rounding, so each
        // mass block can be factorized.
        const Eigen::MatrixXf block = b.transpose() * b + Eigen::MatrixXf::Identity(kGroupDofs, kGroupDofs);
        s.mass_matrix.insert(s.mass_matrix.end(), block.data(), block.data() + block.size());
        for (std::size_t j = 0; j < kGroupDofs; ++j) {
            // Parents are numbered within the block, not the island: every group stores no parent,
            // 0, 1, 2, 3, 4.
            s.elimination_parents[d0 + g * kGroupDofs + j] = j == 0 ? algebra_sparse::kNoParent : j - 1;
        }
        // Offsets are relative to the island: three groups give rows 0, 6, 12, 18 and elements 0,
        // 36, 72, 108.
        s.block_row_offsets.push_back((g + 1) * kGroupDofs);
        s.block_element_offsets.push_back((g + 1) * kGroupDofs * kGroupDofs);
    }
    for (std::size_t j = 0; j < n; ++j) {
        s.v[d0 + j] = u(rng);
        s.bias_force[d0 + j] = u(rng);
    }

    // Maps a system-wide DOF to its index in this island. Entries below d0 stay zero and are not
    // looked up by these rows, whose columns all start at d0 or above.
    std::vector<std::size_t> dof_map(d0 + n, 0);
    for (std::size_t j = 0; j < n; ++j) dof_map[d0 + j] = j;
    std::vector<std::size_t> world;
    std::vector<float> values;
    // Builds one row in two buffers shared by all rows; each row is pushed before the next call
    // refills them.
    auto row = [&](std::size_t entries) {
        world.clear();
        values.clear();
        std::vector<std::size_t> cols = random_columns(n, entries, rng);
        if (shape.paths) {
            std::vector<std::size_t> closed;
            // Adds every DOF from the start of the chain to the column: 8 gives 6, 7, 8 and 10
            // gives 6 to 10. The overlap is removed after sorting, leaving 6 to 10, so a row can
            // hold more entries than were asked for.
            for (std::size_t c : cols) {
                for (std::size_t a = c - c % kGroupDofs; a <= c; ++a) closed.push_back(a);
            }
            std::sort(closed.begin(), closed.end());
            closed.erase(std::unique(closed.begin(), closed.end()), closed.end());
            cols = std::move(closed);
        }
        for (std::size_t c : cols) {
            world.push_back(d0 + c);
            // About half the coefficients are -0.7; the others lie between 0 and 1, around 0.5.
            values.push_back(u(rng) > 0.0f ? 0.5f + 0.5f * u(rng) * u(rng) : -0.7f);
        }
        return im::ConstraintRow{world, values, 0.0f};
    };
    const std::size_t rows_u = shape.contacts * 3 + shape.limits;
    // Covers the rows of earlier islands too, since row indices run through the whole system: with
    // 27 unilateral rows each, the second island needs 54.
    const im::RowOrder row_map({}, part.unilateral_row_offset + rows_u);
    {
        im::IslandUnilateralConstraintsWriter w(s, dof_map, n, row_map, part.unilateral_row_offset);
        for (std::size_t c = 0; c < shape.contacts; ++c) {
            // Taken before the normal row is pushed, so it is that row's own index, which both
            // friction rows refer to. The third contact of the first island has its normal at 6
            // and friction at 7 and 8.
            const std::size_t normal = part.unilateral_row_offset + w.num_rows();
            w.push(row(4), {std::nullopt, 0.1f, 1.0f, 0.02f, -0.3f * std::abs(u(rng)), 0.0f, 3.4028235e38f});
            for (int t = 0; t < 2; ++t) {
                w.push(row(4), {im::TangentFriction{static_cast<std::uint32_t>(normal), 0.6f}, 0.0f, 1.0f, 0.02f, 0.1f * u(rng), 0.0f, 0.0f});
            }
        }
        for (std::size_t l = 0; l < shape.limits; ++l) w.push(row(2), {std::nullopt, 0.0f, 1.0f, 0.02f, 0.5f * u(rng), -0.5f, 0.5f});
        part.num_unilateral_rows = w.num_rows();
    }
    {
        im::IslandEqualityConstraintsWriter w(s, dof_map, n);
        for (std::size_t e = 0; e < shape.equalities; ++e) w.push(row(3), {1.0f, 0.02f, 0.2f * u(rng)});
        part.num_equality_rows = w.num_rows();
    }
    part.damping_force_offset = s.damping.size();
    // Pushed only now, when both row counts are known.
    s.partitions.push_back(part);
}

im::IslandedDynamicSystem make_world(const IslandShape& shape, std::size_t islands) {
    // The fixed seed gives the dense and sparse runs of one shape the same system.
    std::mt19937 rng(7);
    im::IslandedDynamicSystem s;
    s.reset(0, 0);
    for (std::size_t k = 0; k < islands; ++k) append_island(s, shape, rng);
    return s;
}

// Restores what a solve overwrites (mass blocks, tree, velocities, impulses),
// reusing the working arrays' storage.
void restore(im::IslandedDynamicSystem& working, const im::IslandedDynamicSystem& pristine) {
    // The copies go into existing storage, so both systems must have equal array sizes; the
    // working one starts as a copy of the pristine one.
    std::copy(pristine.mass_matrix.begin(), pristine.mass_matrix.end(), working.mass_matrix.begin());
    std::copy(pristine.elimination_parents.begin(), pristine.elimination_parents.end(), working.elimination_parents.begin());
    std::copy(pristine.v.begin(), pristine.v.end(), working.v.begin());
    std::copy(pristine.lambda.begin(), pristine.lambda.end(), working.lambda.begin());
    std::copy(pristine.eq_lambda.begin(), pristine.eq_lambda.end(), working.eq_lambda.begin());
}

void run(benchmark::State& state, const IslandShape& shape, std::size_t islands, im::SolverBackend backend) {
    const im::IslandedDynamicSystem pristine = make_world(shape, islands);
    im::IslandedDynamicSystem working = pristine;
    const im::IslandSolveParams params{{20, 1.0f, 1e-6f, sv::SolverType::PGS}, 0.01f, backend};
    // Restoring is part of the timed step. Without it, each solve would start from the previous
    // one's factorized blocks and impulses.
    auto step = [&] {
        restore(working, pristine);
        working.solve(params);
    };
    step();  // warm up pools and buffers
    for (auto _ : state) {
        step();
        benchmark::DoNotOptimize(working.v.data());
    }
    bench::report_allocations(state, step);
    // Counts the rows of all islands, so 64 islands of 30 rows report 1920.
    state.counters["rows"] = double(working.lambda.size() + working.eq_lambda.size());
}

void BM_Island30Dense(benchmark::State& s) { run(s, kRows30, 1, im::SolverBackend::Dense); }
void BM_Island30Sparse(benchmark::State& s) { run(s, kRows30, 1, im::SolverBackend::Sparse); }
void BM_Island300Dense(benchmark::State& s) { run(s, kRows300, 1, im::SolverBackend::Dense); }
void BM_Island300Sparse(benchmark::State& s) { run(s, kRows300, 1, im::SolverBackend::Sparse); }
void BM_Island300PathsSparse(benchmark::State& s) { run(s, kRows300Paths, 1, im::SolverBackend::Sparse); }
void BM_64IslandsParallel(benchmark::State& s) { run(s, kRows30, 64, im::SolverBackend::Automatic); }

}  // namespace

BENCHMARK(BM_Island30Dense);
BENCHMARK(BM_Island30Sparse);
BENCHMARK(BM_Island300Dense)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Island300Sparse);
BENCHMARK(BM_Island300PathsSparse);
// The work is spread over threads, so wall time is measured rather than the calling thread's CPU
// time.
BENCHMARK(BM_64IslandsParallel)->UseRealTime();

BENCHMARK_MAIN();
