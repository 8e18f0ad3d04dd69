#pragma once

// Commands for the service, the frame that carries one sync's commands in
// order, commands with a client-side effect, the queue of commands waiting
// for the next sync, tracked client data, and the events coming back.

#include <vorrik_render/framework/state.hpp>
#include <vorrik_render/framework/system.hpp>

#include <render_platform/app/world.hpp>

#include <memory>
#include <utility>
#include <vector>

namespace vorrik_render::command {

using framework::state::ClientStateRegistry;

/// One change the service applies to its world; applied once, then released.
class SyncCommand {
public:
    virtual ~SyncCommand() = default;
    virtual void apply(render_platform::app::World& world) = 0;
};

using CommandList = std::vector<std::unique_ptr<SyncCommand>>;

/// The commands of one sync, in order.
struct SyncFrame {
    CommandList commands;
    /// Applies every command in list order, then releases them.
    void apply(render_platform::app::World& world);
};

/// A command that also changes client state when it is queued.
class ClientCommand {
public:
    virtual ~ClientCommand() = default;
    virtual void apply_to_client(ClientStateRegistry& states) const = 0;
};

/// Commands waiting for the next sync, in queue order.
struct CommandQueue {
    CommandList commands;
};

/// A service event: applied once to the client states, then released.
class ServiceEvent {
public:
    virtual ~ServiceEvent() = default;
    virtual void apply(ClientStateRegistry& states) = 0;
};

/// Values that can be tracked provide `void apply_sync(World&) &&`.
template <class T>
concept TrackedData = std::copyable<T> && requires(T value, render_platform::app::World& world) {
    std::move(value).apply_sync(world);
};

template <TrackedData T>
class TrackedSyncCmd final : public SyncCommand {
public:
    explicit TrackedSyncCmd(T data) : data(std::move(data)) {}
    void apply(render_platform::app::World& world) override { std::move(data).apply_sync(world); }
    T data;
};

/// Tracked client data: every mutable access marks it changed, whether or
/// not the value then differs.
template <TrackedData T>
class Tracked {
public:
    explicit Tracked(T data) : data_(std::move(data)) {}

    const T& get() const noexcept { return data_; }
    T& get_mut() noexcept {
        changed_ = true;
        return data_;
    }
    bool changed() const noexcept { return changed_; }

    /// A command with a copy of the data when it changed since the last
    /// call; nothing otherwise.
    std::unique_ptr<SyncCommand> take_sync_command() {
        if (!changed_) return nullptr;
        changed_ = false;
        return std::make_unique<TrackedSyncCmd<T>>(data_);
    }

private:
    T data_;
    bool changed_ = false;
};

/// Moves every queued command, in queue order, to the frame.
struct CommandQueueSyncSystem final : framework::system::ClientSystem {
    void flush(ClientStateRegistry& states, CommandList& out) const override;
};

}  // namespace vorrik_render::command
