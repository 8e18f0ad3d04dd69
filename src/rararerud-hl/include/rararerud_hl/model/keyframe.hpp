#pragma once

#include "rararerud_hl/type_names.hpp"

#include <tarquen_scene_descriptor/keyframe.hpp>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace rararerud_hl::model::keyframe {

/// The scene's key frames with their name index (a model component).
struct KeyFrames {
    static constexpr std::string_view kTypeName = type_names::kKeyFrames;

    std::vector<tarquen_scene_descriptor::keyframe::Keyframe> keyframes;
    /// A later key frame of the same name wins.
    std::unordered_map<std::string, std::size_t> names;
};

}  // namespace rararerud_hl::model::keyframe
