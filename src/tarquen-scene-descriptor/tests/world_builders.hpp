/*
 * Builds small worlds out of named, otherwise default records, so that a test spells out only the
 * fields it is about. Links are nested through their child lists and then handed to world_of,
 * which makes each one the base of its own body. failure_of turns a thrown tool error into text
 * for comparison.
 */
#pragma once

// Small worlds for the world tool tests.

#include "tarquen_scene_descriptor/tools/error.hpp"
#include "tarquen_scene_descriptor/world.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace world_builders {

using namespace tarquen_scene_descriptor;
using namespace tarquen_scene_descriptor::multibody;

inline Link link(std::optional<std::string> name, std::vector<Link> children = {}) {
    Link made;
    made.name = std::move(name);
    made.children = std::move(children);
    return made;
}

inline Joint joint(std::string name, JointType type = JointType::Revolute) {
    Joint made;
    made.name = std::move(name);
    made.type_ = type;
    return made;
}

inline geom::Geometry geometry(std::optional<std::string> name) {
    geom::Geometry made;
    made.name = std::move(name);
    return made;
}

inline site::Site a_site(std::optional<std::string> name) {
    site::Site made;
    made.name = std::move(name);
    return made;
}

inline Camera a_camera(std::optional<std::string> name) {
    Camera made;
    made.name = std::move(name);
    return made;
}

inline keyframe::Keyframe a_keyframe(std::optional<std::string> name) {
    keyframe::Keyframe made;
    made.name = std::move(name);
    return made;
}

/// A world of fixed bodies with these base links.
inline World world_of(std::string name, std::vector<Link> bases) {
    World made;
    made.name = std::move(name);
    // Each body is neither mocap nor free; a test that wants a floating body sets the free joint
    // afterwards. The links are moved out of the by-value list, so callers can pass temporaries.
    for (Link& base : bases) made.hierarchy.bodies.push_back(Body{std::move(base), false, std::nullopt});
    return made;
}

/// The message of the `WorldToolError` that `run` throws, or "no error".
template <class Run>
std::string failure_of(Run&& run) {
    // Only the tools' own error type is caught; another exception leaves this function and fails
    // the test. A run that does not throw gives a text that no expected message matches.
    try {
        run();
    } catch (const tools::WorldToolError& failure) {
        return failure.what();
    }
    return "no error";
}

}  // namespace world_builders
