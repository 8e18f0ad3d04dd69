#pragma once

// The wheel as the zoom and the field of view read it.

#include <render_platform/app/event.hpp>
#include <render_platform/app/world.hpp>
#include <render_platform/window/input_state.hpp>

#include <cstdint>

namespace render_toolkit::driver {

/// The vertical scroll of the wheel events since `cursor`, which moves past
/// them; every event counts alike.
inline float take_vertical_scroll(render_platform::app::World& world, std::uint64_t& cursor) {
    const auto* events = world.get_resource<render_platform::app::Events<render_platform::window::MouseWheel>>();
    if (events == nullptr) return 0.0f;
    float scroll = 0.0f;
    for (const auto& wheel : render_platform::app::EventReader(*events, cursor).read()) scroll += wheel.y;
    return scroll;
}

}  // namespace render_toolkit::driver
