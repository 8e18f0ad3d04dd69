/*
 * Derives the pose of a joint's child link from the joint's two authored frames and reports joints
 * whose bodies are authored somewhere else. The frame readers turn one side of a joint into double
 * precision, place_child combines both sides with the bodies' world scales, and check_joint_frames
 * compares that result with the stage's own relative transform. The check reads edges from the
 * graph, so they must be filled in before it runs. A mismatch is recorded as a diagnostic and
 * changes no pose.
 */
#include "joint_frame.hpp"

#include "usd2tsd/error.hpp"
#include "usd2tsd/joint.hpp"

#include <algorithm>
#include <cmath>

namespace usd2tsd::joint_frame {

namespace {

// Authored frames agree to float precision; beyond these they disagree.
constexpr float kPositionTolerance = 1e-4f;  // of the distance from the parent's origin, at least 1
constexpr float kRotationTolerance = 1e-3f;  // radians

}  // namespace

Eigen::Quaterniond local_rotation(std::string_view path, const tarquen_usd_scene::UsdPhysicsJoint& joint, int side) {
    const auto& q = side == 0 ? joint.local_rot0 : joint.local_rot1;
    // Eigen's four-number constructor takes the real part first, so q[0] is w.
    const Eigen::Quaterniond rotation(q[0], q[1], q[2], q[3]);
    const double length = rotation.norm();
    // One test covers all four components, since a NaN or infinity in any of them makes the norm
    // non-finite.
    if (!std::isfinite(length) || length == 0.0)
        fail("{}: joint {} has a zero or non-finite physics:localRot{} quaternion", path, joint.path, side);
    return rotation.normalized();
}

graph::JointFrame frame(std::string_view path, const tarquen_usd_scene::UsdPhysicsJoint& joint, int side) {
    const auto& p = side == 0 ? joint.local_pos0 : joint.local_pos1;
    return {Eigen::Vector3d(p[0], p[1], p[2]), local_rotation(path, joint, side)};
}

Placement place_child(const UsdSceneSource& stage, const graph::JointEdge& edge, const std::string& child) {
    // A root edge has no parent link; the world stands in for it with unit scale.
    const Eigen::Vector3d parent_scale =
        edge.parent ? Eigen::Vector3d(util::world_transform(stage, *edge.parent).scale.cast<double>()) : Eigen::Vector3d::Ones();
    const Eigen::Vector3d child_scale = util::world_transform(stage, child).scale.cast<double>();
    const Eigen::Vector3d parent_anchor = parent_scale.cwiseProduct(edge.parent_frame.position);
    const Eigen::Vector3d child_anchor = child_scale.cwiseProduct(edge.child_frame.position);
    // The frames coincide when child rotation * child frame = parent frame, which gives this
    // product. The conjugate is the inverse only for unit quaternions, hence the normalising in
    // local_rotation. Parent 90 and child 30 degrees about Z leave the child turned by 60.
    const Eigen::Quaterniond rotation = (edge.parent_frame.rotation * edge.child_frame.rotation.conjugate()).normalized();
    Placement out;
    out.pose.rotation = rotation.cast<float>().normalized();
    // Puts the child's anchor onto the parent's. With anchors (2,0,0) and (1,0,0) and a 90 degree
    // turn about Z, the child sits at (2,0,0) - (0,1,0) = (2,-1,0).
    out.pose.translation = (parent_anchor - rotation * child_anchor).cast<float>();
    out.pose.scale = child_scale.cast<float>();
    out.anchor = child_anchor.cast<float>();
    return out;
}

}  // namespace usd2tsd::joint_frame

namespace usd2tsd::joint {

void check_joint_frames(const UsdSceneSource& stage, std::string_view path, const graph::SceneGraph& graph,
                        diagnostic::ConverterDiagnostics& diagnostics) {
    for (const auto& [child, edge] : graph.joint_edges) {
        const auto placed = joint_frame::place_child(stage, edge, child).pose;
        const auto authored = util::relative_transform(stage, child, edge.parent);
        const float offset = (authored.translation - placed.translation).norm();
        const float turn = authored.rotation.angularDistance(placed.rotation);
        // Float error grows with distance, so the allowance does too: 1e-4 up to a distance of 1,
        // 0.005 at 50.
        const float reach = std::max({1.0f, authored.translation.norm(), placed.translation.norm()});
        // Comparisons with NaN are false, so a pose holding NaN is reported and not skipped.
        if (offset <= joint_frame::kPositionTolerance * reach && turn <= joint_frame::kRotationTolerance) continue;
        diagnostics.record_unsupported_path(
            path, edge.name, "mismatched joint frames",
            fmt::format("its frames on the two bodies are {:.3g} apart and {:.3g} rad turned; {} is placed by the "
                        "frame on {}",
                        offset, turn, child, edge.parent.value_or("the world")));
    }
}

}  // namespace usd2tsd::joint
