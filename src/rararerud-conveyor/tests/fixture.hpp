#pragma once

// A box resting on a fixed belt body whose surface is driven by a hinge
// ("drive") of large inertia, through the compiler's conveyor plug-in.

#include "test_support/contact_fixture.hpp"

#include "rararerud_conveyor/builder.hpp"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace conveyor_test {

namespace ct = contact_test;
namespace scene = rararerud_hl::testing;
using Config = std::map<std::string, std::string>;

inline constexpr float kMu = 0.5f;
inline constexpr float kG = 9.81f;
/// The drive's moment: the box's drag changes its rate by under 0.1 %.
inline constexpr float kDriveMoment = 1000.0f;

/// The belt: a fixed body whose slab's top face lies at z = 0, its frame
/// turned by `turn` about z.
inline scene::tsd::multibody::Body belt(const Eigen::Quaternionf& turn = Eigen::Quaternionf::Identity()) {
    auto slab = ct::with_contact(scene::geom(scene::ShapeType::Box, {2.0f, 2.0f, 0.05f}, {0.0f, 0.0f, -0.05f}), kMu);
    return scene::body(scene::with_geom(scene::at(scene::link("belt"), Eigen::Vector3f::Zero(), turn), slab));
}

inline scene::tsd::World belt_world(std::vector<Config> conveyors, const Eigen::Quaternionf& turn = Eigen::Quaternionf::Identity()) {
    const Eigen::Vector3f half = Eigen::Vector3f::Constant(0.1f);
    auto world = ct::contact_world(
        {belt(turn), scene::body(scene::hinged("drive", Eigen::Vector3f::UnitZ(), 1.0f, Eigen::Vector3f::Zero(), kDriveMoment)),
         ct::free_box("box", 1.0f, half, {0.0f, 0.0f, 0.1f}, ct::with_contact(ct::box_geom(half), kMu))},
        ct::all_solvers()[0]);
    world.simulate_option.gravity = std::array<float, 3>{0.0f, 0.0f, -kG};
    if (!conveyors.empty()) {
        auto& plugin = world.extension.plugins[std::string(rararerud_conveyor::kConveyorPluginName)];
        plugin.name = std::string(rararerud_conveyor::kConveyorPluginName);
        for (std::size_t i = 0; i < conveyors.size(); ++i) {
            plugin.instances.push_back({"conveyor" + std::to_string(i), std::move(conveyors[i])});
        }
    }
    return world;
}

inline rararerud_core::model::Model compile(scene::tsd::World world) {
    auto plugins = ct::contact_plugins();
    plugins.add(rararerud_conveyor::ConvyorModelBuilder{});
    return scene::compile_world(std::move(world), std::move(plugins));
}

/// The velocity DOF of the joint named `name`.
inline std::uint64_t joint_dof(const rararerud_core::model::Model& model, const std::string& name) {
    const auto& apparent = model.components().get<rararerud_hl::model::apparent::ApparentModel>();
    const auto& scene = model.components().get<rararerud_core::model::scene::LowPhyScene>();
    return scene.joint_at(apparent.get_joint_by_name(name).low_joint).dof_vel_index;
}

}  // namespace conveyor_test
