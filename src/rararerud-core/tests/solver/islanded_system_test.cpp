/*
 * Tests the path from separate random islands to one solved system: islands are appended to shared
 * arrays at offsets, estimated costs decide whether and where the work is split, a back end is
 * chosen for each island, and results land in outputs and an optional report. Systems with islands
 * to solve are filled by build, which appends in order, so partition k and output k belong to
 * island k. The expected costs agree with rows × (rows + DOFs). Other tests drive a writer, a
 * split or the back-end choice directly, without a solve.
 */
#include "island_fixture.hpp"

#include "rararerud_core/algorithm/impulse_method/parallel_task.hpp"
#include "rararerud_core/solver/common.hpp"

#include "test_support/panic.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

namespace st = solver_test;
namespace sv = rararerud_core::solver;
namespace im = rararerud_core::algorithm::impulse_method;

namespace {

std::size_t total_dofs(const std::vector<st::IslandData>& islands) {
    std::size_t n = 0;
    for (const auto& i : islands) n += i.n();
    return n;
}

std::size_t total_mass(const std::vector<st::IslandData>& islands) {
    std::size_t n = 0;
    for (const auto& i : islands) n += i.mass.size();
    return n;
}

void build(im::IslandedDynamicSystem& s, const std::vector<st::IslandData>& islands) {
    // The reset comes first and gets the totals over all islands, because append_to then adds one
    // island after another to the same arrays.
    s.reset(total_dofs(islands), total_mass(islands));
    for (const auto& island : islands) island.append_to(s);
}

// A system whose islands have the given costs through their row and DOF
// counts (rows and DOFs only; the islands are never solved).
im::IslandedDynamicSystem with_costs(const std::vector<double>& costs) {
    im::IslandedDynamicSystem s;
    double sum = 0.0;
    for (double c : costs) {
        sum += c;
        // Running sums are written straight in, as no solve fills them: costs {100, 100, 9900}
        // become {100, 200, 10100}. The partitions only match in number and hold no rows, so such
        // a system suits split but not a solve.
        s.prefix_cost_sums.push_back(sum);
    }
    s.partitions.resize(costs.size());
    return s;
}

}  // namespace

TEST(ParallelTask, SplitBalancesEstimatedCost) {
    struct Case {
        std::vector<double> costs;
        std::size_t expected_left;  // 0: no split
    };
    // A task splits from a cost of 5000 on, which {4000, 1000} just reaches. Six islands of 1000
    // part evenly at 3, but islands stay whole, so {100, 100, 9900} parts into 200 and 9900, and
    // {5000, 1, 1, 1, 1} keeps its first island alone on the left.
    const Case cases[] = {
        {{100, 100, 9900}, 2},
        {{2500, 2500}, 1},
        {{4000, 1000}, 1},
        {{4000, 999}, 0},  // 4999 < 5000
        {{4999}, 0},
        {{1000, 1000, 1000, 1000, 1000, 1000}, 3},
        {{5000, 1, 1, 1, 1}, 1},
    };
    for (const Case& c : cases) {
        im::IslandedDynamicSystem s = with_costs(c.costs);
        const im::ParallelTask task{&s, 0, c.costs.size(), 0.0};
        const auto halves = task.split();
        if (c.expected_left == 0) {
            EXPECT_FALSE(halves.has_value());
            continue;
        }
        ASSERT_TRUE(halves.has_value());
        EXPECT_EQ(halves->first.size(), c.expected_left);
        EXPECT_EQ(halves->second.begin, c.expected_left);
        // The second half's minus_cost is the sum of all costs before its first island, so its own
        // cost follows from the shared prefix sums by subtraction: for {100, 100, 9900} that is
        // 10100 − 200 = 9900.
        EXPECT_EQ(halves->second.minus_cost, s.prefix_cost_sums[c.expected_left - 1]);
    }
    // The two halves of {100, 100, 9900} do not split again.
    im::IslandedDynamicSystem s = with_costs({100, 100, 9900});
    const auto halves = im::ParallelTask{&s, 0, 3, 0.0}.split();
    // The left half costs only 200; the right one costs 9900 but holds a single island. The left
    // half has two islands, so 3 is past its end.
    EXPECT_FALSE(halves->first.split().has_value());
    EXPECT_FALSE(halves->second.split().has_value());
    EXPECT_EQ(test_support::panic_message([&] { (void)halves->first.split_at(3); }), "mid > len");
}

