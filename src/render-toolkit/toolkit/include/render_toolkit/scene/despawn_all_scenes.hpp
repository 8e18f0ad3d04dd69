#pragma once

// Clearing every spawned scene before another one is loaded.

#include <render_platform/app/world.hpp>

#include <cstdint>

namespace render_toolkit::scene {

/// A triggered event for the render-world reset; kind 0 after all scenes
/// were cleared.
struct RenderWorldEvent {
    std::uint8_t kind = 0;
};

/// A command: despawns every scene root with its descendants, removes the
/// simple environment's resources and triggers `RenderWorldEvent` kind 0.
struct DespawnAllScenes {
    void apply(render_platform::app::World& world);
};

}  // namespace render_toolkit::scene
