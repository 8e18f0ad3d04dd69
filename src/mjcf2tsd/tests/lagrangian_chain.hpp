#pragma once

// Hinge chains of balls written out from their kinetic and potential energy,
// in double precision, to integrate offline beside the step: a chain of two
// hinges, and a crank-rocker four-bar made of that chain and one more hinge
// whose loop is held exactly.

#include <Eigen/Cholesky>
#include <Eigen/Geometry>
#include <Eigen/LU>

#include <array>
#include <cmath>

namespace mjcf2tsd::testing {

/// Two balls of radius 0.02 on two hinges: the first hinge at `base` about
/// `axis1`, the second at `elbow` on the first link about `axis2` (in the
/// first link's frame), gravity along −z.
struct TwoHingeChain {
    Eigen::Vector3d base, axis1, axis2, elbow, ball1, ball2;
    double mass1, mass2;

    static constexpr double kRadius = 0.02, kGravity = 9.81;

    Eigen::Vector3d centre1(const Eigen::Vector2d& q) const { return base + Eigen::AngleAxisd(q[0], axis1) * ball1; }
    Eigen::Vector3d centre2(const Eigen::Vector2d& q) const { return base + Eigen::AngleAxisd(q[0], axis1) * (elbow + Eigen::AngleAxisd(q[1], axis2) * ball2); }
    /// The second link's point at `local` (in its own frame).
    Eigen::Vector3d point2(const Eigen::Vector2d& q, const Eigen::Vector3d& local) const {
        return base + Eigen::AngleAxisd(q[0], axis1) * (elbow + Eigen::AngleAxisd(q[1], axis2) * local);
    }

    /// From the kinetic energy: Σ m·JᵀJ of the ball centres (central
    /// differences) plus each ball's own spin, I·|ω|² with ω = a1·q̇1 + a2·q̇2.
    Eigen::Matrix2d mass_matrix(const Eigen::Vector2d& q) const {
        const double h = 1e-6;
        Eigen::Matrix<double, 3, 2> j1, j2;
        for (int k = 0; k < 2; ++k) {
            const Eigen::Vector2d e = h * Eigen::Vector2d::Unit(k);
            j1.col(k) = (centre1(q + e) - centre1(q - e)) / (2.0 * h);
            j2.col(k) = (centre2(q + e) - centre2(q - e)) / (2.0 * h);
        }
        const double spin1 = 0.4 * mass1 * kRadius * kRadius, spin2 = 0.4 * mass2 * kRadius * kRadius;
        const double cos_axes = axis1.dot(axis2);
        Eigen::Matrix2d out = mass1 * j1.transpose() * j1 + mass2 * j2.transpose() * j2;
        out += spin1 * Eigen::Matrix2d{{1.0, 0.0}, {0.0, 0.0}} + spin2 * Eigen::Matrix2d{{1.0, cos_axes}, {cos_axes, 1.0}};
        return out;
    }
    double potential(const Eigen::Vector2d& q) const { return kGravity * (mass1 * centre1(q).z() + mass2 * centre2(q).z()); }
    double energy(const Eigen::Vector2d& q, const Eigen::Vector2d& u) const { return 0.5 * u.dot(mass_matrix(q) * u) + potential(q); }

