/*
 * Takes batch worlds away, either one copy or the whole batch. Removing one copy drops its table
 * entries first and then lowers the markers on the remaining entities, so both keep naming the
 * same copy. Shutting down is final for these functions: the flag it sets turns later removals
 * into no-ops.
 */
#include <batch_render/systems.hpp>

#include <render_platform/app/query.hpp>

#include <vorrik_log/log.hpp>

namespace batch_render {
namespace app = render_platform::app;
using types::BatchableCamera;
using types::BatchableMesh;
using types::BatchWorldInfo;


namespace {

/// The markers of the copies above the removed world move down with their table entries.
template <class Marker>
void renumber(app::World& world, std::size_t removed) {
    for (auto marker : world.query<Marker>()) {
        // With world 1 of four removed, markers 2 and 3 become 1 and 2, while 0 stays. The write
        // bypasses change detection, so it does not flag the marker as changed.
        if (marker.read().world_index > removed) marker.bypass_change_detection().world_index -= 1;
    }
}

}  // namespace

void remove_one_world(app::World& world, std::size_t world_index) {
    auto& info = world.resource_mut<BatchWorldInfo>().write();
    if (info.shut_down) return;
    // A refused index must return here, before any marker is renumbered, or markers and tables
    // would disagree.
    if (!info.remove_world(world_index)) {
        vorrik_log::error("batch_render", "Cannot remove batch world {}: the batch world has {} worlds", world_index, info.world_count);
        return;
    }
    renumber<BatchableMesh>(world, world_index);
    renumber<BatchableCamera>(world, world_index);
}

void shut_down_batch_render(app::World& world) {
    release_batch_world(world);
    auto& info = world.resource_mut<BatchWorldInfo>().write();
    info.world_count = 0;
    info.meshes.clear();
    info.cameras.clear();
    info.dirty = false;
    info.shut_down = true;
}

}  // namespace batch_render
