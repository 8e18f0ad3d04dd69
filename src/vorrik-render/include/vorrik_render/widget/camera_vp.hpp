#pragma once

// A camera viewport: the live picture of one model camera of one simulated
// world, drawn over the window's 3-D view.

#include <vorrik_render/widget/widget.hpp>

#include <cstddef>

namespace vorrik_render::widget::camera_vp {

struct CameraViewport final : Widget {
    WidgetLayout layout;
    std::size_t sim_world_index = 0;
    std::size_t camera_index = 0;

    CameraViewport() = default;
    CameraViewport(WidgetLayout layout, std::size_t sim_world_index, std::size_t camera_index)
        : layout(std::move(layout)), sim_world_index(sim_world_index), camera_index(camera_index) {}
    CameraViewport(const CameraViewport&) = default;
    CameraViewport& operator=(const CameraViewport&) = default;

    std::unique_ptr<command::SyncCommand> new_command(WidgetId id) const override;
    std::unique_ptr<command::SyncCommand> update_command(WidgetId id) const override;
};

/// Spawns the viewport's UI entity and records it under `id`. A world or
/// camera that names nothing is logged and records no entity.
struct CreateCameraViewport final : command::SyncCommand {
    CreateCameraViewport(CameraViewport viewport, WidgetId id) : viewport(std::move(viewport)), id(id) {}
    void apply(render_platform::app::World& world) override;
    CameraViewport viewport;
    WidgetId id;
};

/// Moves the recorded entity of `id` and points it at the new camera.
struct UpdateCameraViewport final : command::SyncCommand {
    UpdateCameraViewport(CameraViewport viewport, WidgetId id) : viewport(std::move(viewport)), id(id) {}
    void apply(render_platform::app::World& world) override;
    CameraViewport viewport;
    WidgetId id;
};

}  // namespace vorrik_render::widget::camera_vp
