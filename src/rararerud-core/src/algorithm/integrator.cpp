/*
 * Advances joint positions by one explicit step of length dt from given velocities, writing them
 * back in place; hinge, slide and translation coordinates add linearly, while ball joints go
 * through a renormalized quaternion step.
 */
#include "rararerud_core/algorithm/integrator.hpp"

#include "vorrik_utils/check.hpp"
#include "vorrik_utils/error.hpp"

#include <cmath>
#include <cstdint>

namespace rararerud_core::algorithm::integrator {

namespace check = vorrik_utils::check;

// First-order step q + dt/2 · q ⊗ (ω, 0), with w stored last. Since ω multiplies from the right,
// it is expressed in the rotated frame's own axes.
std::array<float, 4> integrate_quaternion(const std::array<float, 4>& q, const std::array<float, 3>& omega, float dt) {
    const auto [x, y, z, w] = q;
    const auto [a, b, c] = omega;
    // q ⊗ (ω, 0), vector part first.
    const std::array<float, 4> rate{
        w * a + y * c - z * b,
        w * b + z * a - x * c,
        w * c + x * b - y * a,
        -(x * a + y * b + z * c),
    };
    const float half_dt = dt * 0.5f;
    std::array<float, 4> next{};
    for (std::size_t i = 0; i < 4; ++i) next[i] = q[i] + half_dt * rate[i];
    // The rate is perpendicular to q, so the step can only lengthen it: from (0, 0, 0, 1) with ω =
    // (0, 0, 2) and dt = 0.1, next is (0, 0, 0.1, 1), scaled back to about (0, 0, 0.0995, 0.995).
    // A nonzero q therefore keeps the divisor nonzero.
    const float norm = std::sqrt(next[0] * next[0] + next[1] * next[1] + next[2] * next[2] + next[3] * next[3]);
    for (float& value : next) value /= norm;
    return next;
}

void integrate_position(std::span<const model::link::Link> links, const model::joint::JointSet& joints,
                        std::span<const float> vel, std::span<float> pos, float dt) {
    if (links.empty()) vorrik_utils::panic("integrate_position: the link list is empty");
    // Link 0 is skipped, so its joint is never looked up.
    for (std::size_t l = 1; l < links.size(); ++l) {
        const model::joint::LowJoint& joint = check::at(joints.joints, links[l].joint);
        const std::uint64_t p = joint.dof_pos_index;
        const std::uint64_t v = joint.dof_vel_index;
        // Positions and velocities are checked separately because a ball joint has four of one and
        // three of the other, so their indices drift apart.
        check::range(p, joint.num_pos(), pos.size());
        check::range(v, joint.num_dof(), vel.size());
        switch (joint.kind) {
            case model::joint::kHinge:
            case model::joint::kSlide:
                pos[p] += vel[v] * dt;
                break;
            case model::joint::kBall: {
                const std::array<float, 4> next = integrate_quaternion({pos[p], pos[p + 1], pos[p + 2], pos[p + 3]},
                                                                       {vel[v], vel[v + 1], vel[v + 2]}, dt);
                for (std::size_t i = 0; i < 4; ++i) pos[p + i] = next[i];
                break;
            }
            case model::joint::kTranslation:
                for (std::size_t i = 0; i < 3; ++i) pos[p + i] += vel[v + i] * dt;
                break;
            default:
                vorrik_utils::panic("unknown joint kind {}", joint.kind);
        }
    }
}

}  // namespace rararerud_core::algorithm::integrator
