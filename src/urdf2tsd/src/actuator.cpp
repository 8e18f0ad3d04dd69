/*
 * Turns URDF transmissions into scene actuators and gives a plain motor to movable single-axis
 * joints that no transmission mentions. The work runs in passes: joints are indexed by name, each
 * transmission is checked, joints claimed by several supported transmissions are found, actuators
 * or warnings are produced, and the default motors come last. Malformed input throws a compile
 * `LoadError` and ends the lowering, while a readable transmission that cannot be driven only adds
 * a warning. The passes share one set of actuator names, which must hold the document's names
 * before a default name is chosen.
 */
#include "urdf2tsd/actuator.hpp"

#include "narrow.hpp"

#include <common_compiler/error.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace urdf2tsd::compile::actuator {
namespace {

namespace tsd = tarquen_scene_descriptor;
using common_compiler::LoadError;
using urdf::JointType;

// Compared as a whole and case-sensitively, so a bare `SimpleTransmission` without the prefix
// counts as an unsupported type.
constexpr std::string_view kSimpleTransmission = "transmission_interface/SimpleTransmission";

// Being `[[noreturn]]`, it lets callers dereference an iterator or optional right after a failed
// check has been ruled out.
[[noreturn]] void fail(std::string message) { throw LoadError::compile(std::move(message)); }

// Empty text is blank too, since `all_of` holds on an empty range. The `unsigned char` parameter
// matters: `isspace` is undefined for negative `char` values, which UTF-8 bytes can be.
bool is_blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// These are the types that one gear value can drive. Fixed, floating, planar and spherical joints
// get a warning instead of an actuator.
bool single_dof(const urdf::Joint& joint) {
    return joint.type == JointType::Revolute || joint.type == JointType::Continuous || joint.type == JointType::Prismatic;
}

template <class Items>
std::string names_of(const Items& items) {
    std::vector<std::string_view> names;
    for (const auto& item : items) names.push_back(item.name);
    return fmt::format("{}", fmt::join(names, ", "));
}

// One checked transmission. The pointers borrow from the joints and transmissions given to
// `lower_actuators` and must not outlive them. While `supported` is false, only `transmission` is
// set and the other pointers are null, so test the flag first.
struct Prepared {
    const urdf::Transmission* transmission = nullptr;
    const urdf::TransmissionJoint* joint_ref = nullptr;
    const urdf::Joint* joint = nullptr;
    const urdf::TransmissionActuator* actuator = nullptr;
    float reduction = 0.0f;
    std::vector<std::string> interfaces;
    bool supported = false;
};

const urdf::Joint& find_referenced_joint(const std::map<std::string, const urdf::Joint*>& joints,
                                         const urdf::Transmission& transmission, const std::string& name) {
    const auto found = joints.find(name);
    if (found == joints.end()) fail(fmt::format("{} has unknown joint reference `{}`", transmission_source_context(transmission), name));
    return *found->second;
}

// The value is tested both as a double and as a float, because narrowing can spoil a good double:
// 1e-50 is non-zero but lies below the smallest float and would become a gear of 0. Negative
// reductions pass and reverse the sign of the gear.
float checked_reduction(const urdf::Transmission& transmission, const urdf::TransmissionActuator& actuator) {
    const std::string context = transmission_source_context(transmission);
    if (!actuator.mechanical_reduction) fail(fmt::format("{} actuator `{}` is missing mechanicalReduction", context, actuator.name));
    const double r = *actuator.mechanical_reduction;
    const auto single = narrow_f32(r);
    if (!std::isfinite(r) || r == 0.0 || !std::isfinite(single) || single == 0.0f) {
        fail(fmt::format("{} actuator `{}` has invalid mechanicalReduction `{}`; reduction must be finite and non-zero "
                         "at simulation precision",
                         context, actuator.name, vorrik_utils::format::display_f64(r)));
    }
    return single;
}

// Checks one transmission and, for the supported type, resolves its joint, actuator and reduction.
// Names and joint references are checked before the type is looked at, so a blank name or unknown
// joint is an error even in a transmission that would only have earned a warning.
Prepared prepare(const urdf::Transmission& transmission, const std::map<std::string, const urdf::Joint*>& joints,
                 const std::set<std::string>& compiled_joints, std::set<std::string>& actuator_names) {
    const std::string context = transmission_source_context(transmission);
    if (is_blank(transmission.name)) fail(fmt::format("{} is missing a non-empty transmission name", context));
    Prepared prepared;
    prepared.transmission = &transmission;
    for (const auto& ref : transmission.joints) {
        if (is_blank(ref.name)) fail(fmt::format("{} contains a joint reference with an empty name", context));
        find_referenced_joint(joints, transmission, ref.name);
    }
    for (const auto& actuator : transmission.actuators) {
        if (is_blank(actuator.name)) fail(fmt::format("{} contains an actuator with an empty name", context));
        // Names from unsupported transmissions are collected as well, which keeps generated motor
        // names clear of them. Repeats are harmless here; `lower_actuators` rejects them only
        // among emitted actuators.
        actuator_names.insert(actuator.name);
    }
    if (transmission.type != kSimpleTransmission) return prepared;
    if (transmission.joints.size() != 1 || transmission.actuators.size() != 1) {
        fail(fmt::format("{} expected exactly 1 joint and 1 actuator, found {} joints and {} actuators", context,
                         transmission.joints.size(), transmission.actuators.size()));
    }
    prepared.joint_ref = &transmission.joints[0];
    prepared.joint = &find_referenced_joint(joints, transmission, prepared.joint_ref->name);
    prepared.actuator = &transmission.actuators[0];
    prepared.reduction = checked_reduction(transmission, *prepared.actuator);
    // Only a joint that could really receive an actuator has to be in the compiled hierarchy.
    // Fixed, multi-DoF and mimic joints pass here and are turned down later with a warning.
    if (single_dof(*prepared.joint) && !prepared.joint->mimic && !compiled_joints.contains(prepared.joint->name)) {
        fail(fmt::format("{} targets joint `{}` which is absent from the compiled hierarchy", context, prepared.joint->name));
    }
    prepared.interfaces = transmission_interfaces(transmission);
    prepared.supported = true;
    return prepared;
}

// Picks the actuator type from the text after the last slash, so
// `hardware_interface/PositionJointInterface` (slash at index 18, rest from 19) and a bare
// `PositionJointInterface` give the same result. A missing or unrecognised interface falls back to
// a motor.
tsd::actuator::ActuatorType actuator_type(const std::optional<std::string>& interface) {
    using Type = tsd::actuator::ActuatorType;
    if (!interface) return Type{Type::Motor{}};
    const std::string_view text = *interface;
    const auto slash = text.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? text : text.substr(slash + 1);
    if (last == "PositionJointInterface") return Type{Type::Position{{1.0f, 0.0f, tsd::actuator::DampingType::Kv, 0.0f}}};
    if (last == "VelocityJointInterface") return Type{Type::Velocity{1.0f}};
    return Type{Type::Motor{}};
}

/// The joint-side interface wins; the actuator side serves ROS 1 files.
std::optional<std::string> choose_interface(const Prepared& p, std::vector<std::string>& warnings) {
    const std::string context = transmission_source_context(*p.transmission);
    const auto& joint_side = p.joint_ref->hardware_interfaces;
    const auto& actuator_side = p.actuator->hardware_interfaces;
    // The warnings below are independent, so one transmission can add several. Extra entries have
    // no effect beyond the warning, and the conflict test compares just the first entry of each
    // side.
    if (joint_side.size() > 1) {
        warnings.push_back(fmt::format("{}: joint `{}` declares multiple hardwareInterface entries [{}]; first entry `{}` is used",
                                       context, p.joint->name, quoted_hardware_interfaces(joint_side), joint_side[0]));
    }
    if (actuator_side.size() > 1) {
        warnings.push_back(fmt::format("{}: actuator `{}` declares multiple hardwareInterface entries [{}]; first entry `{}` is used",
                                       context, p.actuator->name, quoted_hardware_interfaces(actuator_side), actuator_side[0]));
    }
    if (!joint_side.empty() && !actuator_side.empty() && joint_side[0] != actuator_side[0]) {
        warnings.push_back(fmt::format("{}: joint `{}` first hardwareInterface `{}` conflicts with actuator `{}` first "
                                       "hardwareInterface `{}`; joint-side declaration takes precedence",
                                       context, p.joint->name, joint_side[0], p.actuator->name, actuator_side[0]));
    }
    if (!joint_side.empty()) return joint_side[0];
    if (!actuator_side.empty()) {
        warnings.push_back(fmt::format("{}: joint `{}` declares no hardwareInterface; actuator `{}` first hardwareInterface "
                                       "`{}` is used only for ROS 1 legacy compatibility",
                                       context, p.joint->name, p.actuator->name, actuator_side[0]));
        return actuator_side[0];
    }
    // With no interface on either side, `actuator_type` yields a motor, and no warning is added.
    return std::nullopt;
}

// Builds an actuator acting on a joint. The gear goes in the first of six slots and the rest stay
// 0, which suits single-DoF joints only; callers filter out the others beforehand.
tsd::actuator::Actuator joint_actuator(std::string name, tsd::actuator::ActuatorType type, const std::string& joint, float gear) {
    tsd::actuator::Actuator out;
    out.name = std::move(name);
    out.actuator_type = std::move(type);
    out.target = tsd::actuator::ActuatorTarget{tsd::actuator::ActuatorTarget::Joint{joint}};
    out.gear = {gear, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    return out;
}

std::string ambiguity_entry(const Prepared& p) {
    return fmt::format("`{}` (type `{}`, actuator `{}`, interfaces [{}])", p.transmission->name, p.transmission->type,
                       p.actuator->name, fmt::join(p.interfaces, ", "));
}

}  // namespace

// Merges the interfaces of joints, then actuators, keeping the first appearance of each. Joint
// entries [A, B] and actuator entries [B, C] give [A, B, C]. The linear search preserves document
// order, which a set would lose.
std::vector<std::string> transmission_interfaces(const urdf::Transmission& transmission) {
    std::vector<std::string> out;
    auto add = [&](const std::vector<std::string>& items) {
        for (const auto& item : items) {
            if (std::find(out.begin(), out.end(), item) == out.end()) out.push_back(item);
        }
    };
    for (const auto& joint : transmission.joints) add(joint.hardware_interfaces);
    for (const auto& actuator : transmission.actuators) add(actuator.hardware_interfaces);
    return out;
}

// Describes a transmission for messages. It reads only the URDF data and shows a blank name as
// `<empty>`, so `prepare` can call it before anything has been validated.
std::string transmission_source_context(const urdf::Transmission& transmission) {
    return fmt::format("URDF transmission `{}` (type `{}`, joints: [{}], actuators: [{}], interfaces: [{}])",
                       is_blank(transmission.name) ? std::string("<empty>") : transmission.name, transmission.type,
                       names_of(transmission.joints), names_of(transmission.actuators),
                       fmt::join(transmission_interfaces(transmission), ", "));
}

std::string quoted_hardware_interfaces(std::span<const std::string> interfaces) {
    std::vector<std::string> quoted;
    for (const auto& item : interfaces) quoted.push_back(fmt::format("`{}`", item));
    return fmt::format("{}", fmt::join(quoted, ", "));
}

// Returned actuators follow transmission order, then joint order for the default motors. Both
// spans must stay alive and unmoved during the call, as the maps and `Prepared` entries point into
// them.
Lowered lower_actuators(std::span<const urdf::Joint> joints, std::span<const urdf::Transmission> transmissions,
                        const std::set<std::string>& compiled_joints) {
    std::map<std::string, const urdf::Joint*> joint_map;
    for (const auto& joint : joints) {
        // Joints are looked up by name from here on, so a duplicate would make a reference
        // ambiguous and is an error even if no transmission uses it.
        if (!joint_map.emplace(joint.name, &joint).second) fail(fmt::format("URDF joint name `{}` is duplicated", joint.name));
    }
    // Covers unsupported transmissions too: a joint whose transmission ends in a warning is left
    // without an actuator rather than given a default motor.
    std::set<std::string> referenced;
    for (const auto& transmission : transmissions) {
        for (const auto& ref : transmission.joints) referenced.insert(ref.name);
    }
    std::set<std::string> actuator_names;
    std::vector<Prepared> prepared;
    for (const auto& transmission : transmissions) prepared.push_back(prepare(transmission, joint_map, compiled_joints, actuator_names));

    // Holds pointers into `prepared`, so that vector must not grow after this point. Unsupported
    // transmissions are left out and therefore never make a joint ambiguous.
    std::map<std::string, std::vector<const Prepared*>> by_joint;
    for (const auto& p : prepared) {
        if (p.supported) by_joint[p.joint->name].push_back(&p);
    }
    // One warning per ambiguous joint. The text is taken when the first of its transmissions is
    // reached, but the key remains, so the others are skipped silently. With two transmissions on
    // `elbow`, the first adds the warning and the second finds an empty optional.
    std::map<std::string, std::optional<std::string>> pending;
    for (const auto& [joint, entries] : by_joint) {
        if (entries.size() < 2) continue;
        std::vector<std::string> listed;
        for (const Prepared* p : entries) listed.push_back(ambiguity_entry(*p));
        pending[joint] = fmt::format("URDF SimpleTransmissions [{}] all target joint `{}`; the target is ambiguous, so no "
                                     "actuator was generated",
                                     fmt::join(listed, ", "), joint);
    }

    Lowered out;
    std::map<std::string, const Prepared*> emitted;
    for (const auto& p : prepared) {
        const urdf::Transmission& t = *p.transmission;
        if (!p.supported) {
            out.warnings.push_back(fmt::format("URDF transmission `{}` has unsupported type `{}` (joints: [{}], actuators: "
                                               "[{}], interfaces: [{}]); no actuator was generated",
                                               t.name, t.type, names_of(t.joints), names_of(t.actuators),
                                               fmt::join(transmission_interfaces(t), ", ")));
            continue;
        }
        const std::string context = transmission_source_context(t);
        // This comes before the joint type tests, so two transmissions on a fixed joint produce
        // the ambiguity warning, not the one about zero DoF.
        if (const auto ambiguous = pending.find(p.joint->name); ambiguous != pending.end()) {
            if (ambiguous->second) out.warnings.push_back(*std::exchange(ambiguous->second, std::nullopt));
            continue;
        }
        const JointType type = p.joint->type;
        if (type == JointType::Fixed) {
            out.warnings.push_back(fmt::format("{} targets Fixed joint `{}`, which has zero DoF; no actuator was generated",
                                               context, p.joint->name));
            continue;
        }
        if (type == JointType::Floating || type == JointType::Planar || type == JointType::Spherical) {
            out.warnings.push_back(fmt::format("{} targets {} multi-DoF joint `{}`; an explicit axis or gear mapping is "
                                               "required, so no actuator was generated",
                                               context, urdf::type_name(type), p.joint->name));
            continue;
        }
        if (p.joint->mimic) {
            out.warnings.push_back(fmt::format("{} targets mimic follower joint `{}`; no actuator was generated", context,
                                               p.joint->name));
            continue;
        }
        // Reached only by transmissions that do yield an actuator, so a name shared with a skipped
        // transmission is no error. The stored pointer lets the message describe both sources.
        const auto [earlier, inserted] = emitted.emplace(p.actuator->name, &p);
        if (!inserted) {
            fail(fmt::format("URDF actuator name `{}` is duplicated in emitted transmissions: first source {}; current source {}",
                             p.actuator->name, transmission_source_context(*earlier->second->transmission), context));
        }
        const auto interface = choose_interface(p, out.warnings);
        out.actuators.push_back(joint_actuator(p.actuator->name, actuator_type(interface), p.joint->name, p.reduction));
    }

    // Default motors with gear 1 for compiled, non-mimic single-DoF joints that no transmission
    // references.
    for (const auto& joint : joints) {
        if (!single_dof(joint) || joint.mimic || !compiled_joints.contains(joint.name) || referenced.contains(joint.name)) continue;
        const std::string base = joint.name + "_motor";
        std::string name = base;
        // Numbering starts at 2: if `elbow_motor` is taken, `elbow_motor_2` is tried, then
        // `elbow_motor_3`. The chosen name joins the set so that later joints avoid it too.
        for (std::size_t counter = 2; actuator_names.contains(name); ++counter) name = fmt::format("{}_{}", base, counter);
        actuator_names.insert(name);
        out.actuators.push_back(joint_actuator(name, tsd::actuator::ActuatorType{}, joint.name, 1.0f));
    }
    return out;
}

}  // namespace urdf2tsd::compile::actuator
