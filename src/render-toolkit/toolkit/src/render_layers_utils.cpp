/*
 * Computes which render layers meshes and cameras use, so that several worlds can live in one
 * scene graph and still be shown apart. A layer is world * stride + group, and cameras also take a
 * second block of layers that starts at instance_count * stride. update_cameras_render_layers
 * turns a visibility mask into groups, counts the scene roots and writes fresh layers to the
 * cameras.
 */
#include <render_toolkit/render_layers_utils.hpp>

#include <render_toolkit/scene/scene_meta.hpp>
#include <render_toolkit/spawn/camera.hpp>

#include <render_platform/app/query.hpp>

#include <vorrik_log/log.hpp>

#include <array>
#include <string_view>
#include <vector>

namespace render_toolkit::render_layers_utils {
namespace {

using render_platform::app::RenderLayers;

constexpr std::string_view kLogTarget = "render_toolkit::render_layers_utils";
// Layers reserved per world for meshes. Groups must stay below 8, or a mesh lands in the next
// world's range: world 0, group 8 is also world 1, group 0.
constexpr std::size_t kMeshStride = 8;
constexpr std::array<std::size_t, 3> kDefaultGroups{0, 1, 2};

void add(RenderLayers& layers, std::size_t layer) { layers = layers.with(layer); }

}  // namespace

// World 2, group 1 gives layer 17. A camera finds it when its own layers were computed with the
// same stride of 8.
RenderLayers render_layers_for_mesh(std::uint64_t world_id, std::size_t group) {
    return RenderLayers::layer(static_cast<std::size_t>(world_id) * kMeshStride + group);
}

RenderLayers default_system_render_layers(std::size_t instance_count, std::size_t stride) {
    return calculate_system_camera_render_layers(kDefaultGroups, instance_count, stride);
}

// For world 1 of 4 with stride 8, group 2 adds layers 10 and 42, the second being (4 + 1) * 8 + 2.
RenderLayers calculate_scence_camera_render_layers(std::span<const std::size_t> groups, std::uint64_t world_id,
                                                   std::size_t instance_count, std::size_t stride) {
    RenderLayers layers = RenderLayers::none();
    const auto w = static_cast<std::size_t>(world_id);
    for (const std::size_t g : groups) {
        add(layers, w * stride + g);
        add(layers, (instance_count + w) * stride + g);
    }
    return layers;
}

// Covers the first block of every world but, in the second block, world 0 alone. With 3 instances,
// stride 8 and group 0 the layers are 0, 24, 8 and 16.
RenderLayers calculate_system_camera_render_layers(std::span<const std::size_t> groups, std::size_t instance_count,
                                                   std::size_t stride) {
    RenderLayers layers = RenderLayers::none();
    // With no instances the camera gets no layers at all, not even those of world 0.
    if (instance_count == 0) return layers;
    for (const std::size_t g : groups) {
        add(layers, g);
        add(layers, instance_count * stride + g);
        for (std::size_t w = 1; w < instance_count; ++w) add(layers, w * stride + g);
    }
    return layers;
}

std::vector<std::size_t> visible_groups(std::uint32_t mask, std::size_t group_count) {
    std::vector<std::size_t> groups;
    // The bound of 32 keeps the shift within the width of the mask; groups from 32 up are never
    // visible.
    for (std::size_t i = 0; i < group_count && i < 32; ++i) {
        if ((mask >> i) & 1u) groups.push_back(i);
    }
    return groups;
}

// group_count is both the number of mask bits read and the layer stride, so it has to match the
// mesh stride for worlds above 0 to line up.
void update_cameras_render_layers(render_platform::app::World& world, std::uint32_t mask, std::size_t group_count) {
    using render_platform::app::Entity;
    using render_platform::app::With;
    const std::vector<std::size_t> groups = visible_groups(mask, group_count);
    std::size_t instance_count = 0;
    for ([[maybe_unused]] Entity root : world.query<Entity, With<scene::SceneMeta>>()) ++instance_count;

    std::vector<Entity> system_cameras;
    for (Entity camera : world.query<Entity, With<spawn::camera::SystemCamera>>()) system_cameras.push_back(camera);
    // Updated only when there is exactly one system camera; with none or several, their layers are
    // left as they were.
    if (system_cameras.size() == 1) {
        world.insert(system_cameras.front(), calculate_system_camera_render_layers(groups, instance_count, group_count));
    }

    // Cameras are gathered before anything is inserted, so no component is written while the query
    // is being walked.
    std::vector<std::pair<Entity, std::uint64_t>> scene_cameras;
    for (Entity camera : world.query<Entity, With<spawn::camera::SceneCamera>>()) {
        const auto* world_id = world.get<spawn::camera::WorldId>(camera);
        if (world_id == nullptr) {
            // A broken invariant of whoever spawned it; the other cameras still update.
            vorrik_log::error(kLogTarget, "scence camera without world id");
            continue;
        }
        scene_cameras.emplace_back(camera, world_id->value);
    }
    for (const auto& [camera, world_id] : scene_cameras) {
        world.insert(camera, calculate_scence_camera_render_layers(groups, world_id, instance_count, group_count));
    }
}

}  // namespace render_toolkit::render_layers_utils
