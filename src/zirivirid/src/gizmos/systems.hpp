/*
 * Every system here gets its data through its parameters and draws into the shared Gizmos
 * resource. Joints, sites and colliders come from tagged entities and their global transforms,
 * while on_body_gizmos works from the simulation. MeshOutlines carries collider state from one run
 * to the next.
 */
#pragma once

// The drawing systems the gizmo plug-in installs.

#include "drawing.hpp"

#include <zirivirid/gizmos/settings.hpp>
#include <zirivirid/scene/scene_plugin.hpp>
#include <zirivirid/visual/gizmo_tags.hpp>

#include <rararerud/rararerud.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/app/system_param.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/render/gizmos.hpp>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace zirivirid::gizmos::detail {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
using Sim = rararerud::rararerud::RarareRud;

/// The corner walk of each canonical mesh, made once per mesh of a model.
struct MeshOutlines {
    // The model the cached corners belong to. When it differs from the simulation's version,
    // collider_gizmos clears them, because a mesh index has meaning within one model.
    std::uint64_t model_version = 0;
    // Keyed by canonical mesh index, three corners per triangle, before any scale or placement, so
    // differently scaled colliders can share an entry.
    std::unordered_map<std::size_t, std::vector<Eigen::Vector3f>> corners;
    /// The placed corners of the mesh being drawn.
    std::vector<Eigen::Vector3f> placed;
    FaultLog faults;
};

void joint_gizmos(rp::ResMut<rr::Gizmos> gizmos, rp::Res<GizmosSettings> settings,
                  rp::Query<const rp::GlobalTransform, const visual::JointGizmosTag> joints);
void site_gizmos(rp::ResMut<rr::Gizmos> gizmos, rp::Res<GizmosSettings> settings,
                 rp::Query<const rp::GlobalTransform, const visual::SiteGizmosTag> sites);
void collider_gizmos(rp::ResMut<rr::Gizmos> gizmos, rp::Res<GizmosSettings> settings, rp::Res<Sim> sim,
                     rp::Query<const rp::GlobalTransform, const visual::ColliderGizmosTag> colliders,
                     rp::Local<MeshOutlines> outlines);
void on_body_gizmos(rp::ResMut<Sim> sim, rp::Query<const scene::SyncSceneVisualFromPhysics, rp::With<MultibodyGizmos>> scenes,
                    rp::ResMut<rr::Gizmos> gizmos, rp::Res<GizmosSettings> settings, rp::ResMut<DrawGizmosCache> cache,
                    rp::Local<FaultLog> faults);

}  // namespace zirivirid::gizmos::detail
