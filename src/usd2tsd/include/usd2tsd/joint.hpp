#pragma once

// Rigid bodies become links; joints decide the shape of the link trees,
// their actuators and welds.

#include "tarquen_scene_descriptor/multibody/link.hpp"
#include "usd2tsd/diagnostic.hpp"
#include "usd2tsd/graph.hpp"
#include "usd2tsd/source.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace usd2tsd::joint {

/// An enabled, non-excluded tree joint in acceptance order.
struct Candidate {
    const tarquen_usd_scene::UsdPhysicsJoint* joint;
    graph::JointCode code;
};

/// Per node (the world is the empty text), candidate indices sorted by joint path.
using Adjacency = std::map<std::string, std::vector<std::size_t>>;

void resolve_rigid_bodies(std::string_view path, std::vector<graph::PendingRigidBody>& pending,
                          graph::SceneGraph& graph, diagnostic::ConverterDiagnostics& diagnostics);
void resolve_joints(std::string_view path, std::vector<tarquen_usd_scene::UsdPhysicsJoint>& joints,
                    graph::SceneGraph& graph, diagnostic::ConverterDiagnostics& diagnostics);
void orient_joint_component(std::string_view path, const std::string& root, const std::vector<Candidate>& candidates,
                            const Adjacency& adjacency, std::set<std::string>& visited, graph::SceneGraph& graph);
/// Records "mismatched joint frames" for each tree joint whose frames put
/// its child link elsewhere than the child's own transform does.
void check_joint_frames(const UsdSceneSource& stage, std::string_view path, const graph::SceneGraph& graph,
                        diagnostic::ConverterDiagnostics& diagnostics);
std::optional<float> spherical_joint_half_limit(const tarquen_usd_scene::UsdPhysicsJoint& joint);
tarquen_scene_descriptor::multibody::Link build_link(const UsdSceneSource& stage, const graph::SceneGraph& graph,
                                                     const std::string& link_path);

}  // namespace usd2tsd::joint
