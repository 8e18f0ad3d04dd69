/*
 * Sorts a scene's physics joints into tree edges, welds and names for floating bodies, and hangs
 * the rigid bodies from one another. resolve_joints checks each enabled joint, then lays the tree
 * candidates out as an undirected graph whose world node is the empty string.
 * orient_joint_component walks that graph from a root and fixes which end of each joint is the
 * child, adding actuators on the way. Components tied to the world are walked first, and the rest
 * get a root chosen for them. Rigid bodies must already be collected, and a loop left among the
 * candidates stops the conversion.
 */
#include "usd2tsd/error.hpp"
#include "usd2tsd/joint.hpp"
#include "joint_frame.hpp"

#include "tarquen_math/angles.hpp"
#include "vorrik_utils/overloaded.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace usd2tsd::joint {

namespace tsd = tarquen_scene_descriptor;
using tarquen_usd_scene::UsdPhysicsJoint;
namespace kind = tarquen_usd_scene::joint_kind;

namespace {

using tarquen_math::kDegree;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

std::string kind_type_name(const tarquen_usd_scene::UsdPhysicsJointKind& joint_kind) {
    return std::visit(vorrik_utils::Overloaded{
                          [](const kind::Free&) { return std::string("PhysicsJoint"); },
                          [](const kind::Fixed&) { return std::string("PhysicsFixedJoint"); },
                          [](const kind::Revolute&) { return std::string("PhysicsRevoluteJoint"); },
                          [](const kind::Prismatic&) { return std::string("PhysicsPrismaticJoint"); },
                          [](const kind::Spherical&) { return std::string("PhysicsSphericalJoint"); },
                          [](const kind::Distance&) { return std::string("PhysicsDistanceJoint"); },
                          [](const kind::Unknown& unknown) { return unknown.type_name; },
                      },
                      joint_kind);
}

// An empty result means the joint cannot be a tree edge. Free joints also end up here, but
// resolve_joints deals with them before it asks.
std::optional<graph::JointCode> candidate_code(const tarquen_usd_scene::UsdPhysicsJointKind& joint_kind) {
    if (std::holds_alternative<kind::Revolute>(joint_kind)) return graph::JointCode::Revolute;
    if (std::holds_alternative<kind::Prismatic>(joint_kind)) return graph::JointCode::Prismatic;
    if (std::holds_alternative<kind::Spherical>(joint_kind)) return graph::JointCode::Spherical;
    if (std::holds_alternative<kind::Fixed>(joint_kind)) return graph::JointCode::Fixed;
    return std::nullopt;
}

// Only reports what is lost; the values themselves are converted in fill_drive_edge and
// make_actuator, which look for the same instance names.
void record_drives(std::string_view path, const UsdPhysicsJoint& joint, diagnostic::ConverterDiagnostics& diagnostics) {
    const bool revolute = std::holds_alternative<kind::Revolute>(joint.kind);
    const bool prismatic = std::holds_alternative<kind::Prismatic>(joint.kind);
    for (const auto& drive : joint.drives) {
        // A revolute joint moves only by angle and a prismatic one only by distance, so a "linear"
        // drive on a revolute joint, for instance, has nothing to act on.
        const bool converted = (revolute && drive.name == "angular") || (prismatic && drive.name == "linear");
        if (!converted) {
            diagnostics.record_unsupported_path(path, joint.path, fmt::format("PhysicsDriveAPI:{}", drive.name),
                                                "drive instance is not converted for this joint kind");
            // Lists each authored attribute of the dropped drive by name, so the log shows which
            // settings have no effect.
            const auto attribute = [&](bool authored, std::string_view name) {
                if (authored)
                    diagnostics.record_unsupported_path(path, joint.path,
                                                        fmt::format("drive:{}:physics:{}", drive.name, name));
            };
            attribute(drive.drive_type.has_value(), "type");
            attribute(drive.max_force.has_value(), "maxForce");
            attribute(drive.target_position.has_value(), "targetPosition");
            attribute(drive.target_velocity.has_value(), "targetVelocity");
            attribute(drive.damping.has_value(), "damping");
            attribute(drive.stiffness.has_value(), "stiffness");
            continue;
        }
        // A missing type counts as "force". With another type the drive's gains are not used, and
        // make_actuator falls back to a plain motor.
        if (drive.drive_type && *drive.drive_type != "force") {
            diagnostics.record_unsupported_path(path, joint.path, fmt::format("drive:{}:physics:type", drive.name),
                                                "only force DriveAPI semantics are converted");
            continue;
        }
        // An unset, non-finite, zero or negative gain exerts no pull, so a target that goes with
        // it is no loss worth reporting: stiffness 0 with target position 30 records nothing.
        const auto positive = [](const std::optional<double>& value) {
            return value && std::isfinite(*value) && *value > 0.0;
        };
        constexpr std::string_view kTargets = "non-zero initial drive targets are not represented by TSD actuators";
        if (positive(drive.stiffness) && drive.target_position && *drive.target_position != 0.0)
            diagnostics.record_unsupported_path(path, joint.path,
                                                fmt::format("drive:{}:physics:targetPosition", drive.name), kTargets);
        if (positive(drive.damping) && drive.target_velocity && *drive.target_velocity != 0.0)
            diagnostics.record_unsupported_path(path, joint.path,
                                                fmt::format("drive:{}:physics:targetVelocity", drive.name), kTargets);
    }
}

void record_limits(std::string_view path, const UsdPhysicsJoint& joint, diagnostic::ConverterDiagnostics& diagnostics) {
    for (const auto& limit : joint.limits) {
        diagnostics.record_unsupported_path(path, joint.path, fmt::format("PhysicsLimitAPI:{}", limit.name),
                                            "multiple-apply joint limits are not converted");
        if (limit.low)
            diagnostics.record_unsupported_path(path, joint.path, fmt::format("limit:{}:physics:low", limit.name));
        if (limit.high)
            diagnostics.record_unsupported_path(path, joint.path, fmt::format("limit:{}:physics:high", limit.name));
    }
}

// Expresses a fixed joint outside the tree as a weld. At least one body must be set, which
// resolve_joints has checked before the call.
tsd::constraint::EqualityWeld make_weld(std::string_view path, const UsdPhysicsJoint& joint) {
    // link_a has to be a real body. If body0 is unset and body1 is /B, the sides trade places:
    // link_a is /B, link_b stays empty for the world, and positions and rotations are exchanged
    // with them.
    const bool swapped = !joint.body0.has_value();
    const auto& pos_a = swapped ? joint.local_pos1 : joint.local_pos0;
    const auto& pos_b = swapped ? joint.local_pos0 : joint.local_pos1;
    const Eigen::Quaterniond rot_a = swapped ? joint_frame::local_rotation(path, joint, 1)
                                             : joint_frame::local_rotation(path, joint, 0);
    const Eigen::Quaterniond rot_b = swapped ? joint_frame::local_rotation(path, joint, 0)
                                             : joint_frame::local_rotation(path, joint, 1);
    // When the two joint frames coincide, this product is the orientation of link_b seen from
    // link_a; the conjugate is the inverse of a unit quaternion.
    const Eigen::Quaterniond relative = rot_a * rot_b.conjugate();

    tsd::constraint::WeldConstraintType::LinkAnchor anchor;
    anchor.link_a = swapped ? *joint.body1 : *joint.body0;
    anchor.link_b = swapped ? std::nullopt : joint.body1;
    anchor.anchor = Eigen::Vector3f(Eigen::Vector3d(pos_b[0], pos_b[1], pos_b[2]).cast<float>());
    // Position comes first, then the quaternion with w leading, an order unlike Eigen's own
    // storage, which ends with w.
    anchor.relative_pose = std::array<float, 7>{
        static_cast<float>(pos_a[0]),     static_cast<float>(pos_a[1]),     static_cast<float>(pos_a[2]),
        static_cast<float>(relative.w()), static_cast<float>(relative.x()), static_cast<float>(relative.y()),
        static_cast<float>(relative.z())};
    anchor.torque_scale = 1.0f;

    tsd::constraint::EqualityWeld weld;
    weld.name = joint.path;
    weld.active = true;
    weld.spring.spring = {2500.0f, 100.0f};
    weld.spring.impedance = {1.0f, 1.0f, 0.001f, 0.5f, 2.0f};
    weld.weld_type.value = anchor;
    return weld;
}

/// `body0` first, then `body1`; the world is the empty text.
std::string endpoint(const std::optional<std::string>& body) { return body.value_or(std::string()); }

// Fills in limits, drive values and axis for a revolute or prismatic edge. The child frame and the
// reversed flag must be set beforehand, since the axis is derived from them.
void fill_drive_edge(const Candidate& candidate, graph::JointEdge& edge) {
    const UsdPhysicsJoint& joint = *candidate.joint;
    const bool revolute = candidate.code == graph::JointCode::Revolute;
    // Angular limits are authored in degrees and stored in radians, so 90 becomes about 1.5708;
    // distances pass through unchanged.
    const double scale = revolute ? static_cast<double>(kDegree) : 1.0;
    const auto limit = [&](const std::optional<double>& authored, float& value, bool& valid) {
        if (!authored) return;
        const auto converted = static_cast<float>(*authored * scale);
        // An infinite limit, or one of magnitude 1e29 or more, counts as no limit. The stored
        // value then keeps its default, so readers must check the flag first.
        valid = std::isfinite(converted) && std::abs(converted) < 1e29f;
        if (valid) value = converted;
    };
    limit(joint.lower_limit, edge.lower, edge.lower_valid);
    limit(joint.upper_limit, edge.upper, edge.upper_valid);

    const auto drive = std::find_if(joint.drives.begin(), joint.drives.end(), [&](const auto& instance) {
        return instance.name == (revolute ? "angular" : "linear");
    });
    // Set even without a drive: a filled joint marks the edge as movable for build_link, and
    // make_actuator dereferences it.
    edge.joint = graph::EdgeJoint{};
    if (drive != joint.drives.end()) {
        edge.joint->drive_type = drive->drive_type;
        if (drive->max_force) {
            edge.max_force = static_cast<float>(*drive->max_force);
            // Validity is judged on the double. The upper bound lies below the largest float,
            // about 3.4e38, so an accepted force stays finite after the cast.
            edge.max_force_valid = std::isfinite(*drive->max_force) && *drive->max_force >= 0.0 && *drive->max_force < 3e38;
        }
        if (drive->damping) {
            edge.damping = static_cast<float>(*drive->damping);
            edge.damping_valid = std::isfinite(*drive->damping);
        }
        if (drive->stiffness) {
            edge.stiffness = static_cast<float>(*drive->stiffness);
            edge.stiffness_valid = std::isfinite(*drive->stiffness);
        }
    }

    static const Eigen::Vector3d kUnit[3] = {Eigen::Vector3d::UnitX(), Eigen::Vector3d::UnitY(), Eigen::Vector3d::UnitZ()};
    const auto axis_index = static_cast<std::size_t>(joint.axis.value_or(tarquen_usd_scene::UsdPhysicsJointAxis::X));
    // The authored axis is given in the joint frame, so the child frame's rotation carries it into
    // the child link. An unset axis means X.
    Eigen::Vector3d axis = edge.child_frame.rotation * kUnit[axis_index];
    // Limits describe body1 moving relative to body0. With body0 as the child the motion runs the
    // other way, and flipping the axis lets the limits keep their signs.
    if (edge.reversed) axis = -axis;
    edge.axis = axis.cast<float>();
}

// Chooses the actuator by which gains work: position with positive stiffness, velocity with
// positive damping alone, and otherwise a motor. Each revolute or prismatic tree joint gets one,
// so a joint without a drive ends up with a motor.
tsd::Actuator make_actuator(const graph::JointEdge& edge) {
    tsd::Actuator actuator;
    actuator.name = fmt::format("{}_actuator", edge.name);
    actuator.target.value = tsd::actuator::ActuatorTarget::Joint{edge.name};
    actuator.gear = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // Angular gains are authored per degree, and dividing by the size of a degree in radians makes
    // them per radian: a stiffness of 100 becomes about 5729.6.
    const float scale = edge.code == graph::JointCode::Revolute ? kDegree : 1.0f;
    if (edge.max_force_valid) actuator.forcerange = tsd::physics::Range{-edge.max_force, edge.max_force};
    const bool force = !edge.joint->drive_type || *edge.joint->drive_type == "force";
    if (force && edge.stiffness_valid && edge.stiffness > 0.0f) {
        tsd::actuator::PositionParam position;
        position.kp = edge.stiffness / scale;
        position.damping_value = edge.damping_valid ? edge.damping / scale : 0.0f;
        position.damping_type = tsd::actuator::DampingType::Kv;
        position.timeconst = 0.0f;
        actuator.actuator_type.value = tsd::actuator::ActuatorType::Position{position};
        float lower = -kInfinity;
        float upper = kInfinity;
        // Position commands are confined to the joint limits. Crossed limits leave both sides
        // infinite, as in the joint's own range, and a single valid limit bounds only its side.
        if (edge.lower_valid && edge.upper_valid) {
            if (edge.lower <= edge.upper) {
                lower = edge.lower;
                upper = edge.upper;
            }
        } else if (edge.lower_valid) {
            lower = edge.lower;
        } else if (edge.upper_valid) {
            upper = edge.upper;
        }
        // With both sides infinite no control range is set at all.
        if (lower != -kInfinity || upper != kInfinity) actuator.ctrlrange = tsd::physics::Range{lower, upper};
    } else if (force && edge.damping_valid && edge.damping > 0.0f) {
        actuator.actuator_type.value = tsd::actuator::ActuatorType::Velocity{edge.damping / scale};
    } else {
        actuator.actuator_type.value = tsd::actuator::ActuatorType::Motor{};
        // A motor's command is itself a force, so it shares the force range, which is unset when
        // no valid maximum was authored.
        actuator.ctrlrange = actuator.forcerange;
    }
    return actuator;
}

}  // namespace