TEST(SolverBackend, EnvironmentValueAndThresholds) {
    EXPECT_EQ(im::solver_backend_from_value("sparse"), im::SolverBackend::Sparse);
    EXPECT_EQ(im::solver_backend_from_value("dense"), im::SolverBackend::Dense);
    // The match is exact: another case, a trailing space or an unknown word is no error but falls
    // back to Automatic, as a null pointer does.
    for (const char* other : {"Sparse", "dense ", "", "auto"}) {
        EXPECT_EQ(im::solver_backend_from_value(other), im::SolverBackend::Automatic) << other;
    }
    EXPECT_EQ(im::solver_backend_from_value(nullptr), im::SolverBackend::Automatic);
    ::setenv("RARARERUD_SOLVER_BACKEND", "dense", 1);
    EXPECT_EQ(im::solver_backend_from_env(), im::SolverBackend::Dense);
    ::unsetenv("RARARERUD_SOLVER_BACKEND");
    EXPECT_EQ(im::solver_backend_from_env(), im::SolverBackend::Automatic);

    using sv::SolverType;
    using C = im::BackendChoice;
    using B = im::SolverBackend;
    // Automatic goes by row count, with a limit for each solver: PGS is dense up to 64 rows,
    // Newton up to 192. A set back end overrides the count, so a single row can go sparse and 500
    // Newton rows dense; 4096 is the largest island the dense one takes.
    const std::tuple<SolverType, std::uint64_t, B, C> cases[] = {
        {SolverType::PGS, 64, B::Automatic, C::Dense},
        {SolverType::PGS, 65, B::Automatic, C::Sparse},
        {SolverType::PSOR, 1000, B::Dense, C::Dense},
        {SolverType::PVSOR, 1, B::Sparse, C::Sparse},
        {SolverType::Newton, 192, B::Automatic, C::NewtonDense},
        {SolverType::Newton, 193, B::Automatic, C::NewtonSparse},
        {SolverType::Newton, 500, B::Dense, C::NewtonDense},
        {SolverType::PGS, 4096, B::Dense, C::Dense},
        {SolverType::PGS, 100000, B::Sparse, C::Sparse},
    };
    for (const auto& [type, rows, backend, expected] : cases) {
        EXPECT_EQ(im::choose_backend(type, rows, backend), expected) << rows;
    }
    for (const SolverType type : {SolverType::PGS, SolverType::Newton}) {
        EXPECT_EQ(test_support::panic_message([&] { im::choose_backend(type, 4097, B::Dense); }),
                  "the dense back end refuses an island of 4097 constraint rows (at most 4096)");
    }
}

TEST(IslandWriters, RowsParametersAndFrictionIndex) {
    // Each contact gives three unilateral rows, a normal and two tangents. Island a has 3 + 1 = 4
    // unilateral rows and island b 2 × 3 = 6, so b's lie at 4 to 9 of the shared arrays.
    st::IslandData a = st::random_island(20, {3}, 1, 1, 1);
    st::IslandData b = st::random_island(21, {2, 2}, 2, 0, 1);
    im::IslandedDynamicSystem s;
    build(s, {a, b});
    ASSERT_EQ(s.partitions.size(), 2u);
    EXPECT_EQ(s.partitions[1].unilateral_row_offset, 4u);
    EXPECT_EQ(s.partitions[1].num_unilateral_rows, 6u);
    // The view takes the island, then its half-open row range. Friction indices count from the
    // start of the island: the second contact's first tangent, row 4, names its normal as 3, not
    // as 7.
    const sv::UnilateralConstraintsView second = s.unilateral.view(1, 4, 10);
    // The first contact's friction rows of the second island point at its first row.
    EXPECT_EQ(second.tangent_friction[1].normal_jacobi_index, 0u);
    EXPECT_EQ(second.tangent_friction[4].normal_jacobi_index, 3u);
    EXPECT_EQ(second.jacobian.n_cols, 4u);
    EXPECT_EQ(s.lambda[4], b.lambda[0]);
    EXPECT_EQ(s.equality.view(1, 1, 2).position_error[0], b.eq_position_error[0]);
}

