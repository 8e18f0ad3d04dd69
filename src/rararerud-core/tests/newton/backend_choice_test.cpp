#include "../constraints/fixture.hpp"
#include "../solver/island_fixture.hpp"

#include "rararerud_core/algorithm/impulse_method/islanded_system.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace st = solver_test;
namespace sv = rararerud_core::solver;
namespace im = rararerud_core::algorithm::impulse_method;

namespace {

// Velocities and impulses after one Newton solve of `island` by the islanded
// system with the given back-end setting.
std::vector<float> solve_islanded(const st::IslandData& island, im::SolverBackend backend) {
    im::IslandedDynamicSystem s;
    s.reset(island.n(), island.mass.size());
    island.append_to(s);
    s.solve({{30, 1.0f, 1e-6f, sv::SolverType::Newton}, 0.01f, backend});
    std::vector<float> out = s.v;
    out.insert(out.end(), s.lambda.begin(), s.lambda.end());
    out.insert(out.end(), s.eq_lambda.begin(), s.eq_lambda.end());
    return out;
}

}  // namespace

TEST(NewtonBackendChoice, DenseUpTo192RowsSparseFrom193UnlessForced) {
    // 64 contacts of three rows over 24 DOFs, and 0 or 1 equality row: the
    // equality rows count towards the threshold too. The two back ends round
    // differently, so the automatic result shows which one ran.
    for (std::size_t equalities : {0u, 1u}) {
        const st::IslandData island = st::random_island(90, {6, 6, 6, 6}, 64, 0, equalities);
        const std::size_t rows = island.uni_rows.size() + island.eq_rows.size();
        SCOPED_TRACE(rows);
        const std::vector<float> dense = solve_islanded(island, im::SolverBackend::Dense);
        const std::vector<float> sparse = solve_islanded(island, im::SolverBackend::Sparse);
        ASSERT_NE(dense, sparse);
        EXPECT_EQ(solve_islanded(island, im::SolverBackend::Automatic), rows >= 193 ? sparse : dense);
    }
}

TEST(NewtonBackendChoice, SolverTypeThreeStepsAWorldLikePgsOnEitherBackEnd) {
    // A swing stopped by a hard joint limit, for 60 steps: options select
    // Newton by solver type 3 as they select PGS by 0, and the forced back
    // ends give the same motion.
    using namespace constraints_test;
    const auto swing = [](std::uint8_t solver_type, const char* backend) {
        if (backend == nullptr) {
            ::unsetenv("RARARERUD_SOLVER_BACKEND");
        } else {
            ::setenv("RARARERUD_SOLVER_BACKEND", backend, 1);
        }
        LowPhySceneBuilder b(2);
        LowLinkDesc desc = joint_link(0, rc::model::joint::kHinge, Eigen::Vector3f::Zero(), Eigen::Vector3f::UnitY());
        desc.inertia = body(1.0f, {0.0f, 0.0f, -1.0f});
        desc.limit_force = ForceModel{ForceModel::Hard{0.0f, 0.2f}};
        desc.limit_range = {-0.2f, 0.2f};
        b.add_link(desc);
        auto options = step_options();
        options.solver_type = solver_type;
        World world(make_model(std::move(b), options));
        world.dofs().vel[0] = 3.0f;
        std::vector<float> path;
        for (int i = 0; i < 60; ++i) {
            world.step();
            path.push_back(world.dofs().pos[0]);
        }
        ::unsetenv("RARARERUD_SOLVER_BACKEND");
        return path;
    };
    const std::vector<float> pgs = swing(0, nullptr);
    ASSERT_LT(*std::max_element(pgs.begin(), pgs.end()), 0.2f + 0.035f);
    for (const char* backend : {"dense", "sparse"}) {
        const std::vector<float> newton = swing(3, backend);
        ASSERT_EQ(newton.size(), pgs.size());
        EXPECT_NE(newton, pgs) << backend;  // Newton ran: it rounds differently once the limit acts
        for (std::size_t i = 0; i < pgs.size(); ++i) EXPECT_NEAR(newton[i], pgs[i], 1e-3f) << backend << " " << i;
    }
}
