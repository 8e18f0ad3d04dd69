/*
 * Carries the current poses and render layers of the per-world entities over to the batched
 * entities. The sources of a batched mesh or camera are indexed by world, and slot w of a source
 * list feeds slot w of the batched component. Transforms and views must already be sized, since
 * extra sources are skipped here, while the layer list is resized to fit its sources.
 */
#include <batch_render/systems.hpp>

#include <basic_render/multi_view/camera.hpp>
#include <basic_render/multi_view/types.hpp>

#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/transform.hpp>

#include <Eigen/LU>

namespace batch_render {
namespace app = render_platform::app;
using basic_render::multi_view::camera::BatchedCamera;
using basic_render::multi_view::types::BatchedTransform;

namespace {

// A static object lets copy_world_layers bind a reference to either this or a component without
// making a temporary.
const app::RenderLayers& no_layers() {
    static const app::RenderLayers none = app::RenderLayers::none();
    return none;
}

}  // namespace

// A missing or dead source gives no layers, whereas a live source without a layers component gets
// the default ones.
void copy_world_layers(const app::World& world, std::span<const app::Entity> sources, std::vector<app::RenderLayers>& layers) {
    layers.resize(sources.size(), app::RenderLayers::none());
    for (std::size_t w = 0; w < sources.size(); ++w) {
        const app::RenderLayers& source = sources[w] == app::Entity::PLACEHOLDER || !world.is_alive(sources[w])
                                              ? no_layers()
                                              : app::layers_or_default(world.get<app::RenderLayers>(sources[w]));
        if (!(layers[w] == source)) layers[w] = source;
    }
}

void sync_transforms(app::World& world) {
    const auto& batch_world = world.resource<types::BatchedWorld>();
    if (batch_world.cameras.empty() || batch_world.meshes.empty()) return;
    // Slot w is world w's copy: a world without one keeps its hidden slot
    // or empty view, so no world moves into another's tile.
    for (const auto& mesh : batch_world.meshes) {
        auto batched = world.get_mut<BatchedTransform>(mesh.entity);
        if (!batched) continue;
        auto& transforms = batched.write().transforms;
        for (std::size_t w = 0; w < mesh.sources.size() && w < transforms.size(); ++w) {
            if (mesh.sources[w] == app::Entity::PLACEHOLDER) continue;
            const auto* global = world.get<app::GlobalTransform>(mesh.sources[w]);
            // Zero scale collapses a copy whose source has lost its global transform, so its last
            // pose does not stay on screen.
            transforms[w] = global != nullptr ? global->compute_transform() : app::Transform::from_scale(Eigen::Vector3f::Zero());
        }
    }
    for (std::size_t c = 0; c < batch_world.cameras.size(); ++c) {
        auto batched = world.get_mut<BatchedCamera>(batch_world.cameras[c]);
        if (!batched) continue;
        auto& views = batched.write().view_from_worlds;
        const auto& sources = batch_world.camera_sources[c];
        copy_world_layers(world, sources, batched.write().world_layers);
        for (std::size_t w = 0; w < sources.size() && w < views.size(); ++w) {
            if (sources[w] == app::Entity::PLACEHOLDER) continue;
            const auto* global = world.get<app::GlobalTransform>(sources[w]);
            // A view matrix maps world to camera space, hence the inverse of the camera's pose.
            views[w] = global != nullptr ? Eigen::Matrix4f(global->to_matrix().inverse()) : Eigen::Matrix4f::Zero();
        }
    }
}

}  // namespace batch_render