TEST(IslandWriters, BadRowsFailAndLeaveTheSystemUnchanged) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<std::size_t> dofs;
        std::vector<float> values;
        std::string message;
    };
    const Case cases[] = {
        {{0, 1}, {1.0f, 1e-11f}, "Cannot push zero value to Sparse Vec"},
        {{0, 1}, {1.0f, nan}, "Cannot push non-finite value to Sparse Vec: NaN"},
        {{2, 0}, {1.0f, 1.0f}, "sparse element indices must be in ascending order"},  // maps to 1, 0
        {{0, 7}, {1.0f, 1.0f}, "index out of bounds: the len is 3 but the index is 7"},
    };
    for (const Case& c : cases) {
        im::IslandedDynamicSystem s;
        s.reset(3, 0);
        // A row's DOFs go through this map before their order is checked: {0, 1} becomes 0, 2 and
        // passes, {2, 0} becomes 1, 0 and fails, and 7 is outside the map itself.
        const std::vector<std::size_t> dof_map{0, 2, 1};
        {
            im::IslandEqualityConstraintsWriter eq(s, dof_map, 3);
            eq.push({std::vector<std::size_t>{0}, std::vector<float>{2.0f}, 0.5f}, {});
            // In each bad row the first element is valid and the second one fails, so elements
            // stored on the way would be left behind unless the push takes them back. The good row
            // before it must survive.
            EXPECT_EQ(test_support::panic_message([&] { eq.push({c.dofs, c.values, 1.0f}, {}); }), c.message);
            EXPECT_EQ(eq.num_rows(), 1u);
        }
        EXPECT_EQ(s.eq_lambda, std::vector<float>{0.5f});
        EXPECT_EQ(s.equality.position_error.size(), 1u);
        EXPECT_EQ(s.equality.matrices.view(0).nrows(), 1u);
        EXPECT_EQ(s.equality.matrices.values, std::vector<float>{2.0f});
    }
}

TEST(IslandedDamping, FailedPushLeavesForcesUnchanged) {
    im::IslandedImplicitDampingForces forces;
    EXPECT_TRUE(forces.push(0, 1.5f, 3, std::vector<std::size_t>{0, 2}, std::vector<float>{1.0f, -1.0f}));
    // A force without elements is refused with false rather than a panic, and nothing is stored
    // for it.
    EXPECT_FALSE(forces.push(0, 1.5f, 3, {}, {}));
    EXPECT_EQ(test_support::panic_message([&] {
                  forces.push(1, 2.0f, 3, std::vector<std::size_t>{1, 0}, std::vector<float>{1.0f, 1.0f});
              }),
              "Sparse vector indices must be in ascending order, got 0 after 1");
    EXPECT_EQ(test_support::panic_message(
                  [&] { forces.push(1, 2.0f, 3, std::vector<std::size_t>{3}, std::vector<float>{1.0f}); }),
              "Index 3 out of bounds for vector with dim 3");
    EXPECT_EQ(forces.size(), 1u);
    // One range and two indices are what the first push alone left. In the {1, 0} case index 1 was
    // valid before 0 failed, so a half-written force would show up here.
    EXPECT_EQ(forces.jacobians.ranges.size(), 1u);
    EXPECT_EQ(forces.jacobians.indices.size(), 2u);
    const sv::DampingView view = forces.view(0, 1);
    view.validate(1);
    EXPECT_EQ(view.force(0).values[1], -1.0f);
}

TEST(IslandedSystem, ParallelSolveMatchesSerialSolveExactly) {
    std::vector<st::IslandData> islands;
    for (unsigned k = 0; k < 24; ++k) {
        st::IslandData island = st::random_island(100 + k, {3, 4}, 3 + k % 4, 2, k % 3);
        island.options.max_iterations = 30;
        islands.push_back(std::move(island));
    }
    // One island past the sparse threshold.
    islands.push_back(st::random_island(200, {6, 6, 6}, 20, 5, 3));
    for (const im::SolverBackend backend : {im::SolverBackend::Automatic, im::SolverBackend::Sparse, im::SolverBackend::Dense}) {
        const im::IslandSolveParams params{{30, 1.0f, 1e-5f, sv::SolverType::PGS}, 0.01f, backend};
        im::IslandedDynamicSystem parallel, serial;
        build(parallel, islands);
        build(serial, islands);
        im::SolveConstraintsReport report;
        parallel.solve(params, &report);
        // Makes sure the islands qualify for the pool; otherwise both systems would be solved
        // serially and the comparison would prove nothing.
        ASSERT_GT(parallel.prefix_cost_sums.back(), im::kParallelCost);
        ASSERT_TRUE(im::solve_in_parallel(parallel.prefix_cost_sums));
        // The same islands, one after another on this thread.
        serial.outputs.resize(serial.partitions.size());
        // As run_inner is called without solve, the output slots and the prefix costs are prepared
        // by hand.
        serial.prefix_cost_sums = parallel.prefix_cost_sums;
        im::ParallelTask{&serial, 0, serial.partitions.size(), 0.0}.run_inner(params, vorrik_utils::mem::mem_pool());
        EXPECT_EQ(parallel.lambda, serial.lambda);
        EXPECT_EQ(parallel.eq_lambda, serial.eq_lambda);
        EXPECT_EQ(parallel.v, serial.v);
        EXPECT_EQ(parallel.acceleration, serial.acceleration);
        EXPECT_EQ(report.num_islands, islands.size());
        EXPECT_EQ(report.islands.size(), islands.size());
        EXPECT_EQ(report.max_island_constraints, 68u);
    }
}

