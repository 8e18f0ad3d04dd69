// A chain of two hinges steps as semi-implicit Euler of its own Lagrangian:
// the step's mass matrix and bias force are those of the chain's kinetic and
// potential energy, and its motion is that scheme's, so whatever energy the
// chain gains or loses is the scheme's error, not a term of the dynamics.

#include "lagrangian_chain.hpp"
#include "road_support.hpp"

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/pipeline/inertia_force.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace mjcf2tsd::testing;
using Eigen::Matrix2d;
using Eigen::Vector2d;
using Eigen::Vector3d;

std::string text(const Vector3d& v) { return fmt::format("{} {} {}", v.x(), v.y(), v.z()); }

/// `chain` as MJCF, stepped at `dt`.
std::string mjcf(const TwoHingeChain& chain, double dt) {
    return fmt::format(R"(<mujoco><option timestep="{}"/><worldbody>
      <body pos="{}"><joint axis="{}"/><geom type="sphere" size="0.02" pos="{}" mass="{}" contype="0" conaffinity="0"/>
        <body pos="{}"><joint axis="{}"/><geom type="sphere" size="0.02" pos="{}" mass="{}" contype="0" conaffinity="0"/></body>
      </body></worldbody></mujoco>)",
                       dt, text(chain.base), text(chain.axis1), text(chain.ball1), chain.mass1, text(chain.elbow),
                       text(chain.axis2), text(chain.ball2), chain.mass2);
}

// Unequal masses, away from the world origin; the second table entry turns
// its second hinge about a tilted axis and hangs its balls off the links'
// lines, so the chain moves out of any plane.
const std::vector<TwoHingeChain> kChains{
    {{0.5, 0.3, 1.0}, {0, 1, 0}, {0, 1, 0}, {0.3, 0, 0}, {0.3, 0, 0}, {0.25, 0, 0}, 0.7, 0.4},
    {{-0.4, 0.6, 1.2}, {0, 1, 0}, Vector3d(1, 1, 0).normalized(), {0.2, 0.05, -0.1}, {0.2, 0.05, -0.1}, {0.15, -0.1, 0.05}, 0.3, 0.9},
};

// At rest and in motion, the step's mass matrix and bias force are the
// chain's own (within float rounding of their size).
TEST(TwoHingeChain, MassMatrixAndBiasForceAreThoseOfItsLagrangian) {
    const std::vector<std::pair<Vector2d, Vector2d>> states{
        {{0.0, 0.0}, {0.0, 0.0}}, {{0.3, -0.7}, {1.5, -2.0}}, {{1.2, 0.4}, {-3.0, 0.5}}, {{-0.5, 2.0}, {0.0, 4.0}}};
    for (std::size_t c = 0; c < kChains.size(); ++c) {
        const TwoHingeChain& chain = kChains[c];
        auto w = simulate(mjcf(chain, 0.001));
        for (const auto& [q, u] : states) {
            for (int k = 0; k < 2; ++k) {
                w.dofs().pos[k] = static_cast<float>(q[k]);
                w.dofs().vel[k] = static_cast<float>(u[k]);
            }
            w.step();
            const auto& terms = w.world.state.components.get<rararerud_core::pipeline::inertia_force::InertiaMatrixBiasForce>();
            const Matrix2d m = chain.mass_matrix(q);
            const Vector2d bias = chain.bias(q, u);
            for (int i = 0; i < 2; ++i) {
                for (int j = 0; j < 2; ++j) EXPECT_NEAR(terms.mass_matrix[2 * i + j], m(i, j), 1e-5 * m.norm()) << c;
                EXPECT_NEAR(terms.bias_force[i], bias[i], 1e-5 * (1.0 + bias.norm())) << c;
            }
        }
    }
}

// Released from rest, the step follows semi-implicit Euler of the chain's
// Lagrangian (velocities first, then positions), taken in double precision
// with the same step, for 0.5 s of fast swinging. Fourth-order Runge–Kutta
// of the same equations keeps the energy within 1e-5 J: the equations hold
// no term that takes or gives energy, and the step's energy error is the
// first-order scheme's own, the same as the offline one's.
TEST(TwoHingeChain, StepsAsSemiImplicitEulerOfItsLagrangian) {
    const double dt = 0.001;
    for (std::size_t c = 0; c < kChains.size(); ++c) {
        const TwoHingeChain& chain = kChains[c];
        auto w = simulate(mjcf(chain, dt));
        const Vector2d start(0.3, -0.7);
        for (int k = 0; k < 2; ++k) w.dofs().pos[k] = static_cast<float>(start[k]);
        const double e0 = chain.energy(start, Vector2d::Zero());
        Vector2d q = start, u = Vector2d::Zero(), q4 = start, u4 = Vector2d::Zero();
        double apart = 0.0, step_error = 0.0, euler_error = 0.0, rk4_error = 0.0, speed = 0.0;
        for (int step = 0; step < 500; ++step) {
            w.step();
            u += dt * chain.acceleration(q, u);
            q += dt * u;
            runge_kutta_step([&](const Vector2d& p, const Vector2d& v) { return chain.acceleration(p, v); }, dt, q4, u4);
            const Vector2d qs(w.dofs().pos[0], w.dofs().pos[1]), us(w.dofs().vel[0], w.dofs().vel[1]);
            apart = std::max(apart, (qs - q).norm());
            speed = std::max(speed, us.norm());
            step_error = std::max(step_error, std::abs(chain.energy(qs, us) - e0));
            euler_error = std::max(euler_error, std::abs(chain.energy(q, u) - e0));
            rk4_error = std::max(rk4_error, std::abs(chain.energy(q4, u4) - e0));
        }
        fmt::print("two-hinge chain {}: {:.2e} rad from semi-implicit Euler, top speed {:.1f} rad/s, energy error step {:.2e} "
                   "J, offline Euler {:.2e} J, Runge-Kutta {:.2e} J\n",
                   c, apart, speed, step_error, euler_error, rk4_error);
        EXPECT_GT(speed, 5.0) << c;
        EXPECT_LT(apart, 1e-4) << c;
        EXPECT_LT(rk4_error, 1e-5) << c;
        EXPECT_NEAR(step_error, euler_error, 0.02 * euler_error) << c;
    }
}

}  // namespace
