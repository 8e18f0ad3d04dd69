// A chain of two hinges steps as semi-implicit Euler of its own Lagrangian:
// the step's mass matrix and bias force are those of the chain's kinetic and
// potential energy, and its motion is that scheme's, so whatever energy the
// chain gains or loses is the scheme's error, not a term of the dynamics.

#include "road_support.hpp"

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/pipeline/inertia_force.hpp>

#include <Eigen/Cholesky>
#include <Eigen/Geometry>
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

/// Two balls of radius 0.02 on two hinges, in double precision: the first
/// hinge at `base` about `axis1`, the second at `elbow` on the first link
/// about `axis2` (in the first link's frame), gravity along −z.
struct TwoHingeChain {
    Vector3d base, axis1, axis2, elbow, ball1, ball2;
    double mass1, mass2;

    static constexpr double kRadius = 0.02, kGravity = 9.81;

    Vector3d centre1(const Vector2d& q) const { return base + Eigen::AngleAxisd(q[0], axis1) * ball1; }
    Vector3d centre2(const Vector2d& q) const {
        return base + Eigen::AngleAxisd(q[0], axis1) * (elbow + Eigen::AngleAxisd(q[1], axis2) * ball2);
    }

    /// From the kinetic energy: Σ m·JᵀJ of the ball centres (central
    /// differences) plus each ball's own spin, I·|ω|² with ω = a1·q̇1 + a2·q̇2.
    Matrix2d mass_matrix(const Vector2d& q) const {
        const double h = 1e-6;
        Eigen::Matrix<double, 3, 2> j1, j2;
        for (int k = 0; k < 2; ++k) {
            const Vector2d e = h * Vector2d::Unit(k);
            j1.col(k) = (centre1(q + e) - centre1(q - e)) / (2.0 * h);
            j2.col(k) = (centre2(q + e) - centre2(q - e)) / (2.0 * h);
        }
        const double spin1 = 0.4 * mass1 * kRadius * kRadius, spin2 = 0.4 * mass2 * kRadius * kRadius;
        const double cos_axes = axis1.dot(axis2);
        Matrix2d out = mass1 * j1.transpose() * j1 + mass2 * j2.transpose() * j2;
        out += spin1 * Matrix2d{{1.0, 0.0}, {0.0, 0.0}} + spin2 * Matrix2d{{1.0, cos_axes}, {cos_axes, 1.0}};
        return out;
    }
    double potential(const Vector2d& q) const { return kGravity * (mass1 * centre1(q).z() + mass2 * centre2(q).z()); }
    double energy(const Vector2d& q, const Vector2d& u) const { return 0.5 * u.dot(mass_matrix(q) * u) + potential(q); }

    /// Christoffel terms from the mass matrix's derivatives, plus the
    /// potential's gradient.
    Vector2d bias(const Vector2d& q, const Vector2d& u) const {
        const double h = 1e-5;
        std::array<Matrix2d, 2> dm;
        Vector2d out;
        for (int k = 0; k < 2; ++k) {
            const Vector2d e = h * Vector2d::Unit(k);
            dm[k] = (mass_matrix(q + e) - mass_matrix(q - e)) / (2.0 * h);
            out[k] = (potential(q + e) - potential(q - e)) / (2.0 * h);
        }
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j) {
                for (int k = 0; k < 2; ++k) out[i] += 0.5 * (dm[k](i, j) + dm[j](i, k) - dm[i](j, k)) * u[j] * u[k];
            }
        }
        return out;
    }
    Vector2d acceleration(const Vector2d& q, const Vector2d& u) const { return mass_matrix(q).ldlt().solve(-bias(q, u)); }

    std::string mjcf(double dt) const {
        return fmt::format(R"(<mujoco><option timestep="{}"/><worldbody>
          <body pos="{}"><joint axis="{}"/><geom type="sphere" size="0.02" pos="{}" mass="{}" contype="0" conaffinity="0"/>
            <body pos="{}"><joint axis="{}"/><geom type="sphere" size="0.02" pos="{}" mass="{}" contype="0" conaffinity="0"/></body>
          </body></worldbody></mujoco>)",
                           dt, text(base), text(axis1), text(ball1), mass1, text(elbow), text(axis2), text(ball2), mass2);
    }
};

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
        auto w = simulate(chain.mjcf(0.001));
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
        auto w = simulate(chain.mjcf(dt));
        const Vector2d start(0.3, -0.7);
        for (int k = 0; k < 2; ++k) w.dofs().pos[k] = static_cast<float>(start[k]);
        const double e0 = chain.energy(start, Vector2d::Zero());
        Vector2d q = start, u = Vector2d::Zero(), q4 = start, u4 = Vector2d::Zero();
        double apart = 0.0, step_error = 0.0, euler_error = 0.0, rk4_error = 0.0, speed = 0.0;
        for (int step = 0; step < 500; ++step) {
            w.step();
            u += dt * chain.acceleration(q, u);
            q += dt * u;
            const auto f = [&](const Vector2d& p, const Vector2d& v) { return chain.acceleration(p, v); };
            const Vector2d a1 = f(q4, u4), a2 = f(q4 + 0.5 * dt * u4, u4 + 0.5 * dt * a1);
            const Vector2d a3 = f(q4 + 0.5 * dt * (u4 + 0.5 * dt * a1), u4 + 0.5 * dt * a2);
            const Vector2d a4 = f(q4 + dt * (u4 + 0.5 * dt * a2), u4 + dt * a3);
            q4 += dt * u4 + dt * dt / 6.0 * (a1 + a2 + a3);
            u4 += dt / 6.0 * (a1 + 2.0 * a2 + 2.0 * a3 + a4);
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