// Reduces the two cone angles to one symmetric limit by taking the smaller usable one, in radians.
// Angles of 45 and 30 degrees give about 0.5236, while -1 and 60 give about 1.0472, as negative
// values are skipped. If neither is usable the result is empty and the joint stays unlimited.
std::optional<float> spherical_joint_half_limit(const UsdPhysicsJoint& joint) {
    std::optional<float> half;
    for (const auto& cone : {joint.cone_angle0_limit, joint.cone_angle1_limit}) {
        if (!cone || !std::isfinite(*cone) || *cone < 0.0 || *cone >= 360.0) continue;
        const auto radians = static_cast<float>(*cone * static_cast<double>(kDegree));
        half = half ? std::min(*half, radians) : radians;
    }
    return half;
}

// Walks one component depth first from its root and turns each joint reached into an edge pointing
// away from that root. The visited set is shared between calls, which lets the caller skip bodies
// that an earlier walk has already placed.
void orient_joint_component(std::string_view path, const std::string& root, const std::vector<Candidate>& candidates,
                            const Adjacency& adjacency, std::set<std::string>& visited, graph::SceneGraph& graph) {
    visited.insert(root);
    std::vector<std::pair<std::string, std::optional<std::size_t>>> stack{{root, std::nullopt}};
    while (!stack.empty()) {
        // A copy, not a reference, because the pop that follows destroys the stack entry.
        const auto [node, incoming] = stack.back();
        stack.pop_back();
        const auto listed = adjacency.find(node);
        if (listed == adjacency.end()) continue;
        for (const std::size_t index : listed->second) {
            // Each joint is listed under both its ends, so the one that led here shows up again
            // and must not be mistaken for a loop.
            if (incoming == index) continue;
            const Candidate& candidate = candidates[index];
            const UsdPhysicsJoint& joint = *candidate.joint;
            // The world is the empty string, so an unset body0 compares equal to the world node
            // and the walk can leave from there.
            const std::string other = endpoint(joint.body0) == node ? endpoint(joint.body1) : endpoint(joint.body0);
            // Reaching a body a second time means two routes lead to it, which a tree cannot hold.
            // Two separate joints between the same pair of bodies fail here as well.
            if (!visited.insert(other).second) fail("{}: joint {} forms a residual non-excluded cycle", path, joint.path);
            if (other.empty()) fail("{}: joint {} forms a residual non-excluded cycle through world", path, joint.path);

            graph::JointEdge edge;
            edge.name = joint.path;
            // Left unset under the world, which is how parent_link and convert() recognize a root
            // that is held in place.
            if (!node.empty()) edge.parent = node;
            edge.code = candidate.code;
            // The walk, not the authoring, decides which end is the child. With body0 /A and body1
            // /B, walking from /B makes /A the child: the edge is reversed, and the parent frame
            // comes from side 1.
            edge.reversed = joint.body0 && *joint.body0 == other;
            edge.parent_frame = joint_frame::frame(path, joint, edge.reversed ? 1 : 0);
            edge.child_frame = joint_frame::frame(path, joint, edge.reversed ? 0 : 1);
            switch (candidate.code) {
            case graph::JointCode::Fixed:
                // Leaves the edge's joint empty, so build_link places the child but gives it no
                // movement.
                break;
            case graph::JointCode::Revolute:
            case graph::JointCode::Prismatic:
                fill_drive_edge(candidate, edge);
                // Built before the edge is moved into the graph below, since it reads the limits
                // and gains just filled in.
                graph.actuators.push_back(make_actuator(edge));
                break;
            case graph::JointCode::Spherical: {
                edge.joint = graph::EdgeJoint{};
                if (const auto half = spherical_joint_half_limit(joint)) {
                    edge.lower = -*half;
                    edge.upper = *half;
                    edge.lower_valid = edge.upper_valid = true;
                }
                break;
            }
            }
            if (!graph.joint_edges.emplace(other, std::move(edge)).second)
                fail("{}: multiple rooted joints target rigid body {}", path, other);
            // Children of the world are not listed here; convert() finds them as bodies without a
            // parent.
            if (!node.empty()) graph.children[node].push_back(other);
            stack.emplace_back(other, index);
        }
    }
}