    /// Christoffel terms from the mass matrix's derivatives, plus the
    /// potential's gradient.
    Eigen::Vector2d bias(const Eigen::Vector2d& q, const Eigen::Vector2d& u) const {
        const double h = 1e-5;
        std::array<Eigen::Matrix2d, 2> dm;
        Eigen::Vector2d out;
        for (int k = 0; k < 2; ++k) {
            const Eigen::Vector2d e = h * Eigen::Vector2d::Unit(k);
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
    Eigen::Vector2d acceleration(const Eigen::Vector2d& q, const Eigen::Vector2d& u) const {
        return mass_matrix(q).ldlt().solve(-bias(q, u));
    }
};

/// One step of fourth-order Runge–Kutta of q̈ = `acceleration`(q, q̇).
template <class Vector, class Acceleration>
void runge_kutta_step(const Acceleration& acceleration, double dt, Vector& q, Vector& u) {
    const Vector a1 = acceleration(q, u), a2 = acceleration(Vector(q + 0.5 * dt * u), Vector(u + 0.5 * dt * a1));
    const Vector a3 = acceleration(Vector(q + 0.5 * dt * (u + 0.5 * dt * a1)), Vector(u + 0.5 * dt * a2));
    const Vector a4 = acceleration(Vector(q + dt * (u + 0.5 * dt * a2)), Vector(u + dt * a3));
    q += dt * u + dt * dt / 6.0 * (a1 + a2 + a3);
    u += dt / 6.0 * (a1 + 2.0 * a2 + 2.0 * a3 + a4);
}

/// A crank-rocker four-bar in the plane y = 0.3, hinges about y: crank
/// 0.1 m from A, coupler 0.35 m from B to C, rocker 0.3 m from D to C, ground
/// A–D 0.4 m, balls of 0.3, 0.8 and 0.5 kg at B, C and C. Its pose starts
/// with the crank upright; q = (crank, coupler relative to the crank, rocker).
struct HeldFourBar {
    static constexpr double kRockerMass = 0.5;

    Eigen::Vector3d a{0.5, 0.3, 1.0}, b = a + Eigen::Vector3d(0, 0, 0.1), d = a + Eigen::Vector3d(0.4, 0, 0), c = joint_c(a);
    TwoHingeChain chain{a, Eigen::Vector3d::UnitY(), Eigen::Vector3d::UnitY(), b - a, b - a, c - b, 0.3, 0.8};

    /// C: 0.35 m from B and 0.3 m from D, above the ground link.
    static Eigen::Vector3d joint_c(const Eigen::Vector3d& a) {
        const double z = (0.0859375 + std::sqrt(0.0859375 * 0.0859375 + 4.0 * 1.0625 * 0.0604590)) / 2.125;
        return a + Eigen::Vector3d((0.1825 + 0.2 * z) / 0.8, 0, z);
    }

    Eigen::Vector3d rocker_ball(double q) const { return d + Eigen::AngleAxisd(q, Eigen::Vector3d::UnitY()) * (c - d); }
    /// The loop's opening at C, in the plane.
    Eigen::Vector2d gap(const Eigen::Vector3d& q) const {
        const Eigen::Vector3d open = chain.point2(q.head<2>(), c - b) - rocker_ball(q[2]);
        return {open.x(), open.z()};
    }
    Eigen::Matrix<double, 2, 3> jacobian(const Eigen::Vector3d& q) const {
        const double h = 1e-6;
        Eigen::Matrix<double, 2, 3> out;
        for (int k = 0; k < 3; ++k) {
            const Eigen::Vector3d e = h * Eigen::Vector3d::Unit(k);
            out.col(k) = (gap(q + e) - gap(q - e)) / (2.0 * h);
        }
        return out;
    }
    /// J̇·q̇: the gap's second derivative along the motion.
    Eigen::Vector2d jacobian_rate(const Eigen::Vector3d& q, const Eigen::Vector3d& u) const {
        const double s = 1e-4;
        return (gap(q + s * u) - 2.0 * gap(q) + gap(q - s * u)) / (s * s);
    }
    Eigen::Matrix3d mass_matrix(const Eigen::Vector3d& q) const {
        Eigen::Matrix3d out = Eigen::Matrix3d::Zero();
        out.topLeftCorner<2, 2>() = chain.mass_matrix(q.head<2>());
        out(2, 2) = kRockerMass * ((c - d).squaredNorm() + 0.4 * TwoHingeChain::kRadius * TwoHingeChain::kRadius);
        return out;
    }
    double potential(const Eigen::Vector3d& q) const {
        return chain.potential(q.head<2>()) + TwoHingeChain::kGravity * kRockerMass * rocker_ball(q[2]).z();
    }
    double energy(const Eigen::Vector3d& q, const Eigen::Vector3d& u) const { return 0.5 * u.dot(mass_matrix(q) * u) + potential(q); }
    Eigen::Vector3d bias(const Eigen::Vector3d& q, const Eigen::Vector3d& u) const {
        const double h = 1e-6;
        const double weight = TwoHingeChain::kGravity * kRockerMass;
        Eigen::Vector3d out;
        out.head<2>() = chain.bias(q.head<2>(), u.head<2>());
        out[2] = weight * (rocker_ball(q[2] + h).z() - rocker_ball(q[2] - h).z()) / (2.0 * h);
        return out;
    }
    /// The loop held exactly: M·q̈ + Jᵀ·λ = −bias with J·q̈ = −J̇·q̇.
    Eigen::Vector3d acceleration(const Eigen::Vector3d& q, const Eigen::Vector3d& u) const {
        Eigen::Matrix<double, 5, 5> kkt = Eigen::Matrix<double, 5, 5>::Zero();
        const Eigen::Matrix<double, 2, 3> j = jacobian(q);
        kkt.topLeftCorner<3, 3>() = mass_matrix(q);
        kkt.topRightCorner<3, 2>() = j.transpose();
        kkt.bottomLeftCorner<2, 3>() = j;
        Eigen::Matrix<double, 5, 1> rhs;
        rhs << -bias(q, u), -jacobian_rate(q, u);
        return kkt.fullPivLu().solve(rhs).head<3>();
    }
    /// Semi-implicit Euler with the loop held exactly at the step's end:
    /// the free velocity, then the impulse that gives the gap the rate that
    /// closes it over the step, less the drift J̇·q̇ brings, then positions.
    void semi_implicit_euler_step(double dt, Eigen::Vector3d& q, Eigen::Vector3d& u) const {
        const Eigen::Matrix3d m = mass_matrix(q);
        const Eigen::Matrix<double, 2, 3> j = jacobian(q);
        const Eigen::Vector3d free = u + dt * m.ldlt().solve(Eigen::Vector3d(-bias(q, u)));
        const Eigen::Vector2d target = -dt * jacobian_rate(q, u) - gap(q) / dt;
        const Eigen::Matrix<double, 3, 2> push = m.ldlt().solve(j.transpose());
        u = free + push * (j * push).ldlt().solve(target - j * free);
        q += dt * u;
    }
};

}  // namespace mjcf2tsd::testing
