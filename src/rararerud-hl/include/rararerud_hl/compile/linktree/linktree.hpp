#pragma once

// The compile plug-in that turns the scene's bodies, links, joints and
// geometries into the apparent model and the low-level scene.

#include "rararerud_hl/compile/linktree/low/link.hpp"
#include "rararerud_hl/model/apparent.hpp"
#include "rararerud_hl/tsd2model.hpp"
#include "rararerud_hl/type_names.hpp"

#include <rararerud_core/model/scene_builder.hpp>

#include <span>
#include <vector>

namespace rararerud_hl::compile::linktree {

/// The low-level scene and its side tables built from the apparent model.
/// Fails with `NonPositiveMass` for a moving link without mass and with the
/// tree's own `CompileError`s.
rararerud_core::model::scene_builder::BuiltScene build_low_phy_scene(
    model::apparent::ApparentModel& apparent, std::span<const model::link::Pose> poses,
    std::span<const tarquen_math::spatial::spatial_inertia::RigidBodyInertia> inertias,
    const tsd2model::BuildContext& context);

/// Adds, in order: `ApparentModel`, `ApparentLinkInertias`, `LowPhyScene`,
/// `LinkInertias`, `InitialLinkWorldPoses`, `SubtreeModel`,
/// `JointArmatures`, `JointFrictionLosses`, `PhysMaterials`; nothing on failure.
class CompileLinkTree final : public tsd2model::Plugin<CompileLinkTree> {
public:
    static constexpr std::string_view kTypeName = type_names::kCompileLinkTree;

    std::vector<tsd2model::PluginDep> deps() const override;
    void build(tsd2model::BuildContext& context) const override;
};

}  // namespace rararerud_hl::compile::linktree