// Runs in three steps: check and sort the joints, connect the tree candidates, then orient each
// component. The list is reordered in place and must not change afterwards, because candidates
// keep pointers into it.
void resolve_joints(std::string_view path, std::vector<UsdPhysicsJoint>& joints, graph::SceneGraph& graph,
                    diagnostic::ConverterDiagnostics& diagnostics) {
    // Sorting comes before any pointer is taken and makes errors, actuators and welds come out in
    // path order.
    std::stable_sort(joints.begin(), joints.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    std::vector<Candidate> candidates;
    std::set<std::string> child_endpoints;
    for (const UsdPhysicsJoint& joint : joints) {
        // A disabled joint is left out entirely, so not even its targets are checked.
        if (!joint.joint_enabled) continue;
        for (const auto* body : {&joint.body0, &joint.body1})
            if (*body && !graph.rigid_bodies.contains(**body))
                fail("{}: joint {} target {} is not a collected rigid body", path, joint.path, **body);
        // With this check passed at least one body is set, which lets the code below dereference
        // body1 or else body0.
        if (!joint.body0 && !joint.body1) fail("{}: joint {} has world/world endpoints", path, joint.path);
        if (joint.body0 && joint.body1 && *joint.body0 == *joint.body1)
            fail("{}: joint {} has identical endpoints {}", path, joint.path, *joint.body0);

        if (joint.articulation) {
            if (joint.articulation->filtered_pairs)
                diagnostics.record_unsupported_path(
                    path, joint.path, "PhysicsFilteredPairsAPI.filteredPairs",
                    "articulation-level filtered pairs cannot be represented by TSD link pairs");
            // True when exactly one end is a body. That body then becomes the articulation's root,
            // which articulation_for_link finds while climbing the tree.
            if (joint.body0.has_value() != joint.body1.has_value())
                graph.articulation_root_bodies[joint.body0 ? *joint.body0 : *joint.body1] = joint.articulation->path;
            else
                diagnostics.record_unsupported_path(path, joint.path, "PhysicsArticulationRootAPI",
                                                    "joint articulation root must connect exactly one body to world");
            graph.add_articulation(*joint.articulation);
        }
        if (joint.body0 && joint.body1 && joint.collision_enabled == false)
            graph.add_collision_ignore_link_pair(*joint.body0, *joint.body1);
        // Recorded before the joint is classified, so drives and limits on excluded or ignored
        // joints are reported too.
        record_drives(path, joint, diagnostics);
        record_limits(path, joint, diagnostics);

        // An excluded joint becomes a weld and never enters the adjacency lists, so it can close a
        // loop that would otherwise fail the walk.
        if (joint.exclude_from_articulation) {
            if (!std::holds_alternative<kind::Fixed>(joint.kind))
                fail("{}: enabled excluded joint {} must be PhysicsFixedJoint, found {}", path, joint.path,
                     kind_type_name(joint.kind));
            graph.welds.push_back(make_weld(path, joint));
            continue;
        }
        // A free joint ties nothing together; it only lends its name to the floating joint that
        // convert() may give this body, body1 if both are set.
        if (std::holds_alternative<kind::Free>(joint.kind)) {
            graph.floating_joint_names[joint.body1 ? *joint.body1 : *joint.body0] = joint.path;
        } else if (const auto code = candidate_code(joint.kind)) {
            candidates.push_back({&joint, *code});
            // Remembers bodies authored as the second end. A body missing from this set is a
            // natural root for its component.
            if (joint.body1) child_endpoints.insert(*joint.body1);
        } else {
            diagnostics.record_unsupported_path(path, joint.path, kind_type_name(joint.kind),
                                                "unsupported physics joint ignored");
        }
    }

    Adjacency adjacency;
    // Creates the world node even if no joint touches the world; the loop after it does the same
    // for bodies, so a body without joints forms a component of its own.
    adjacency[""];
    for (const auto& body : graph.rigid_bodies.items()) adjacency[body];
    for (std::size_t index = 0; index < candidates.size(); ++index) {
        adjacency[endpoint(candidates[index].joint->body0)].push_back(index);
        adjacency[endpoint(candidates[index].joint->body1)].push_back(index);
    }
    for (auto& [node, list] : adjacency)
        std::stable_sort(list.begin(), list.end(), [&](std::size_t a, std::size_t b) {
            return candidates[a].joint->path < candidates[b].joint->path;
        });

    std::set<std::string> visited;
    // The world goes first so that anything connected to it hangs from it; only floating
    // components remain for the loop below.
    if (!adjacency[""].empty()) orient_joint_component(path, "", candidates, adjacency, visited, graph);

    std::vector<std::string> bodies = graph.rigid_bodies.items();
    std::sort(bodies.begin(), bodies.end());
    for (const auto& body : bodies) {
        if (visited.contains(body)) continue;
        // Collects the whole component before walking it, because a root can only be chosen once
        // all members are known.
        std::set<std::string> component{body};
        std::vector<std::string> pending{body};
        while (!pending.empty()) {
            const std::string node = pending.back();
            pending.pop_back();
            for (const std::size_t index : adjacency[node]) {
                const auto& joint = *candidates[index].joint;
                const std::string other = endpoint(joint.body0) == node ? endpoint(joint.body1) : endpoint(joint.body0);
                if (!other.empty() && component.insert(other).second) pending.push_back(other);
            }
        }
        std::vector<std::string> roots;
        // For joints /A to /B and /B to /C, only /A is never a second end, so it becomes the root
        // and no edge needs reversing.
        for (const auto& member : component)
            if (!child_endpoints.contains(member)) roots.push_back(member);
        std::string root;
        if (roots.size() == 1) {
            root = roots.front();
        } else {
            // With no natural root or several, the smallest path in the whole component is taken,
            // even if it is a second end. Joints /B to /A and /C to /A leave /B and /C as
            // contenders, yet /A is chosen and both edges are reversed.
            root = *component.begin();
            diagnostics.record_unsupported_path(path, root, "ambiguous floating joint root",
                                                "selected deterministic minimum prim path");
        }
        orient_joint_component(path, root, candidates, adjacency, visited, graph);
    }
}

}  // namespace usd2tsd::joint
