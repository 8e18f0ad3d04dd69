/*
 * Compiles keyframes and checks their number lists against the size of the model.
 * collect_joint_categories records the kind of each joint in body order, and KeyStatistic derives
 * from that list how many position and velocity numbers a key needs. Positions are then reordered,
 * because MJCF writes quaternions with w first and the result holds w last. A wrong qpos or qvel
 * length throws, while a wrong ctrl length only warns.
 */
#include "mjcf2tsd/keyframe.hpp"

#include <common_compiler/error.hpp>
#include <mjcf/error.hpp>
#include <mjcf/utils.hpp>
#include <vorrik_log/log.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace mjcf2tsd {
namespace {

namespace mb = tarquen_scene_descriptor::multibody;
using common_compiler::LoadError;
constexpr std::string_view kTarget = "mjcf2tsd::compile::keyframe";

std::string shown(const std::optional<std::string>& name) { return name ? fmt::format("Some(\"{}\")", *name) : "None"; }

// Missing text gives an empty list, so callers look at the optional itself to tell it from text
// without numbers.
std::vector<float> numbers(const std::optional<std::string>& text) {
    if (!text) return {};
    try {
        return mjcf::utils::parse_vec<float>(*text);
    } catch (const mjcf::ParseError& failure) {
        throw LoadError::compile(failure.what());
    }
}

// The text reads like: keyframe:Some("home") qpos:6 must have same length as num_dof_pos:7,
// followed by the element's info in quotes.
std::string mismatch(const mjcf::Key& key, std::string_view list, std::size_t found, std::string_view what,
                     std::size_t expected) {
    return fmt::format("keyframe:{} {}:{} must have same length as {}:{} \"{}\"", shown(key.name), list, found, what,
                       expected, key.info);
}

}  // namespace

// A free joint takes three position numbers and a four-number quaternion, a ball joint just the
// quaternion. One free joint and two hinges need 7 + 1 + 1 = 9.
std::size_t KeyStatistic::num_dof_pos() const {
    std::size_t n = 0;
    for (JointTypeCategory c : categories) n += c == JointTypeCategory::Free ? 7 : c == JointTypeCategory::Ball ? 4 : 1;
    return n;
}

// Angular velocity has three numbers where the quaternion has four, so the same free joint and two
// hinges need 6 + 1 + 1 = 8.
std::size_t KeyStatistic::num_dof_vel() const {
    std::size_t n = 0;
    for (JointTypeCategory c : categories) n += c == JointTypeCategory::Free ? 6 : c == JointTypeCategory::Ball ? 3 : 1;
    return n;
}

// Needs a list that is empty or exactly num_dof_pos() long, since the offsets are not checked
// here. An empty list stands for a key without qpos and is returned as it is.
std::vector<float> KeyStatistic::reorder_qpos(std::vector<float> positions) const {
    if (positions.empty()) return positions;
    std::size_t b = 0;
    for (JointTypeCategory c : categories) {
        switch (c) {
            case JointTypeCategory::Free:
                // Skips the three position numbers and moves w behind x, y and z: the quaternion 1
                // 0 0 0 becomes 0 0 0 1.
                std::rotate(positions.begin() + b + 3, positions.begin() + b + 4, positions.begin() + b + 7);
                b += 7;
                break;
            case JointTypeCategory::Ball:
                std::rotate(positions.begin() + b, positions.begin() + b + 1, positions.begin() + b + 4);
                b += 4;
                break;
            case JointTypeCategory::Hinge:
            case JointTypeCategory::Slide:
                b += 1;
                break;
        }
    }
    return positions;
}

// The free joint goes first, then the joints of the links in iter_links order. This order must
// match the order of numbers in qpos, because reorder_qpos finds the quaternions by walking it.
void collect_joint_categories(const mb::Body& body, std::vector<JointTypeCategory>& out) {
    if (body.free) out.push_back(JointTypeCategory::Free);
    for (const mb::Link* link : body.link.iter_links()) {
        for (const mb::Joint& joint : link->joints) {
            out.push_back(joint.type_ == mb::JointType::Ball      ? JointTypeCategory::Ball
                          : joint.type_ == mb::JointType::Revolute ? JointTypeCategory::Hinge
                                                                   : JointTypeCategory::Slide);
        }
    }
}

std::vector<tarquen_scene_descriptor::keyframe::Keyframe> compile_keyframes(const std::vector<mjcf::Keyframe>& sections,
                                                                            const KeyStatistic& statistic) {
    std::vector<tarquen_scene_descriptor::keyframe::Keyframe> out;
    for (const mjcf::Keyframe& section : sections) {
        for (const mjcf::Key& key : section.key) {
            std::vector<float> qpos = numbers(key.qpos);
            std::vector<float> qvel = numbers(key.qvel);
            std::vector<float> ctrl = numbers(key.ctrl);
            // Lengths are checked before any reordering indexes into qpos.
            if (key.qpos && qpos.size() != statistic.num_dof_pos()) {
                throw LoadError::compile(mismatch(key, "qpos", qpos.size(), "num_dof_pos", statistic.num_dof_pos()));
            }
            if (key.qvel && qvel.size() != statistic.num_dof_vel()) {
                throw LoadError::compile(mismatch(key, "qvel", qvel.size(), "num_dof_vel", statistic.num_dof_vel()));
            }
            // Here the key is kept with its positions and velocities, and only the controls are
            // lost.
            if (key.ctrl && ctrl.size() != statistic.num_act) {
                vorrik_log::warn(kTarget, "{}", mismatch(key, "ctrl", ctrl.size(), "num_act", statistic.num_act));
                // A ctrl of another length would later be copied past the
                // actuator array.
                ctrl.clear();
            }
            // Velocities need no reordering, as they contain no quaternion.
            out.push_back({key.name, key.time, statistic.reorder_qpos(std::move(qpos)), std::move(qvel), std::move(ctrl)});
        }
    }
    return out;
}

}  // namespace mjcf2tsd
