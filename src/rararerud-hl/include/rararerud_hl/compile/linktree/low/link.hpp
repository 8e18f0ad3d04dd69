#pragma once

// The low-level kinematic tree: every moving apparent link becomes a chain
// of low-level links with one joint each (a free joint two), placed at its
// joints' anchor; geometries become colliders of the link that carries them.

#include "rararerud_hl/asset.hpp"
#include "rararerud_hl/compile/linktree/low/merge.hpp"
#include "rararerud_hl/model/apparent.hpp"
#include "rararerud_hl/model/joint.hpp"

#include <rararerud_core/model/collider.hpp>
#include <rararerud_core/model/hfield.hpp>
#include <rararerud_core/model/scene_builder.hpp>
#include <rararerud_mesh_cooking/pipeline/artifact.hpp>
#include <tarquen_math/spatial/transform.hpp>
#include <vorrik_utils/asset.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <string_view>
#include <vector>

namespace rararerud_hl::compile::linktree::low::link {

inline constexpr std::string_view kLogTarget = "rararerud_hl::compile::joint";

using rararerud_core::model::scene_builder::LowLinkDesc;
using rararerud_core::model::scene_builder::LowPhySceneBuilder;
using HFieldSet = vorrik_utils::asset::AssetSet<rararerud_core::model::hfield::HField>;

/// What geometries become colliders with.
struct LowGeomBuilder {
    LowPhySceneBuilder& scene;
    /// One per apparent geometry.
    std::vector<model::apparent::GeomLowMap>& geom_low_maps;
    const HFieldSet& hfields;
    const asset::MeshModelSet& meshes;
    const rararerud_mesh_cooking::pipeline::artifact::PreparedCollisionArtifacts& artifacts;

    /// Adds the geometry's material and its colliders on `owner`, and
    /// records them for its apparent geometry.
    void add_geom(const merge::GeomMergeResult& geometry, rararerud_core::model::collider::ColliderParent owner);
};

/// The low-level joint parameters of a descriptor joint (transform, parent
/// and inertia left to the caller).
LowLinkDesc compile_to_low_joint(const model::joint::ApparentJoint& joint);

/// The low-level link's transform in its parent low-level link: back from
/// the parent's anchor, the relative pose, out to the joint's anchor, then
/// the reference displacement undone.
tarquen_math::spatial::transform::PluckerTransform compute_low_link_transform(
    const model::joint::ApparentJoint& joint, const model::link::Pose& relative, const Eigen::Vector3f& parent_anchor);

/// Adds every low-level link, mocap body and collider to `builder`, fills
/// the low-level indices of apparent joints and floating bases and stores
/// the link and geometry low maps in `apparent`. A link with more than three
/// rotational DOFs, a ball joint with another rotational joint and a mocap
/// body with child links are `CompileError`s (`InvalidInput`).
void build_low_kinematic_tree(model::apparent::ApparentModel& apparent, merge::KinematicTreeMergeResult merged,
                              LowGeomBuilder geoms);

}  // namespace rararerud_hl::compile::linktree::low::link
