/*
 * Spawns the cameras that a model defines, once per call for one world instance. Each record is
 * turned into a target, a projection and a set of layers, spawned under `parent`, and then
 * extended with batch data, view passes, lighting and effects through the helpers shared with the
 * free camera. Window cameras start inactive and unowned, and image cameras start active. The
 * returned entities follow the order of the model's camera list.
 */
#include <zirivirid/visual/camera/camera.hpp>

#include "camera_building.hpp"

#include <zirivirid/gsrender/renderer.hpp>

#include <render_platform/app/hierarchy.hpp>
#include <render_platform/app/visibility.hpp>
#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/light.hpp>
#include <render_platform/render/target_reads.hpp>
#include <render_toolkit/depth_utils/depth_render_settings.hpp>
#include <batch_render/types.hpp>
#include <render_toolkit/render_layers_utils.hpp>

#include <fmt/format.h>

#include <array>
#include <limits>

namespace zirivirid::visual::camera {

namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace tk_camera = render_toolkit::spawn::camera;

namespace {

constexpr std::size_t kLayerStride = 8;
constexpr std::array<std::size_t, 3> kCameraGroups{0, 1, 2};

rr::ClusterConfig single_cluster() {
    rr::ClusterConfig config;
    config.kind = rr::ClusterConfig::Kind::single;
    return config;
}

// The resolution a window camera's viewport is fitted to, or nothing when the record gives none
// that can be used. Zero is refused because the viewport code divides width by height, and larger
// values than 32 bits hold are refused because the cast would wrap: 4294967297 would turn into 1.
std::optional<tk_camera::Resolution> fixed_resolution(const detail::CameraRecord& record) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    if (!record.has_resolution) return std::nullopt;
    if (record.resolution_x == 0 || record.resolution_y == 0 || record.resolution_x > kMax || record.resolution_y > kMax) {
        return std::nullopt;
    }
    return tk_camera::Resolution{static_cast<std::uint32_t>(record.resolution_x),
                                 static_cast<std::uint32_t>(record.resolution_y)};
}

constexpr std::size_t kDefaultBatchImageSize = 64;

// Describes one camera for batch rendering. The world index and the position in the model's list
// together tell apart cameras spawned from the same record in different worlds.
batch_render::types::BatchableCamera batchable(const detail::CameraRecord& record, std::uint64_t world_index,
                                               std::size_t camera_index) {
    batch_render::types::BatchableCamera camera;
    camera.world_index = world_index;
    camera.object_index = camera_index;
    // The image target given at run time sets the size; else the descriptor's resolution.
    if (const auto* image = std::get_if<rararerud::plugins::camera::ImageTarget>(&record.render_target)) {
        camera.width = image->width;
        camera.height = image->height;
    } else {
        // A camera with neither an image target nor a resolution is described as 64 by 64.
        camera.width = record.has_resolution ? record.resolution_x : kDefaultBatchImageSize;
        camera.height = record.has_resolution ? record.resolution_y : kDefaultBatchImageSize;
    }
    camera.mode = record.depth_only ? batch_render::types::BatchRenderMode::LinearUnnormalizedDepth
                                    : batch_render::types::BatchRenderMode::Rgb;
    return camera;
}

}  // namespace

std::vector<app::Entity> spawn_cameras(app::Commands& commands,
                                       const rararerud::plugins::camera::CameraModel& camera_model,
                                       app::Assets<rr::Image>& images, ShareCameraSetting setting, app::Entity parent,
                                       std::pair<std::uint64_t, std::uint64_t> instance) {
    const auto [world_index, world_count] = instance;
    std::vector<app::Entity> spawned;
    spawned.reserve(camera_model.cameras.size());
    for (std::size_t i = 0; i < camera_model.cameras.size(); ++i) {
        const detail::CameraRecord& record = camera_model.cameras[i];
        // This comes first because `is_window` decides both the starting activity and the
        // `WindowCamera` component. For an image record it also adds an image, so each world gets
        // its own.
        auto [target, is_window] = create_camera_render_target(record, images);
        const float near = detail::near_plane(record, setting);
        rr::Camera camera;
        // A window camera waits for a viewport to switch it on.
        camera.is_active = !is_window;
        camera.target = std::move(target);
        // `camera` is moved into the entity here and must be complete by now. A record without a
        // name at position 2 is called "Unnamed 2".
        app::EntityCommands entity = commands.spawn(
            rr::Camera3d{}, single_cluster(), std::move(camera), detail::projection_of(record, near, detail::far_plane(record, setting)),
            render_toolkit::render_layers_utils::calculate_scence_camera_render_layers(kCameraGroups, world_index,
                                                                                       world_count, kLayerStride),
            app::InheritedVisibility{false}, CameraEnabled{true},
            app::Name{record.name ? *record.name : fmt::format("Unnamed {}", i)}, tk_camera::WorldId{world_index},
            tk_camera::SceneCamera{}, rr::DrawnWhenRead{});
        entity.set_parent(parent);
        entity.insert(batchable(record, world_index, i));
        detail::insert_view_passes(entity);
        // A camera gets either the depth settings or `GaussianCamera`, never both. This is the
        // same flag that picks the batch mode in `batchable`.
        if (record.depth_only) {
            entity.insert(rr::Msaa::off(), rr::DepthPrepass{}, render_toolkit::depth_utils::DepthRenderSettings{1.0f});
        } else {
            entity.insert(gsrender::GaussianCamera{});
        }
        // The empty first field means that no viewport owns the camera yet;
        // `sync_window_camera_outputs` fills it in. Image cameras must go without this component,
        // as its absence is what makes `sync_non_window_camera_outputs` handle them.
        if (is_window) entity.insert(tk_camera::WindowCamera{std::nullopt, fixed_resolution(record)});
        detail::insert_environment_light(entity, setting);
        detail::insert_shared_effects(entity, setting);
        spawned.push_back(entity.id());
    }
    return spawned;
}

}  // namespace zirivirid::visual::camera
