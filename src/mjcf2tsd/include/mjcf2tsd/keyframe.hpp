#pragma once

// `<key>` states checked against the compiled tree and turned into the
// scene descriptor's keyframes, quaternions reordered to x, y, z, w.

#include <mjcf/model/keyframe.hpp>
#include <tarquen_scene_descriptor/keyframe.hpp>
#include <tarquen_scene_descriptor/multibody/link.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mjcf2tsd {

enum class JointTypeCategory : std::uint8_t { Free = 0, Ball = 1, Hinge = 2, Slide = 3 };

struct KeyStatistic {
    std::vector<JointTypeCategory> categories;
    std::size_t num_act = 0;

    std::size_t num_dof_pos() const;
    std::size_t num_dof_vel() const;
    std::vector<float> reorder_qpos(std::vector<float> positions) const;
};

/// Free first when the body floats, then each link's joints in link order.
void collect_joint_categories(const tarquen_scene_descriptor::multibody::Body& body,
                              std::vector<JointTypeCategory>& out);

/// A `ctrl` whose length is not the actuator count is warned about and not
/// stored. Throws `common_compiler::LoadError` (`Compile`).
std::vector<tarquen_scene_descriptor::keyframe::Keyframe> compile_keyframes(const std::vector<mjcf::Keyframe>& sections,
                                                                            const KeyStatistic& statistic);

}  // namespace mjcf2tsd
