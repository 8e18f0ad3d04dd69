/*
 * Holds back drawing while a new scene's files load. hold_for_scene_loads stores the pending files
 * and puts DrawingOnHold beside them; track_scene_loads then drops each file that has ended and
 * lifts the hold once none is left or kSceneLoadsBound has passed. Both resources are inserted and
 * removed together, so neither outlasts the other.
 */
#include <zirivirid/scene/scene_loads.hpp>

#include <zirivirid/scene/spawn.hpp>

#include <render_platform/app/asset_server.hpp>
#include <render_platform/render/views.hpp>
#include <vorrik_log/log.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <variant>

namespace zirivirid::scene {

namespace rp = render_platform::app;

namespace {

void release(rp::World& world) {
    world.remove_resource<SceneLoads>();
    world.remove_resource<render_platform::render::DrawingOnHold>();
}

// A failed file counts as ended, and so does one the server has no state for; otherwise a single
// broken file would keep the hold up until the time bound.
bool ended(const rp::AssetServer& server, const rp::UntypedAssetId& id) {
    const std::optional<rp::LoadState> state = server.get_load_state(id);
    return !state || std::holds_alternative<rp::Loaded>(*state) || std::holds_alternative<rp::Failed>(*state);
}

std::string names_of(const std::vector<SceneLoads::Pending>& pending) {
    std::string out;
    for (const SceneLoads::Pending& load : pending) out += (out.empty() ? "" : ", ") + load.name;
    return out;
}

}  // namespace

void hold_for_scene_loads(rp::World& world, std::vector<SceneLoads::Pending> loads) {
    // Drops the hold of a former scene first, so its files and start time cannot carry over, even
    // if the new list is empty.
    release(world);
    if (loads.empty()) return;
    const rp::Clock::Instant now = world.resource<rp::FrameClock>().clock->now();
    const std::size_t total = loads.size();
    // The start also serves as the time of the last report, so the first progress line comes after
    // one second at the earliest.
    world.insert_resource(SceneLoads{std::move(loads), total, now, now});
    world.insert_resource(render_platform::render::DrawingOnHold{});
}

void track_scene_loads(rp::World& world) {
    if (!world.contains_resource<SceneLoads>()) return;
    const rp::AssetServer server = world.resource<rp::AssetServer>();
    const rp::Clock::Instant now = world.resource<rp::FrameClock>().clock->now();
    // Carried out of the block below because release removes the very resource that loads refers
    // to.
    bool done = false;
    {
        auto loads = world.resource_mut<SceneLoads>();
        std::erase_if(loads->pending, [&](const SceneLoads::Pending& load) { return ended(server, load.id); });
        const double waited = std::chrono::duration<double>(now - loads->started).count();
        // Tested before the time bound, so files that finish late cause no warning.
        if (loads->pending.empty()) {
            done = true;
        } else if (now - loads->started >= kSceneLoadsBound) {
            vorrik_log::warn(kLogTarget, "the scene is drawn without {} of its {} files, still loading after {:.0f} s: {}",
                             loads->pending.size(), loads->total, waited, names_of(loads->pending));
            done = true;
        } else if (now - loads->reported >= std::chrono::seconds(1)) {
            loads->reported = now;
            vorrik_log::info(kLogTarget, "waiting for the scene's files: {} of {} loaded after {:.1f} s",
                             loads->total - loads->pending.size(), loads->total, waited);
        }
    }
    if (done) release(world);
}

}  // namespace zirivirid::scene
