/*
 * Compiles the link tree at two levels: the apparent model, which follows the scene link by link,
 * and the low-level scene built from the merged tree. The plug-in builds the apparent model,
 * derives the initial link poses from it, then merges, checks and emits the low-level scene.
 * Components are added to the model only at the end, so a scene refused by a check adds none of
 * them.
 */
#include "rararerud_hl/compile/linktree/linktree.hpp"

#include "rararerud_hl/compile/linktree/apparent.hpp"
#include "rararerud_hl/compile/linktree/low/joint_space.hpp"
#include "rararerud_hl/compile/linktree/low/merged_inertia.hpp"
#include "rararerud_hl/compile/options.hpp"
#include "rararerud_hl/compute.hpp"

#include <rararerud_core/model/subtree.hpp>

#include <utility>

namespace rararerud_hl::compile::linktree {

namespace {

using model::apparent::ApparentModel;
using model::apparent::BodyKind;
using tarquen_math::spatial::spatial_inertia::RigidBodyInertia;

// Every link that moves on its own must carry mass.
void check_positive_masses(const ApparentModel& apparent, const low::merge::KinematicTreeMergeResult& merged) {
    // `merged.links` runs parallel to `apparent.links`. Links the merge did not keep have no
    // inertia of their own to judge and are skipped.
    for (std::size_t i = 0; i < apparent.links.size(); ++i) {
        const auto* kept = std::get_if<low::merge::Kept>(&merged.links[i]);
        if (!kept) continue;
        const auto& link = apparent.links[i];
        const bool floating_base =
            !link.parent && apparent.bodies[link.body].kind == BodyKind::Floating;
        // A kept link with neither joints nor a floating base does not move on its own, so zero
        // mass is allowed for it.
        if (!link.joints && !floating_base) continue;
        // Written as a negated comparison so that a NaN mass is refused too.
        if (!(kept->inertia.mass > 0.0f)) {
            throw tsd2model::CompileError(tsd2model::CompileError::NonPositiveMass{link.name, kept->inertia.mass});
        }
    }
}

}  // namespace

// Merges the tree, then validates it, then builds. The masses are checked first, then the merged
// inertias, then the joint-space inertia, so a scene with several problems reports the earliest of
// these. The checks must precede the tree build, which consumes `merged`.
rararerud_core::model::scene_builder::BuiltScene build_low_phy_scene(ApparentModel& apparent,
                                                                     std::span<const model::link::Pose> poses,
                                                                     std::span<const RigidBodyInertia> inertias,
                                                                     const tsd2model::BuildContext& context) {
    low::merge::KinematicTreeMergeResult merged = low::merge::merge_kinematic_tree(apparent, poses, inertias);
    check_positive_masses(apparent, merged);
    low::merged_inertia::check_merged_inertias(apparent, merged, poses, inertias);
    low::joint_space::check_joint_space_inertia(apparent, merged, poses);
    const auto& components = context.model.components();
    const auto& hfields = components.get<low::link::HFieldSet>();
    const auto& meshes = components.get<asset::MeshModelSet>();
    rararerud_core::model::scene_builder::LowPhySceneBuilder builder(apparent::kUpAxis);
    // Sized up front with one entry per apparent geometry, since the tree build receives the
    // vector to work on by geometry index.
    std::vector<model::apparent::GeomLowMap> geom_low_maps(apparent.geometries.size());
    low::link::build_low_kinematic_tree(apparent, std::move(merged),
                                        {builder, geom_low_maps, hfields, meshes, context.artifacts});
    builder.compute_articulations();
    builder.compute_dof_to_link();
    return std::move(builder).finish();
}

std::vector<tsd2model::PluginDep> CompileLinkTree::deps() const {
    return {tsd2model::dep_on<options::CompileSolverOptions>()};
}

void CompileLinkTree::build(tsd2model::BuildContext& context) const {
    apparent::ApparentModelBuild built = apparent::build_apparent_model(context);
    model::link::InitialLinkWorldPoses poses{compute::compute_link_poses(built.model)};
    auto low = build_low_phy_scene(built.model, poses.poses, built.inertias.inertias, context);
    // Must be constructed while `low.scene` and `low.link_inertias` are still intact; both are
    // moved into the model below.
    rararerud_core::model::subtree::SubtreeModel subtree(low.scene, low.link_inertias);

    auto& model = context.model;
    model.add_module(std::move(built.model));
    model.add_module(std::move(built.inertias));
    model.add_module(std::move(low.scene));
    model.add_module(std::move(low.link_inertias));
    model.add_module(std::move(poses));
    model.add_module(std::move(subtree));
    model.add_module(std::move(low.joint_armatures));
    model.add_module(std::move(low.joint_friction_losses));
    model.add_module(std::move(low.phys_materials));
}

}  // namespace rararerud_hl::compile::linktree
