#pragma once

// The workspace's viewport records that the application core reads and
// rebinds: which camera a viewport shows and whether it is the active one.

#include <render_platform/app/entity.hpp>

#include <cstddef>
#include <optional>
#include <variant>

namespace tarquen_editor::viewport {

struct Unbound {};
struct Direct {
    render_platform::app::Entity camera;
};
struct Free {
    std::optional<render_platform::app::Entity> resolved;
};
struct Indexed {
    std::size_t scene_index = 0;
    std::size_t camera_index = 0;
    std::optional<render_platform::app::Entity> resolved;
};

/// The camera a viewport shows (a component of the viewport entity).
struct ViewportCameraBinding {
    std::variant<Unbound, Direct, Free, Indexed> binding;

    /// The `Direct` camera or the resolved one of `Free` and `Indexed`.
    std::optional<render_platform::app::Entity> resolved() const {
        if (const auto* direct = std::get_if<Direct>(&binding)) return direct->camera;
        if (const auto* free = std::get_if<Free>(&binding)) return free->resolved;
        if (const auto* indexed = std::get_if<Indexed>(&binding)) return indexed->resolved;
        return std::nullopt;
    }
};

/// The entity is a viewport.
struct ViewportState {};
/// The viewport is shown in the workspace.
struct ViewActive {};
/// The viewport owns the pointer input.
struct ViewInputOwner {};

}  // namespace tarquen_editor::viewport