TEST(IslandedSystem, ReportSummary) {
    // Island 0: equality rows only; island 1: no rows; island 2: both families.
    std::vector<st::IslandData> islands = {st::random_island(30, {2}, 0, 0, 2), st::random_island(31, {2}, 0, 0, 0),
                                           st::random_island(32, {3}, 1, 1, 1)};
    im::IslandedDynamicSystem s;
    build(s, islands);
    im::SolveConstraintsReport report;
    // The report starts with stale contents, more islands than the system has and filled fields in
    // the first, which solve has to replace rather than add to.
    report.islands.resize(5);
    report.islands[0].links = {{1, 3}};
    report.islands[0].num_articulation = 2;
    s.solve({{20, 1.0f, 1e-6f, sv::SolverType::PGS}, 0.01f, im::SolverBackend::Automatic}, &report);
    EXPECT_EQ(report.num_islands, 3u);
    ASSERT_EQ(report.islands.size(), 3u);
    EXPECT_TRUE(report.islands[0].links.empty());
    EXPECT_EQ(report.islands[0].num_articulation, 0u);
    EXPECT_EQ(report.islands[1].num_dof, 2u);
    EXPECT_EQ(report.islands[1].num_unilateral_rows + report.islands[1].num_equality_rows, 0u);
    EXPECT_EQ(report.num_equality, 3u);
    EXPECT_EQ(report.num_unilateral, 4u);
    EXPECT_EQ(report.max_island_constraints, 5u);
    const auto& o = s.outputs;
    EXPECT_EQ(report.max_equality_iter, std::max(o[0].equality_iter_result.num_iter, o[2].equality_iter_result.num_iter));
    // The mean is weighted by equality rows, 2 for island 0 and 1 for island 2. Island 1 has none
    // and so no share; likewise the unilateral figures below come from island 2 alone.
    EXPECT_FLOAT_EQ(report.mean_equality_iter,
                    (2.0f * float(o[0].equality_iter_result.num_iter) + float(o[2].equality_iter_result.num_iter)) / 3.0f);
    EXPECT_EQ(report.max_unilateral_iter, o[2].unilateral_iter_result.num_iter);
    EXPECT_EQ(report.min_unilateral_residual, o[2].unilateral_iter_result.residual);

    im::IslandedDynamicSystem empty;
    // The filled report is used again: without islands the minimum and maximum must go back to
    // their starting values, the largest and the lowest finite float.
    empty.solve({}, &report);
    EXPECT_TRUE(report.islands.empty());
    EXPECT_EQ(report.num_islands, 0u);
    EXPECT_EQ(report.min_unilateral_residual, 3.4028235e38f);
    EXPECT_EQ(report.max_equality_residual, -3.4028235e38f);
}

TEST(IslandedSystem, CheapWorldsAndSingleIslandsStayOnTheCallingThread) {
    // Two islands of 50 rows and 50 DOFs cost 10000 together: not above the
    // threshold. One island of 100 rows and 10 DOFs costs 11000 but is alone.
    const std::vector<std::vector<st::IslandData>> worlds = {
        {st::random_island(40, {25, 25}, 16, 2, 0), st::random_island(41, {50}, 16, 2, 0)},
        {st::random_island(42, {10}, 30, 10, 0)},
    };
    for (const auto& islands : worlds) {
        im::IslandedDynamicSystem s;
        build(s, islands);
        s.solve({{5, 1.0f, 0.0f, sv::SolverType::PGS}, 0.01f, im::SolverBackend::Automatic});
        for (const auto& o : s.outputs) EXPECT_EQ(o.thread_id, sv::current_thread_id());
    }
}

