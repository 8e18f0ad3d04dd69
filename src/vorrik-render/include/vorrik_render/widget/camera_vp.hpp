#pragma once

// A camera viewport: the live picture of one model camera of one simulated
// world, drawn over the window's 3-D view.

#include <vorrik_render/widget/widget.hpp>

#include <cstddef>

namespace vorrik_render::widget::camera_vp {

struct CameraViewport final : WidgetOf<CameraViewport> {
    WidgetLayout layout;
    std::size_t sim_world_index = 0;
    std::size_t camera_index = 0;

    CameraViewport() = default;
    CameraViewport(WidgetLayout layout, std::size_t sim_world_index, std::size_t camera_index)
        : layout(std::move(layout)), sim_world_index(sim_world_index), camera_index(camera_index) {}
};

/// Spawns the viewport's UI entity and records it under `id`. A world or
/// camera that names nothing is logged and records no entity.
void create_widget(render_platform::app::World& world, const CameraViewport& viewport, WidgetId id);
using CreateCameraViewport = WidgetCommand<CameraViewport, Create>;

/// Moves the recorded entity of `id` and points it at the new camera.
void update_widget(render_platform::app::World& world, const CameraViewport& viewport, WidgetId id);
using UpdateCameraViewport = WidgetCommand<CameraViewport, Update>;

}  // namespace vorrik_render::widget::camera_vp
