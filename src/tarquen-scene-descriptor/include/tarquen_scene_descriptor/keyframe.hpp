#pragma once

#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tarquen_scene_descriptor::keyframe {

/// A saved state; list lengths are not checked against any model here.
struct Keyframe {
    std::optional<std::string> name;
    std::optional<float> time;
    std::vector<float> dof_pos;
    std::vector<float> dof_vel;
    std::vector<float> ctrl;

    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};
VORRIK_FIELDS(Keyframe, name, time, dof_pos, dof_vel, ctrl)
constexpr RecordForm tsd_record_form(const Keyframe*) {
    return {.name = "Keyframe", .defaulted = {"dof_pos", "dof_vel", "ctrl"}};
}

}  // namespace tarquen_scene_descriptor::keyframe
