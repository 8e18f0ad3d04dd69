#pragma once

// A spawned scene is shown whole: until the files it asked for (textures,
// its HDR panorama, Gaussian clouds) have loaded or failed, nothing is
// drawn and captures wait, so neither a window's frame nor a capture shows
// the scene without them. The wait is bounded.

#include <render_platform/app/asset_id.hpp>
#include <render_platform/app/time.hpp>
#include <render_platform/app/world.hpp>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace zirivirid::scene {

/// How long a spawn waits for its files before it is drawn without those
/// still loading (well within a capture's own wait).
inline constexpr std::chrono::seconds kSceneLoadsBound{20};

/// The file loads of the latest spawn that have not ended (a resource).
struct SceneLoads {
    struct Pending {
        render_platform::app::UntypedAssetId id;
        /// Its file, for the messages.
        std::string name;
    };
    std::vector<Pending> pending;
    std::size_t total = 0;
    render_platform::app::Clock::Instant started;
    render_platform::app::Clock::Instant reported;
};

/// Puts drawing on hold (`render_platform::render::DrawingOnHold`) until
/// `loads` end, replacing what an earlier spawn waited for.
void hold_for_scene_loads(render_platform::app::World& world, std::vector<SceneLoads::Pending> loads);

/// Drops the loads that ended; releases drawing once none is left, or
/// `kSceneLoadsBound` after the spawn with a warning naming the files still
/// loading. While it waits it logs its progress once a second. (PreUpdate.)
void track_scene_loads(render_platform::app::World& world);

}  // namespace zirivirid::scene
