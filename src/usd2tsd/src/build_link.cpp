/*
 * Builds the descriptor's link tree for one root by recursing through the child lists of the
 * resolved scene graph. Each link gets its pose, inertia, shapes and attributes from the graph,
 * and a movable joint where its incoming edge has one. The graph must be complete by then, since
 * joints, body records and shapes are only looked up here.
 */
#include "joint_frame.hpp"
#include "usd2tsd/joint.hpp"
#include "usd2tsd/schema/link.hpp"
#include "usd2tsd/schema/usd_physics.hpp"
#include "usd2tsd/util.hpp"

#include <limits>

namespace usd2tsd::joint {

namespace tsd = tarquen_scene_descriptor;

namespace {

// Called only for edges whose joint is set, which leaves fixed ones out, so the default case
// stands for spherical joints.
tsd::multibody::Joint tree_joint(const graph::JointEdge& edge, const Eigen::Vector3f& anchor) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    tsd::multibody::Joint joint;
    switch (edge.code) {
    case graph::JointCode::Revolute:
        joint.type_ = tsd::multibody::JointType::Revolute;
        joint.name = edge.name;
        break;
    case graph::JointCode::Prismatic:
        joint.type_ = tsd::multibody::JointType::Slide;
        joint.name = edge.name;
        break;
    default:
        joint.type_ = tsd::multibody::JointType::Ball;
        break;
    }
    joint.axis = edge.axis;
    // A limit that is not valid becomes infinite on its own side, so a joint with only an upper
    // limit of 1.5 ranges from minus infinity to 1.5.
    float lower = edge.lower_valid ? edge.lower : -kInfinity;
    float upper = edge.upper_valid ? edge.upper : kInfinity;
    // Crossed limits, such as lower 2 and upper 1, leave the joint unbounded instead of passing on
    // an empty range.
    if (edge.lower_valid && edge.upper_valid && upper < lower) {
        lower = -kInfinity;
        upper = kInfinity;
    }
    joint.pos_limit = tsd::physics::Range{lower, upper};
    joint.friction_damping = tsd::force::ImpedanceDamping{100.0f, 32.0f};
    joint.pos = anchor;
    return joint;
}

}  // namespace

tsd::multibody::Link build_link(const UsdSceneSource& stage, const graph::SceneGraph& graph,
                                const std::string& link_path) {
    // A link hung from a joint is placed by the joint's frames; any other
    // is a root at its own transform.
    const auto edge = graph.joint_edges.find(link_path);
    const bool hung = edge != graph.joint_edges.end();
    const auto placed = hung ? joint_frame::place_child(stage, edge->second, link_path)
                             : joint_frame::Placement{util::relative_transform(stage, link_path, std::nullopt)};
    const util::Transform& pose = placed.pose;
    tsd::multibody::Link link;
    link.name = link_path;
    link.local_rotation = pose.rotation;
    link.local_translation = pose.translation;
    // at() requires a body record for each link, roots and children alike.
    link.inertial = schema::usd_physics::link_inertia(graph.body_records.at(link_path));
    if (const auto geoms = graph.link_geoms.find(link_path); geoms != graph.link_geoms.end()) link.geoms = geoms->second;
    schema::link::apply_rigid_body_link_attrs(graph, link_path, link);
    // A fixed edge still places the link but adds no joint, so the link moves rigidly with its
    // parent.
    if (hung && edge->second.joint) link.joints.push_back(tree_joint(edge->second, placed.anchor));
    if (const auto children = graph.children.find(link_path); children != graph.children.end())
        for (const auto& child : children->second) link.children.push_back(build_link(stage, graph, child));
    return link;
}

}  // namespace usd2tsd::joint
