/*
 * Moves queued commands into a sync frame and later applies them to the render world in queue
 * order.
 */
#include <vorrik_render/command.hpp>

namespace vorrik_render::command {

void SyncFrame::apply(render_platform::app::World& world) {
    for (std::unique_ptr<SyncCommand>& command : commands) {
        command->apply(world);
        // Each command is destroyed right after it runs, before the next one starts.
        command.reset();
    }
    commands.clear();
}

void CommandQueueSyncSystem::flush(ClientStateRegistry& states, CommandList& out) const {
    CommandQueue& queue = states.expect_mut<CommandQueue>();
    for (std::unique_ptr<SyncCommand>& command : queue.commands) out.push_back(std::move(command));
    queue.commands.clear();
}

}  // namespace vorrik_render::command
