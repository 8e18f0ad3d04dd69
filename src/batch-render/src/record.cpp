#include <batch_render/systems.hpp>

#include <render_platform/app/query.hpp>

#include <cstddef>
#include <tuple>
#include <vector>

namespace batch_render {
namespace app = render_platform::app;
using types::BatchableCamera;
using types::BatchableMesh;
using types::BatchWorldInfo;

void on_batch_entity_added(app::World& world) {
    // Queries walk entity index order, which is spawn order while no
    // index is reused: the bundles of an object take their ordinals so.
    std::vector<std::tuple<app::Entity, std::size_t, std::size_t>> meshes;
    for (auto [entity, marker] : world.query<app::Entity, const BatchableMesh, app::Added<BatchableMesh>>()) {
        meshes.emplace_back(entity, marker.world_index, marker.object_index);
    }
    std::vector<std::tuple<app::Entity, std::size_t, std::size_t>> cameras;
    for (auto [entity, marker] : world.query<app::Entity, const BatchableCamera, app::Added<BatchableCamera>>()) {
        cameras.emplace_back(entity, marker.world_index, marker.object_index);
    }
    if (meshes.empty() && cameras.empty()) return;
    auto& info = world.resource_mut<BatchWorldInfo>().write();
    for (const auto& [entity, w, o] : meshes) info.record_entity(entity, w, false, o);
    for (const auto& [entity, w, o] : cameras) info.record_entity(entity, w, true, o);
}

}  // namespace batch_render
