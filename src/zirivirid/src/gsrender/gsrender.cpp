/*
 * Loads Gaussian splat clouds, spawns them as entities and keeps the cameras that draw them
 * numbered. Handles are loaded first, keyed by asset name, and the spawning function then looks
 * each splat's asset up in that map. The plugin adds the splatting renderer and one PreUpdate
 * system, which renumbers the cameras only when its run condition sees the camera set change.
 */
#include <zirivirid/gsrender/gsrender.hpp>

#include <render_platform/app/hierarchy.hpp>
#include <render_platform/app/main_schedule.hpp>
#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>
#include <render_toolkit/spawn/camera.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/path.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace zirivirid::gsrender {

namespace rp = render_platform::app;
using rararerud::plugins::gaussian_splat::model::GaussianSplatModel;

namespace imp {

// The joined path is normalised and keeps the asset source of the base. An absolute cloud path
// replaces the base path, as the filesystem join does.
rp::AssetPath cloud_asset_path(const std::filesystem::path& cloud, const rp::AssetPath& base) {
    return rp::AssetPath(vorrik_utils::path::normalize_path(base.path() / cloud)).with_source(base.source());
}

// A model without a splat component gives an empty map, not an error.
SplatRenderHandles create_gaussian_splat_render_assets(const rararerud_core::model::Model& model, const rp::AssetServer& server,
                                                       const rp::AssetPath& base) {
    SplatRenderHandles handles;
    const auto* splats = model.components().find<GaussianSplatModel>();
    if (splats == nullptr) return handles;
    for (const auto& [name, spec] : splats->clouds) {
        handles.emplace(name, server.load<PlanarGaussian3d>(cloud_asset_path(spec.source.path, base)));
    }
    return handles;
}

// The result can be shorter than the input, since an entry without a handle is logged and skipped.
// Do not pair the two by index.
std::vector<rp::Entity> spawn_gaussian_splats(rp::Commands& commands, std::span<const GaussianSplatModel::Entry> splats,
                                              const SplatRenderHandles& handles, std::span<const rp::Entity> links, rp::Entity root,
                                              std::uint64_t world_index) {
    std::vector<rp::Entity> spawned;
    spawned.reserve(splats.size());
    for (const GaussianSplatModel::Entry& entry : splats) {
        const auto& splat = entry.splat;
        const auto handle = handles.find(splat.asset);
        if (handle == handles.end()) {
            vorrik_log::error(kLogTarget, "Gaussian splat asset '{}' was compiled but has no render handle.", splat.asset);
            continue;
        }
        CloudSettings settings;
        settings.global_opacity = splat.opacity;
        settings.global_scale = splat.splat_scale;
        rp::Transform transform = rp::Transform::from_translation(splat.position);
        transform.rotation = splat.orientation;
        transform.scale = splat.scale;
        // Each world takes a block of eight render layers: world 2 with group 3 lands on layer 19.
        // Groups must stay below 8 or they reach into the next world's block.
        rp::EntityCommands entity = commands.spawn(
            PlanarGaussian3dHandle{handle->second}, settings, transform, rp::GlobalTransform(), rp::Visibility::Inherited,
            rp::RenderLayers::layer(static_cast<std::size_t>(8 * world_index + splat.group)),
            render_toolkit::spawn::camera::WorldId{world_index}, rp::Name{splat.name ? *splat.name : fmt::format("Gaussian Splat {}", splat.asset)});
        // The link is an index into the links span, which must cover it; an entry without one
        // hangs from the root.
        entity.set_parent(entry.link ? links[*entry.link] : root);
        spawned.push_back(entity.id());
    }
    return spawned;
}

bool gaussian_camera_set_changed(rp::Query<rp::Entity, rp::With<GaussianCamera>> cameras,
                                 rp::Query<rp::Entity, rp::Added<GaussianCamera>> added, rp::Local<SeenGaussianCameras> state) {
    state->now.clear();
    for (const rp::Entity camera : cameras) state->now.push_back(camera);
    std::sort(state->now.begin(), state->now.end());
    // A marker removed and added again between two runs leaves the list equal, so the added query
    // is checked as well. The list comparison is what catches removals.
    const bool gained = added.begin() != added.end();
    const bool changed = gained || state->now != state->seen;
    // The swap stores the new list and keeps both buffers for reuse.
    std::swap(state->now, state->seen);
    return changed;
}

void assign_gaussian_camera_orders(rp::Query<rp::Entity, render_platform::render::Camera, rp::Opt<GaussianCameraSort>, rp::With<GaussianCamera>> cameras,
                                   rp::Local<std::vector<rp::Entity>> order) {
    order->clear();
    for (auto [entity, camera, sort] : cameras) order->push_back(entity);
    // Sorting by entity makes the numbering independent of the query's iteration order.
    std::sort(order->begin(), order->end());
    for (std::size_t i = 0; i < order->size(); ++i) {
        auto [entity, camera, sort] = *cameras.get((*order)[i]);
        const auto index = static_cast<std::int32_t>(i);
        // Write access is taken only when the value differs, so a camera already in place is left
        // untouched.
        if (camera.read().order != index) camera.write().order = index;
        if (sort && sort.read().camera_index != i) {
            GaussianCameraSort& written = sort.write();
            written.camera_index = i;
            // A changed index also asks for a new sort.
            written.resort = true;
        }
    }
}

}  // namespace imp

void GaussianSplatRenderPlugin::build(rp::App& app) {
    app.add_plugins(GaussianSplattingPlugin());
    app.add_systems(rp::PreUpdate{}, rp::system("zirivirid::gsrender::imp::assign_gaussian_camera_orders", &imp::assign_gaussian_camera_orders)
                                         .run_if(&imp::gaussian_camera_set_changed));
}

}  // namespace zirivirid::gsrender
