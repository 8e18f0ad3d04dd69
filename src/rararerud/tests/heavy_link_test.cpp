// A heavy link with a tiny inertia (200 kg, 0.0115 kg·m², a convex hull, as
// robot files give a battery or a base) dropped on a ground plane under the
// default contact model comes to rest on it instead of sinking: its contacts
// are as stiff as its mass asks, not as soft as the little inertia behind
// each contact point would make them.

#include "support.hpp"

#include <rararerud/loader.hpp>
#include <rararerud/simulator.hpp>

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_hl/data.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

namespace rararerud::loader {
namespace {

using rararerud_core::data::kinematics::DofKinematics;

/// An ASCII STL box of half extents (hx, hy, hz) about the origin.
std::string box_stl(float hx, float hy, float hz) {
    std::string out = "solid box\n";
    const auto corner = [&](int i) {
        return std::array<float, 3>{(i & 1) ? hx : -hx, (i & 2) ? hy : -hy, (i & 4) ? hz : -hz};
    };
    // Two outward triangles per face, as corner indices.
    constexpr int kFaces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                   {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& face : kFaces) {
        out += "facet normal 0 0 0\nouter loop\n";
        for (const int i : face) {
            const auto p = corner(i);
            out += fmt::format("vertex {} {} {}\n", p[0], p[1], p[2]);
        }
        out += "endloop\nendfacet\n";
    }
    return out + "endsolid box\n";
}

TEST(HeavyLink, ATwoHundredKilogramHullWithATinyInertiaRestsOnTheGround) {
    testing::ScratchDirectory dir;
    dir.write("hull/box.stl", box_stl(0.2f, 0.15f, 0.1f));
    dir.write("hull/battery.urdf", R"(<robot name="battery"><link name="battery">
        <inertial><mass value="200"/><inertia ixx="0.0115" iyy="0.0115" izz="0.0115" ixy="0" ixz="0" iyz="0"/></inertial>
        <collision><geometry><mesh filename="box.stl"/></geometry></collision></link></robot>)");
    const auto scene = dir.write("scene.json", R"({"includes": [{"path": "hull/battery.urdf", "name": "b", "position": [0, 0, 0.15]}],
        "tsd": {"name": "drop", "hierarchy": {"geoms": [{"name": "ground", "shape": "InfinitePlane"}]}}})");
    using tarquen_scene_descriptor::physics::SolverType;
    struct Case {
        SolverType solver;
        float dt;
        /// The solver's tolerance; the scene's default when absent.
        std::optional<float> tolerance;
        /// The largest speed of its six DOFs over the last 0.2 s.
        float resting_speed;
    };
    // The default projected Gauss-Seidel rests it at 2 ms steps; at 10 ms its
    // sweeps leave the body rocking on its tiny inertia, 1.4 mm deep. At 2 ms
    // and the default tolerance its sweeps stop while the load is still
    // shared unevenly between the two diagonals of its four corners (a body
    // on four points, which only the rows' softness decides): a light corner
    // reaches the band's edge, leaves the contacts and comes back every 40
    // steps, rocking it at 0.014 rad/s; with the sweeps converged it rests.
    const Case cases[] = {{SolverType::Newton, 0.01f, std::nullopt, 1e-2f},
                          {SolverType::Newton, 0.002f, std::nullopt, 1e-2f},
                          {SolverType::PGS, 0.002f, std::nullopt, 0.02f},
                          {SolverType::PGS, 0.002f, 1e-6f, 1e-3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("solver {} dt {} tolerance {}", int(c.solver), c.dt, c.tolerance.value_or(0.0f)));
        auto world = TsdLoaderFromFile{scene}.try_load();
        world.simulate_option.timestep = c.dt;
        world.simulate_option.solver_type = c.solver;
        if (c.tolerance) world.simulate_option.constraint_solver_tolerance = *c.tolerance;
        const auto model = SceneLoaderFromTsd{std::move(world)}.try_load();
        auto state = rararerud_hl::data::make_data(model);
        const int steps = int(std::lround(3.0f / c.dt));
        const int last_steps = int(std::lround(0.2f / c.dt));
        float lowest = 1.0f;
        float resting = 0.0f;
        for (int n = 0; n < steps; ++n) {
            simulator::step(model, state);
            const auto& dofs = state.components.get<DofKinematics>();
            lowest = std::min(lowest, dofs.pos[2]);
            if (n < steps - last_steps) continue;
            for (int k = 0; k < 6; ++k) resting = std::max(resting, std::abs(dofs.vel[k]));
        }
        const auto& dofs = state.components.get<DofKinematics>();
        // Its centre rests 0.1 m above the ground, less the contact's give.
        EXPECT_GT(dofs.pos[2], 0.09f);
        EXPECT_LT(dofs.pos[2], 0.101f);
        EXPECT_GT(lowest, 0.09f) << "it never sinks a centimetre";
        EXPECT_LT(resting, c.resting_speed);
        std::printf("solver %d dt %g: deepest penetration %.3g mm, at rest %.3g mm, largest speed over the last 0.2 s %.3g\n",
                    int(c.solver), double(c.dt), double((0.1f - lowest) * 1e3f), double((0.1f - dofs.pos[2]) * 1e3f),
                    double(resting));
    }
}

}  // namespace
}  // namespace rararerud::loader
