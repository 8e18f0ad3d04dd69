#pragma once

// A robot file dropped on a ground plane, as the resting tests and the arm
// drop table load it: the scene that includes it above the plane, the
// heights and turns of the arms' 48 drops, and the DOFs of its own joints.

#include <rararerud_core/model/joint.hpp>
#include <rararerud_core/model/model.hpp>
#include <rararerud_core/model/scene.hpp>

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

/// A scene file's text that includes `robot` `height` above a ground plane,
/// turned by `yaw` about the vertical.
inline std::string robot_on_a_plane_scene(const std::filesystem::path& robot, float height, float yaw,
                                          std::string_view scene_name) {
    return fmt::format(R"({{"includes": [{{"path": "{}", "name": "robot", "position": [0, 0, {}],
                                           "orientation": [0, 0, {}, {}]}}],
                         "tsd": {{"name": "{}", "hierarchy": {{"geoms": [
                           {{"name": "ground", "shape": "InfinitePlane"}}]}}}}}})",
                       robot.string(), height, std::sin(yaw / 2.0f), std::cos(yaw / 2.0f), scene_name);
}

/// How often a floating arm is dropped on the plane.
inline constexpr int kArmDrops = 48;

struct ArmDrop {
    /// Above the arm's authored base height.
    float height;
    /// About the vertical.
    float yaw;
};

/// Drop `k` of `kArmDrops`: 5 to 12 cm up, turned by 2πk/`kArmDrops`.
inline ArmDrop arm_drop(int k) {
    constexpr float kLowest = 0.05f, kHighest = 0.12f;
    return {kLowest + (kHighest - kLowest) * float(k) / float(kArmDrops - 1),
            2.0f * std::numbers::pi_v<float> * float(k) / float(kArmDrops)};
}

/// The velocity DOFs of a model's own joints (hinges and slides), not of its
/// floating bases.
inline std::vector<std::uint64_t> joint_dofs(const rararerud_core::model::Model& model) {
    namespace joint = rararerud_core::model::joint;
    std::vector<std::uint64_t> dofs;
    for (const auto& j : model.components().get<rararerud_core::model::scene::LowPhyScene>().joints.joints) {
        if (j.kind == joint::kHinge || j.kind == joint::kSlide) dofs.push_back(j.dof_vel_index);
    }
    return dofs;
}

}  // namespace test_support