TEST(IslandedSystem, OnlySeveralIslandsCostlierThanTheThresholdGoToThePool) {
    // 60 rows on 40 DOFs cost 6000 and 40 rows on 70 DOFs 4400: 10400 in all.
    // 50 rows on 50 DOFs cost 5000 twice: 10000, not above. 100 rows on 10
    // DOFs cost 11000, but alone.
    struct Case {
        std::vector<st::IslandData> islands;
        std::vector<double> prefix_costs;
        bool parallel;
    };
    // The costs are running sums, so the first case ends at 6000 + 4400 = 10400. The threshold is
    // strict, which keeps 10000 off the pool, and a lone island has nothing to share out whatever
    // it costs.
    const Case cases[] = {
        {{st::random_island(70, {20, 20}, 20, 0, 0), st::random_island(71, {35, 35}, 10, 10, 0)}, {6000.0, 10400.0}, true},
        {{st::random_island(72, {25, 25}, 16, 2, 0), st::random_island(73, {50}, 16, 2, 0)}, {5000.0, 10000.0}, false},
        {{st::random_island(74, {10}, 30, 10, 0)}, {11000.0}, false},
    };
    for (const Case& c : cases) {
        im::IslandedDynamicSystem s;
        build(s, c.islands);
        s.solve({{5, 1.0f, 0.0f, sv::SolverType::PGS}, 0.01f, im::SolverBackend::Automatic});
        EXPECT_EQ(s.prefix_cost_sums, c.prefix_costs);
        EXPECT_EQ(im::solve_in_parallel(s.prefix_cost_sums), c.parallel) << c.prefix_costs.back();
    }
}

TEST(IslandedSystem, FailureInAWorkerReachesTheCaller) {
    std::vector<st::IslandData> islands;
    for (unsigned k = 0; k < 8; ++k) islands.push_back(st::random_island(300 + k, {4}, 6, 2, 0));
    // A negative mass entry leaves the matrix not positive definite, so this island cannot be
    // factorised while the others can. The check below is a starts-with test: rfind from position
    // 0 returns 0 only if the message begins with that text.
    islands[5].mass[0] = -1.0f;
    im::IslandedDynamicSystem s;
    build(s, islands);
    const im::IslandSolveParams params{{10, 1.0f, 0.0f, sv::SolverType::PGS}, 0.01f, im::SolverBackend::Automatic};
    EXPECT_EQ(test_support::error_message([&] { s.solve(params); }).rfind("constraint factorisation failed", 0), 0u);
}

TEST(IslandedSystem, BackendSettingReachesEveryIsland) {
    // With no iterations only the sparse back end flags a family with rows,
    // which tells the back ends apart: 7 rows, then 68 rows.
    const std::vector<st::IslandData> islands = {st::random_island(50, {3}, 2, 1, 0),
                                                 st::random_island(51, {6, 6, 6}, 20, 5, 3)};
    struct Case {
        im::SolverBackend backend;
        bool small_sparse, large_sparse;
    };
    const Case cases[] = {{im::SolverBackend::Automatic, false, true},
                          {im::SolverBackend::Sparse, true, true},
                          {im::SolverBackend::Dense, false, false}};
    for (const Case& c : cases) {
        im::IslandedDynamicSystem s;
        build(s, islands);
        s.solve({{0, 1.0f, 0.0f, sv::SolverType::PGS}, 0.01f, c.backend});
        ASSERT_EQ(s.outputs[1].num_unilateral_rows + s.outputs[1].num_equality_rows, 68u);
        EXPECT_EQ(s.outputs[0].unilateral_iter_result.discoverage, c.small_sparse) << int(c.backend);
        EXPECT_EQ(s.outputs[1].unilateral_iter_result.discoverage, c.large_sparse) << int(c.backend);
    }
}

TEST(IslandedSystem, NewtonIslandsReachThePgsSolution) {
    // Frictionless islands, so both solvers minimise the same problem.
    const std::vector<st::IslandData> islands = {st::random_island(60, {3, 4}, 0, 3, 1),
                                                 st::random_island(61, {6, 6}, 0, 4, 2)};
    im::IslandedDynamicSystem newton, pgs;
    build(newton, islands);
    build(pgs, islands);
    newton.solve({{100, 1.0f, 1e-8f, sv::SolverType::Newton}, 0.01f, im::SolverBackend::Automatic});
    pgs.solve({{4000, 1.0f, 0.0f, sv::SolverType::PGS}, 0.01f, im::SolverBackend::Dense});
    ASSERT_EQ(newton.v.size(), pgs.v.size());
    for (std::size_t i = 0; i < pgs.v.size(); ++i) EXPECT_NEAR(newton.v[i], pgs.v[i], 2e-3f) << i;
    // Impulses get a wider margin than velocities. Only the unilateral ones are compared, as the
    // equality impulses are kept apart in eq_lambda.
    for (std::size_t i = 0; i < pgs.lambda.size(); ++i) EXPECT_NEAR(newton.lambda[i], pgs.lambda[i], 5e-2f) << i;
}
