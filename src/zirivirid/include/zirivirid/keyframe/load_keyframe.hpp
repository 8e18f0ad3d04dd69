#pragma once

// Loading a stored state into one simulated world or into all of them.

#include <zirivirid/ui/scenes.hpp>

#include <rararerud/rararerud.hpp>
#include <render_platform/app/app.hpp>
#include <tarquen_scene_descriptor/keyframe.hpp>

#include <cstddef>
#include <optional>
#include <string_view>

namespace zirivirid::keyframe {

inline constexpr std::string_view kLogTarget = "zirivirid::keyframe";

/// Empty lists of the keyframe leave that part of the state alone. Refused
/// inputs (a world that does not exist, lists too short for the worlds, a
/// time that is no duration, values that are not finite) are logged as
/// errors and change nothing.
struct LoadKeyframeCmd {
    tarquen_scene_descriptor::keyframe::Keyframe keyframe;
    /// Only this world; none: every world.
    std::optional<std::size_t> instance;
    /// Without `instance`: every world gets the first block of each list;
    /// otherwise world w gets block w.
    bool broadcast = false;

    void apply(render_platform::app::World& world);
};

/// Stored keyframe `index` of the model, queued for every world.
void on_load_keyframe(render_platform::app::Trigger<ui::scenes::LoadKeyframeEvent> event,
                      render_platform::app::Commands commands,
                      render_platform::app::Res<rararerud::rararerud::RarareRud> sim);

}  // namespace zirivirid::keyframe
