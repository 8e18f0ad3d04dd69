/*
 * Prepares batch cameras for the override pass. One system gives each camera the batch render
 * graph; the other turns its per-tile view matrices into clip matrices and world positions, kept
 * in an `ExtractedBatchCamera` on the same entity. Later systems read that component, so the
 * extraction has to run before them and has to remove it from cameras that must not be drawn. Both
 * gather entities in a query first and add or remove components after it.
 */
#include <basic_render/multi_view/camera.hpp>
#include <basic_render/multi_view/types.hpp>
#include <basic_render/plugin.hpp>
#include <basic_render/systems.hpp>

#include <render_platform/render/camera.hpp>

#include <render_platform/app/query.hpp>
#include <render_platform/app/transform.hpp>

#include <vorrik_log/log.hpp>

#include <Eigen/LU>

#include <vector>

namespace basic_render::multi_view {
namespace app = render_platform::app;
namespace rr = render_platform::render;
using camera::BatchedCamera;
using camera::ExtractedBatchCamera;

void configure_batch_camera_render_graph(app::World& world) {
    std::vector<app::Entity> missing;
    for (auto [entity, batched, graph] : world.query<app::Entity, const BatchedCamera, app::Opt<rr::CameraRenderGraph>>()) {
        if (!graph) {
            missing.push_back(entity);
        } else if (graph.read().label != BATCH_3D_GRAPH) {
            graph.write().label = std::string(BATCH_3D_GRAPH);
        }
    }
    for (const app::Entity entity : missing) world.insert(entity, rr::CameraRenderGraph{std::string(BATCH_3D_GRAPH)});
}

namespace {

// Overwrites every field it derives, because `camera` may still hold the previous frame's values;
// the two lists are cleared and refilled so that they keep their capacity.
void fill(ExtractedBatchCamera& camera, const BatchedCamera& batched, const rr::Projection& projection) {
    if (batched.projection_override) {
        camera.clip_from_view = *batched.projection_override;
    } else {
        rr::Projection fitted = projection;
        // The projection is fitted to one tile, not the whole image, so that a tile's picture has
        // the tile's proportions. A tile with a zero side has no aspect ratio, and the projection
        // then stays as it was.
        if (batched.physical_size.first > 0 && batched.physical_size.second > 0) {
            fitted.update(static_cast<float>(batched.physical_size.first), static_cast<float>(batched.physical_size.second));
        }
        camera.clip_from_view = fitted.matrix();
    }
    camera.physical_positions = batched.physical_positions;
    camera.physical_size = batched.physical_size;
    camera.grid = batched.grid;
    camera.clip_from_worlds.clear();
    camera.world_positions.clear();
    for (const Eigen::Matrix4f& view_from_world : batched.view_from_worlds) {
        camera.clip_from_worlds.push_back(camera.clip_from_view * view_from_world);
        // The last column of the inverted view matrix is the camera's place in the world: a view
        // that only translates by (0, 0, -5) gives (0, 0, 5).
        camera.world_positions.push_back(view_from_world.inverse().topRightCorner<3, 1>());
    }
    // Counts views, not tiles: a grid of 6 tiles with 4 matrices has a count of 4.
    camera.count = camera.clip_from_worlds.size();
}

}  // namespace

void extract_cameras(app::World& world) {
    // Starts from the stored value, so the count stays as it is while no batch camera exists.
    std::size_t scene_count = world.resource<types::BatchSceneCount>().value;
    // Written in place, so a steady frame reuses the lists' capacity.
    std::vector<app::Entity> fresh, refused, stale;
    for (auto [entity, batched, projection, transform, extracted] :
         world.query<app::Entity, const BatchedCamera, const rr::Projection, const app::GlobalTransform, app::Opt<ExtractedBatchCamera>>()) {
        scene_count = batched.physical_positions.size();
        // Fewer views than tiles is accepted, but a view beyond the last tile would have no
        // position to be drawn at.
        if (batched.view_from_worlds.size() > batched.physical_positions.size()) {
            vorrik_log::error("basic_render", "batch camera {} has {} views for {} tiles and is not drawn this frame", app::debug_string(entity),
                              batched.view_from_worlds.size(), batched.physical_positions.size());
            refused.push_back(entity);
        } else if (extracted) {
            fill(extracted.write(), batched, projection);
        } else {
            fresh.push_back(entity);
        }
    }
    for (const app::Entity entity : fresh) {
        ExtractedBatchCamera camera;
        fill(camera, *world.get<BatchedCamera>(entity), *world.get<rr::Projection>(entity));
        world.insert(entity, std::move(camera));
    }
    // Without this a refused camera would still carry the views extracted in an earlier frame.
    for (const app::Entity entity : refused) world.remove<ExtractedBatchCamera>(entity);
    // Finds entities that kept their extracted data after losing the `BatchedCamera` it came from.
    for (auto [entity, camera] : world.query<app::Entity, const ExtractedBatchCamera>()) {
        if (!world.has<BatchedCamera>(entity)) stale.push_back(entity);
    }
    for (const app::Entity entity : stale) world.remove<ExtractedBatchCamera>(entity);
    world.resource_mut<types::BatchSceneCount>()->value = scene_count;
}

}  // namespace basic_render::multi_view
