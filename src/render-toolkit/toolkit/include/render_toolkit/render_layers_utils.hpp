#pragma once

// Render-layer arithmetic that keeps the worlds of one shared 3-D space
// apart. World w owns the layers w*S + g, one per geometry group g < S; a
// second bank of layers (n + w)*S + g is seen by world w's cameras as well.
// Hiding a group is done on the camera side only: meshes keep their layers.

#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/world.hpp>

#include <cstddef>
#include <cstdint>
#include <span>

namespace render_toolkit::render_layers_utils {

/// The single layer 8*w + g.
render_platform::app::RenderLayers render_layers_for_mesh(std::uint64_t world_id, std::size_t group);

/// What a system camera sees before any group is hidden: groups 0, 1 and 2 of
/// every world and of world 0's companion bank; nothing for n = 0.
render_platform::app::RenderLayers default_system_render_layers(std::size_t instance_count, std::size_t stride);

/// For each listed group: w*S + g and (n + w)*S + g.
render_platform::app::RenderLayers calculate_scence_camera_render_layers(std::span<const std::size_t> groups,
                                                                         std::uint64_t world_id,
                                                                         std::size_t instance_count, std::size_t stride);

/// For each listed group: g and n*S + g (world 0), and w*S + g for every
/// other world.
render_platform::app::RenderLayers calculate_system_camera_render_layers(std::span<const std::size_t> groups,
                                                                         std::size_t instance_count, std::size_t stride);

/// The groups i < group_count whose bit is set in `mask`, in increasing order.
std::vector<std::size_t> visible_groups(std::uint32_t mask, std::size_t group_count);

/// Recomputes the layers of the system camera (when there is exactly one)
/// and of every scene camera from the visible groups of `mask`; the instance
/// count is the number of scene roots. A scene camera without a world index
/// is logged and keeps its layers.
void update_cameras_render_layers(render_platform::app::World& world, std::uint32_t mask, std::size_t group_count);

}  // namespace render_toolkit::render_layers_utils
