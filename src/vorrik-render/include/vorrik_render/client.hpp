#pragma once

// The client handle of an in-process renderer: it starts the renderer
// thread and talks to it only through channels.

#include <vorrik_render/command.hpp>
#include <vorrik_render/error.hpp>
#include <vorrik_render/msg.hpp>
#include <vorrik_render/options.hpp>
#include <vorrik_render/platform/desktop.hpp>

#include <functional>
#include <memory>

namespace vorrik_render::client {

/// What the renderer thread runs: the render service unless a test of this
/// library gives its own.
using ServiceMain = std::function<void(msg::ServiceChannels, const options::AppOptions&,
                                       const std::shared_ptr<platform::ThreadOutcome>&)>;

class RenderApp {
public:
    /// Starts the renderer thread and registers the client's states and
    /// systems; takes about one second.
    static RenderApp start(const options::AppOptions& options);
    /// `start` with another thread main and other waits, for tests.
    static RenderApp start_with(const options::AppOptions& options, ServiceMain service, platform::ClientWaits waits);

    RenderApp(RenderApp&&) noexcept = default;
    RenderApp& operator=(RenderApp&&) = delete;
    RenderApp(const RenderApp&) = delete;
    RenderApp& operator=(const RenderApp&) = delete;
    /// Closes; a thread that still runs then is detached, never left joinable.
    ~RenderApp();

    /// The stop protocol; harmless when repeated.
    void close();
    bool is_finished() const { return runner_->is_finished(); }

    /// One sync: flushes the client systems into one frame, sends it and
    /// applies the service's events.
    void sync_inner(bool wait);

    /// Applies the command to the client, then queues it for the next sync.
    template <class C>
        requires std::derived_from<C, command::ClientCommand> && std::derived_from<C, command::SyncCommand>
    void queue_cmd(C cmd) {
        cmd.apply_to_client(states_);
        states_.expect_mut<command::CommandQueue>().commands.push_back(std::make_unique<C>(std::move(cmd)));
    }

    framework::state::ClientStateRegistry& states() noexcept { return states_; }
    const framework::system::ClientSystemRegistry& systems() const noexcept { return systems_; }

private:
    RenderApp(render_platform::app::channel::Sender<msg::ClientRequest> request_tx,
              render_platform::app::channel::Receiver<msg::EventPtr> event_rx,
              render_platform::app::channel::Receiver<msg::InitMessage> init_rx, std::unique_ptr<platform::PlatformRunner> runner,
              const options::AppOptions& options, platform::ClientWaits waits);

    /// Sends a request within the channel wait; a gone renderer joins the
    /// thread and throws `RenderClosed`.
    void send_request(msg::ClientRequest request);
    /// Applies every service event that has arrived, without waiting.
    void try_recv();

    render_platform::app::channel::Sender<msg::ClientRequest> request_tx_;
    render_platform::app::channel::Receiver<msg::EventPtr> event_rx_;
    render_platform::app::channel::Receiver<msg::InitMessage> init_rx_;
    framework::state::ClientStateRegistry states_;
    framework::system::ClientSystemRegistry systems_;
    std::unique_ptr<platform::PlatformRunner> runner_;
    platform::ClientWaits waits_;
};

}  // namespace vorrik_render::client
