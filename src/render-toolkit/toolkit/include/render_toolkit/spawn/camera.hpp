#pragma once

// Components that tie cameras and other entities to the worlds they show.

#include <render_platform/app/entity.hpp>

#include <cstdint>
#include <optional>

namespace render_toolkit::spawn::camera {

/// The index of the world (scene instance) an entity belongs to.
struct WorldId {
    std::uint64_t value = 0;
    friend bool operator==(const WorldId&, const WorldId&) = default;
};

/// A camera of one world; it also carries `WorldId`.
struct SceneCamera {};

/// The camera that sees every world.
struct SystemCamera {};

struct Resolution {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const Resolution&, const Resolution&) = default;
};

/// A camera that renders to a window of the viewer; only such cameras take
/// input, are bound to viewports or become the main camera.
struct WindowCamera {
    std::optional<render_platform::app::Entity> viewport;
    std::optional<Resolution> fixed_resolution;
};

}  // namespace render_toolkit::spawn::camera
