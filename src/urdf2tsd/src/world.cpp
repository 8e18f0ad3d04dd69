/*
 * Turns a parsed robot into a scene world. Joints are first indexed by child link and links
 * grouped by parent; links without a parent are roots, each compiled depth first while the two
 * maps are used up. Bodies are then gathered in a fixed order, geometry names made unique,
 * actuators lowered against the compiled joint names, and the world validated last. Unsupported
 * joint features are collected as warnings and logged once the links are done, while errors throw
 * a `LoadError`.
 */
#include "urdf2tsd/actuator.hpp"
#include "urdf2tsd/compile.hpp"

#include "geom.hpp"

#include "narrow.hpp"

#include <common_compiler/error.hpp>
#include <phys_inertia/diagonalize.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace urdf2tsd {
namespace compile::world {
namespace {

namespace tsd = tarquen_scene_descriptor;
namespace mb = tsd::multibody;
using common_compiler::LoadError;
using urdf::JointType;

constexpr std::string_view kJointTarget = "urdf2tsd::convert::joint";
constexpr float kInf = std::numeric_limits<float>::infinity();

[[noreturn]] void fail(std::string message) { throw LoadError::compile(std::move(message)); }

/// The joints' warnings, each text once with how many joints gave it: a
/// robot of many alike joints would print one line per joint otherwise.
class JointWarnings {
public:
    // `index_` maps a text to its slot in `counts_`, which keeps first-seen order; the size read
    // before the append is the new slot. Adding A, B, A leaves A in slot 0 with count 2 and B in
    // slot 1 with count 1. `emplace` copies `text` into the key, so it can still be moved
    // afterwards.
    void add(std::string text) {
        const auto [found, added] = index_.emplace(text, counts_.size());
        if (added) counts_.emplace_back(std::move(text), 0);
        ++counts_[found->second].second;
    }
    void log() const {
        for (const auto& [text, count] : counts_) {
            if (count == 1) {
                vorrik_log::warn(kJointTarget, "{}", text);
            } else {
                vorrik_log::warn(kJointTarget, "{} ({} joints)", text, count);
            }
        }
    }

private:
    std::map<std::string, std::size_t> index_;
    std::vector<std::pair<std::string, std::size_t>> counts_;
};

// Working state for one compile. The pointers refer to the caller's robot and `assets` to the
// world being built, so both must stay in place until the last link is compiled.
struct Tree {
    tsd::AssetSpecs& assets;
    /// Both are consumed as links are compiled.
    std::map<std::string, const urdf::Joint*> child_to_joint;
    std::map<std::string, std::vector<const urdf::Link*>> children_of;
    JointWarnings warnings;
};

tsd::force::ConstraintForceModel limit_force() {
    return {tsd::force::ConstraintForceModel::Impedance{
        {{2500.0f, 100.0f}, tsd::force::Impedance::from({0.9f, 0.95f, 0.001f, 0.5f, 2.0f})}}};
}

/// Equal bounds (no `limit` element included) leave the joint unlimited.
tsd::physics::Range position_limit(const urdf::Joint& joint) {
    const urdf::Limit& limit = joint.limit;
    // A continuous joint ignores its bounds altogether, even inverted ones.
    if (joint.type == JointType::Continuous || limit.lower == limit.upper) return {-kInf, kInf};
    const auto lower = narrow_f32(limit.lower);
    const auto upper = narrow_f32(limit.upper);
    // Negated so that NaN fails too: any ordered comparison with NaN is false, so testing `lower >
    // upper` would let it pass. Bounds 1 and -1 also throw.
    if (!(lower <= upper)) {
        fail(fmt::format("URDF joint `{}` has an inverted or NaN limit: lower {}, upper {}", joint.name,
                         vorrik_utils::format::debug_f64(limit.lower), vorrik_utils::format::debug_f64(limit.upper)));
    }
    return {lower, upper};
}

/// Effort 0 leaves the actuator force unlimited.
tsd::physics::Range force_limit(const urdf::Joint& joint) {
    // An effort of 20 gives the range -20 to 20. NaN is not equal to 0, so it gets past this line
    // and is caught below.
    if (joint.limit.effort == 0.0) return {-kInf, kInf};
    const auto effort = narrow_f32(joint.limit.effort);
    if (!(effort >= 0.0f)) {
        fail(fmt::format("URDF joint `{}` has a negative or NaN effort {}", joint.name,
                         vorrik_utils::format::debug_f64(joint.limit.effort)));
    }
    return {-effort, effort};
}

// Expects a type that moves: whatever is not prismatic or spherical becomes `Revolute`, so
// `apply_joint` must filter first. Revolute and continuous joints are told apart only by
// `pos_limit`.
mb::Joint movable_joint(const urdf::Joint& source, JointWarnings& warnings) {
    mb::Joint joint;
    joint.name = source.name;
    joint.type_ = source.type == JointType::Prismatic   ? mb::JointType::Slide
                  : source.type == JointType::Spherical ? mb::JointType::Ball
                                                        : mb::JointType::Revolute;
    joint.axis = narrow(source.axis);
    joint.pos_limit = position_limit(source);
    joint.limit_force = limit_force();
    joint.actuator_force_limit = force_limit(source);
    joint.friction_loss = source.dynamics ? narrow_f32(source.dynamics->friction) : 0.0f;
    joint.friction_damping = {100.0f, 0.0f};
    if (source.dynamics) {
        joint.spring_damper = tsd::force::SpringDamper{
            tsd::force::SpringDampCoeff{
                tsd::force::SpringDampCoeff::StiffnessDamping{{0.0f, narrow_f32(source.dynamics->damping)}}},
            0.0f};
    }
    // The texts do not name the joint, so equal ones fold into one counted line.
    if (source.limit.velocity != 0.0) warnings.add("joint velocity limit is not supported yet");
    if (source.calibration) warnings.add("joint calibration is not supported yet");
    if (source.mimic) warnings.add("joint mimic is not supported yet");
    if (source.safety_controller) warnings.add("joint safety controller is not supported yet");
    return joint;
}

// The pose is set for every joint type; the switch only decides on degrees of freedom. A fixed or
// planar joint thus leaves the link rigidly placed on its parent, and a floating one gets its
// freedom from the body's free joint instead.
void apply_joint(const urdf::Joint& joint, mb::Link& link, JointWarnings& warnings) {
    link.local_translation = narrow(joint.origin.xyz);
    link.local_rotation = geom::rotation_from_rpy(joint.origin.rpy);
    switch (joint.type) {
        case JointType::Revolute:
        case JointType::Continuous:
        case JointType::Prismatic:
        case JointType::Spherical:
            link.joints.push_back(movable_joint(joint, warnings));
            break;
        case JointType::Planar:
            warnings.add(fmt::format("{}, joint is not supported yet, will be ignored", urdf::type_name(joint.type)));
            break;
        case JointType::Fixed:
        case JointType::Floating:
            break;
    }
}

tsd::physics::Inertia inertial(const urdf::Inertial& source) {
    tsd::physics::Inertia out;
    // Returns before the tensor is looked at, so massless links get the default inertia.
    if (source.mass == 0.0) return out;
    Eigen::Matrix3d tensor;
    // The six URDF values are mirrored into a full symmetric matrix, row by row.
    tensor << source.ixx, source.ixy, source.ixz, source.ixy, source.iyy, source.iyz, source.ixz, source.iyz, source.izz;
    const phys_inertia::Diagonalization principal = phys_inertia::diagonalize(narrow(tensor));
    out.pos = narrow(source.origin.xyz);
    // Applied right to left: the principal rotation first, then the inertial origin's. The order
    // matters, as rotations do not commute in general.
    out.orientation = geom::rotation_from_rpy(source.origin.rpy) * principal.rotation;
    out.mass = narrow_f32(source.mass);
    out.diag_inertia = principal.diagonal;
    return out;
}

mb::Body body(mb::Link link, std::optional<mb::FreeJoint> free) {
    mb::Body out;
    out.link = std::move(link);
    out.free = std::move(free);
    return out;
}

/// A floating root's free joint; a floating joint's damping damps its six DOFs.
mb::FreeJoint free_joint(const urdf::Joint* floating) {
    // A null `floating` means a root with no joint at all, which gets zero damping. A floating
    // joint's friction is not carried over.
    mb::FreeJoint out{std::nullopt, 0.0f, 0.0f};
    if (floating && floating->dynamics) out.damping = narrow_f32(floating->dynamics->damping);
    return out;
}

/// Children whose joint to a world root is `floating` go to `free_bodies`;
/// a floating joint anywhere else is refused.
mb::Link compile_link(const urdf::Link& source, Tree& tree, std::size_t depth, std::vector<mb::Body>* free_bodies) {
    // Bounds the recursion; a root is at depth 0.
    if (depth > kMaxLinkDepth) fail(fmt::format("URDF link tree is deeper than {} links", kMaxLinkDepth));
    mb::Link link;
    // `extract` takes the group out of the map and `group` then owns it, so the recursion can
    // change the map without upsetting this loop. A second link of the same name would find no
    // children.
    if (auto group = tree.children_of.extract(source.name)) {
        for (const urdf::Link* child : group.mapped()) {
            const auto joint = tree.child_to_joint.find(child->name);
            // Compiling the child consumes its joint's entry, so keep the joint itself.
            const urdf::Joint* floating =
                joint != tree.child_to_joint.end() && joint->second->type == JointType::Floating ? joint->second : nullptr;
            if (!floating) {
                // Passing null allows floating joints directly below `world` only; deeper ones
                // reach the `fail`.
                link.children.push_back(compile_link(*child, tree, depth + 1, nullptr));
            } else if (free_bodies != nullptr) {
                free_bodies->push_back(body(compile_link(*child, tree, depth + 1, nullptr), free_joint(floating)));
            } else {
                fail(fmt::format("URDF joint `{}` is floating; a floating joint is supported only from the link \"world\" "
                                 "to a root link",
                                 floating->name));
            }
        }
    }
    if (auto joint = tree.child_to_joint.extract(source.name)) apply_joint(*joint.mapped(), link, tree.warnings);
    geom::compile_link_geoms(source, tree.assets, link.geoms);
    link.inertial = inertial(source.inertial);
    link.name = source.name;
    return link;
}

// Covers only joints that made it into the hierarchy, so fixed, floating and planar ones are
// absent. The actuators are lowered against this set, in which a name must be unique.
std::set<std::string> compiled_joint_names(const mb::Hierarchy& hierarchy) {
    std::set<std::string> names;
    for (const mb::Body& b : hierarchy.bodies) {
        for (const mb::Link* link : b.link.iter_links()) {
            for (const mb::Joint& joint : link->joints) {
                if (!joint.name) fail("Compiled URDF joint is missing its name");
                if (!names.insert(*joint.name).second) {
                    fail(fmt::format("Duplicate joint name found in compiled hierarchy: `{}`", *joint.name));
                }
            }
        }
    }
    return names;
}


}  // namespace

CompiledRobot compile_world(const urdf::Robot& robot) {
    tsd::World world;
    geom::add_robot_materials(robot, world.assets);

    Tree tree{world.assets, {}, {}, {}};
    std::set<std::string_view> link_names;
    for (const urdf::Link& link : robot.links) link_names.insert(link.name);
    std::map<std::string, std::string> child_to_parent;
    for (const urdf::Joint& joint : robot.joints) {
        if (!link_names.contains(joint.child)) {
            // The link the joint was meant for is then a root of its own and falls.
            vorrik_log::warn(kJointTarget, "URDF joint `{}` names the child link `{}`, which does not exist; the joint "
                             "is ignored", joint.name, joint.child);
            continue;
        }
        child_to_parent.emplace(joint.child, joint.parent);
        // A second joint for the same child throws, even from the same parent: with two parent
        // joints the links would not form a tree.
        if (!tree.child_to_joint.emplace(joint.child, &joint).second) fail(fmt::format("{} has multiple parent joint", joint.child));
    }
    std::vector<const urdf::Link*> roots;
    // Walks the links, not the joints, so roots and siblings keep the order of `robot.links`.
    for (const urdf::Link& link : robot.links) {
        const auto parent = child_to_parent.find(link.name);
        if (parent == child_to_parent.end()) {
            roots.push_back(&link);
        } else {
            tree.children_of[parent->second].push_back(&link);
        }
    }
    // Happens with no links at all, or when every link has a parent, as in a cycle.
    if (roots.empty()) fail("Base link not found");

    std::optional<mb::Link> world_link;
    std::vector<mb::Body> free_bodies;
    std::vector<mb::Link> floating_roots;
    for (const urdf::Link* root : roots) {
        const bool is_world = root->name == "world";
        if (is_world && world_link) fail("Multiple world links found");
        // Only a root named `world` gets a list for free bodies. With links `world`, `base` and
        // `tool` and one floating joint from `world` to `base`, `base` lands in `free_bodies` and
        // `tool` in `floating_roots`.
        mb::Link compiled = compile_link(*root, tree, 0, is_world ? &free_bodies : nullptr);
        if (is_world) {
            world_link = std::move(compiled);
        } else {
            floating_roots.push_back(std::move(compiled));
        }
    }
    // The world body comes first, without a free joint, then the bodies on floating joints, then
    // the other roots, whatever their order in the file.
    if (world_link) world.hierarchy.bodies.push_back(body(std::move(*world_link), std::nullopt));
    for (mb::Body& free_body : free_bodies) world.hierarchy.bodies.push_back(std::move(free_body));
    for (mb::Link& link : floating_roots) world.hierarchy.bodies.push_back(body(std::move(link), free_joint(nullptr)));
    geom::make_geometry_names_unique(world.hierarchy.bodies);
    // A throw further up leaves the collected warnings unlogged.
    tree.warnings.log();

    auto lowered = actuator::lower_actuators(robot.joints, robot.transmissions, compiled_joint_names(world.hierarchy));
    world.name = robot.name;
    world.actuators = std::move(lowered.actuators);
    // Runs after the name and actuators are set, so that the check covers them too.
    if (auto failure = world.validate()) fail(*failure);
    return {std::move(world), std::move(lowered.warnings)};
}

}  // namespace compile::world

CompiledRobot compile_robot(const urdf::Robot& robot, const std::optional<std::filesystem::path>& source_path) {
    CompiledRobot compiled = compile::world::compile_world(robot);
    // Set after validation, which therefore does not see the path.
    compiled.world.source_path = source_path;
    return compiled;
}

}  // namespace urdf2tsd
