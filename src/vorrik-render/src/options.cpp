#include <vorrik_render/options.hpp>

namespace vorrik_render::options {

void AppOptions::apply_sync(render_platform::app::World&) && {}

void TrackedOptionsSyncSystem::flush(framework::state::ClientStateRegistry& states, command::CommandList& out) const {
    if (std::unique_ptr<command::SyncCommand> sync = states.expect_mut<command::Tracked<AppOptions>>().take_sync_command()) {
        out.push_back(std::move(sync));
    }
}

}  // namespace vorrik_render::options
