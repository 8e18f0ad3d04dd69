// The two systems that keep one cloud entity per shown lidar.

#include <zirivirid/lidar_point_cloud/lidar_point_cloud.hpp>

#include <zirivirid/render/render_world.hpp>
#include <zirivirid/update/schedules.hpp>
#include <zirivirid/visual/scene_visualization.hpp>

#include <rararerud/rararerud.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/hierarchy.hpp>
#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/system_param.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>
#include <render_platform/render/mesh.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace zirivirid::lidar_point_cloud {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
using point_render::point_cloud::PointCloud;
using Sim = rararerud::rararerud::RarareRud;

// Smallest colour distance that is passed to fill_cloud, for settings of zero or less.
constexpr float kEpsilon = 1.1920929e-7f;

// Computes clouds for the first world only and stores them under world index 0. Without any
// instance the previous points stay as they are. When switched off or without a model they are
// cleared, and the sync system then removes the entities.
void produce_managed_lidar_points(rp::Res<LidarPointCloudSettings> settings, rp::Res<Sim> sim, rp::ResMut<RenderLidarPoints> points) {
    if (sim->instances.items.empty()) return;
    if (!settings->enabled || !sim->model()) {
        points->clear();
        return;
    }
    const auto [point_size, color_distance] = lidar_visual_overrides(*sim->model());
    points->set(0, point_size, color_distance, compute_render_lidar_clouds(*sim->model(), sim->instances.items.front().state));
}

// Matches the existing cloud entities to the current clouds by world and lidar index. Matched
// entities are refilled in place, those without a cloud are despawned, and clouds without an
// entity get a new one.
void sync_lidar_point_clouds(rp::Commands commands, rp::Res<LidarPointCloudSettings> settings, rp::Res<RenderLidarPoints> points,
                             rp::Res<render::RenderWorld> render_world, rp::ResMut<rp::Assets<rr::Mesh>> meshes,
                             rp::Query<const scene::SceneVisualization> scenes, rp::Query<rp::Entity, const LidarCloudKey, PointCloud> shown,
                             rp::Local<std::optional<rp::Handle<rr::Mesh>>> quad) {
    if (!settings->enabled || points->clouds.empty()) {
        for (auto [entity, key, cloud] : shown) commands.entity(entity).despawn();
        return;
    }
    // The model's override comes before the plugin's setting, and the clamp applies to either: an
    // override of 0.2 becomes 0.5.
    const float point_size = std::clamp(points->point_size_override.value_or(settings->point_size_px), 0.5f, 128.0f);
    const float color_distance = std::max(points->color_distance_override.value_or(settings->max_color_distance), kEpsilon);
    // The pointers refer to entries of points->clouds, which is only read here, so they stay valid
    // for the whole run. A null entry later marks a lidar that already has its entity.
    std::unordered_map<std::uint64_t, const LidarCloud*> by_lidar;
    for (const LidarCloud& cloud : points->clouds) by_lidar[cloud.lidar_index] = &cloud;

    const std::uint64_t world_index = points->world_index;
    for (auto [entity, key, cloud] : shown) {
        const auto found = by_lidar.find(key.lidar_index);
        // The null test also removes a second entity with the same key, since the first one has
        // already taken the cloud.
        if (key.world_index != world_index || found == by_lidar.end() || found->second == nullptr) {
            commands.entity(entity).despawn();
            continue;
        }
        fill_cloud(settings->show_misses, *found->second, cloud.write(), point_size, color_distance);
        found->second = nullptr;  // shown
    }

    // The world may have no scene entity to attach to. Existing entities have been refilled by
    // now, so only the spawning is left out, and the next run tries again.
    if (world_index >= render_world->scenes.size()) return;
    auto scene = scenes.get(render_world->scenes[world_index]);
    if (!scene) return;
    const scene::SceneVisualization& visualization = *scene;
    for (const LidarCloud& cloud : points->clouds) {
        const auto listed = by_lidar.find(cloud.lidar_index);
        if (listed->second != &cloud) continue;  // shown already, or a later cloud of the same lidar wins
        // A link number beyond the scene's list has no entity to serve as parent, so that cloud is
        // not spawned.
        if (cloud.link && *cloud.link >= visualization.links.size()) continue;
        const rp::Entity parent = cloud.link ? visualization.links[*cloud.link] : visualization.root;
        // The quad is created when the first cloud is spawned and kept between runs, so all cloud
        // entities share one mesh.
        if (!*quad) *quad = meshes->add(point_render::point_cloud::point_cloud_quad_mesh());
        PointCloud filled;
        // Filled before the spawn, so a new entity has its points from the start and need not wait
        // for the next run.
        fill_cloud(settings->show_misses, cloud, filled, point_size, color_distance);
        rp::Transform transform = rp::Transform::from_translation(cloud.transform.translation);
        transform.rotation = cloud.transform.rotation;
        // The key stored here is what later runs match on, so it must hold the same two indices
        // they look up. World 0 is drawn on layer 0, world 1 on layer 8.
        commands
            .spawn(LidarCloudKey{world_index, cloud.lidar_index}, rr::Mesh3d{**quad}, std::move(filled),
                   rp::RenderLayers::layer(static_cast<std::size_t>(8 * world_index)), transform, rp::GlobalTransform(),
                   rp::Visibility::Visible, rp::Name{fmt::format("Lidar Point Cloud {}:{}", world_index, cloud.lidar_index)})
            .set_parent(parent);
    }
}

}  // namespace

void LidarPointCloudPlugin::build(rp::App& app) {
    auto& world = app.world();
    world.init_resource<LidarPointCloudSettings>();
    world.init_resource<RenderLidarPoints>();
    // The chain runs the producer first, so the sync system shows the clouds of the same update
    // and not the previous ones.
    app.add_systems(update::PostMultibodyUpdate{},
                    rp::chain(rp::system("zirivirid::lidar_point_cloud::produce_managed_lidar_points", produce_managed_lidar_points),
                              rp::system("zirivirid::lidar_point_cloud::sync_lidar_point_clouds", sync_lidar_point_clouds)));
}

}  // namespace zirivirid::lidar_point_cloud
