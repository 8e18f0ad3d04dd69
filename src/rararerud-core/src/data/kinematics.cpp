/*
 * Sets up and accesses the kinematic state: start values for the dofs, checked writes of
 * positions, link velocities in base coordinates, and the list of global transforms. Positions and
 * velocities are laid out in joint order but can differ in length, so an index into one is not an
 * index into the other.
 */
#include "rararerud_core/data/kinematics.hpp"

#include "rararerud_core/index_error.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace rararerud_core::data::kinematics {

namespace joint = model::joint;

std::vector<float> DofKinematics::get_init_dof_pos(const joint::JointSet& joints) {
    std::vector<float> pos;
    for (const joint::LowJoint& j : joints.joints) {
        switch (j.kind) {
            // Ball joints start at a unit quaternion, because all zeros would fail the norm test
            // in JointSet::valid_dof_pos.
            case joint::kBall: pos.insert(pos.end(), {0.0f, 0.0f, 0.0f, 1.0f}); break;
            case joint::kTranslation: pos.insert(pos.end(), {0.0f, 0.0f, 0.0f}); break;
            default: pos.push_back(0.0f); break;
        }
    }
    return pos;
}

std::vector<float> DofKinematics::get_init_dof_vel(const joint::JointSet& joints) {
    std::uint64_t n = 0;
    for (const joint::LowJoint& j : joints.joints) n += j.num_dof();
    return std::vector<float>(n, 0.0f);
}

void DofKinematics::set_pos(std::uint64_t start, std::span<const float> values) {
    // Subtracting after the first test avoids the wraparound that start + values.size() could
    // suffer.
    if (start > pos.size() || pos.size() - start < values.size()) {
        throw IndexError(fmt::format("dof pos range of length {} starting at {} out of range ({})", values.size(),
                                     start, pos.size()));
    }
    std::copy(values.begin(), values.end(), pos.begin() + static_cast<std::ptrdiff_t>(start));
}

tarquen_math::spatial::spatial_vec::MotionVector LinkKinematics::get_link_velocity_base(
    std::uint64_t link, const GlobalTransforms& global) const {
    if (link >= velocities.size() || link >= global.transforms.size()) {
        throw IndexError(fmt::format("link index {} out of range ({} velocities, {} transforms)", link,
                                     velocities.size(), global.transforms.size()));
    }
    return global.transforms[link].inverse_apply_motion(velocities[link]);
}

// Links come first and mocap poses follow, so with 5 links the mocap at position 1 sits at index
// 6.
GlobalTransforms::GlobalTransforms(const model::scene::LowPhyScene& scene) {
    transforms.reserve(scene.links.size() + scene.mocaps.size());
    transforms.resize(scene.links.size());
    for (const auto& mocap : scene.mocaps) transforms.push_back(mocap.pose);
}

void GlobalTransforms::resize(std::uint64_t n) { transforms.resize(n); }

}  // namespace rararerud_core::data::kinematics
