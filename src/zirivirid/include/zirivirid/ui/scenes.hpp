#pragma once

// Records of the scenes panel that the application core fills and observes.

#include <cstddef>
#include <string>
#include <vector>

namespace zirivirid::ui::scenes {

/// The keyframes offered by the scenes panel (a resource).
struct KeyframeConfig {
    std::vector<std::string> names;
    std::size_t selected = 0;
};

/// Asks for stored keyframe `index` of the model in every world.
struct LoadKeyframeEvent {
    std::size_t index = 0;
};

}  // namespace zirivirid::ui::scenes
