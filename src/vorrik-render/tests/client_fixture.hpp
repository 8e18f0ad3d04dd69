#pragma once

// Clients with short waits and stand-in renderer threads that record what
// reaches them.

#include <vorrik_render/client.hpp>
#include <vorrik_render/service/render_delegate.hpp>

#include <render_platform/app/world.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorrik_render::testing {

using namespace std::chrono_literals;

inline platform::ClientWaits quick_waits() {
    platform::ClientWaits waits;
    waits.channel = 200ms;
    waits.start = 0ms;
    waits.stop_poll = 10ms;
    waits.stop_bound = 150ms;
    return waits;
}

/// Headless, logging at info: a real service sets the process's level
/// from its options, and the tests read the client's info messages.
inline options::AppOptions headless_options() {
    options::AppOptions options;
    options.headless = true;
    options.log_level = vorrik_log::facade::Level::info;
    return options;
}

/// The frames a stand-in renderer received, in order.
struct Received {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::unique_ptr<command::SyncFrame>> frames;

    /// Waits until `count` frames arrived.
    bool wait_for(std::size_t count) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, 5s, [&] { return frames.size() >= count; });
    }
};

/// A renderer thread that keeps every frame and ends on a stop request.
inline client::ServiceMain recording_service(std::shared_ptr<Received> received) {
    return [received](msg::ServiceChannels channels, const options::AppOptions&, const std::shared_ptr<platform::ThreadOutcome>&) {
        for (;;) {
            auto got = channels.request_rx.recv_timeout(5s);
            auto* request = std::get_if<msg::ClientRequest>(&got);
            if (request == nullptr) return;
            auto* frame = std::get_if<std::unique_ptr<command::SyncFrame>>(request);
            if (frame == nullptr) return;
            const std::lock_guard lock(received->mutex);
            received->frames.push_back(std::move(*frame));
            received->arrived.notify_all();
        }
    };
}

/// A renderer thread that reads nothing for `busy`, then ends.
inline client::ServiceMain busy_service(std::chrono::milliseconds busy) {
    return [busy](msg::ServiceChannels, const options::AppOptions&, const std::shared_ptr<platform::ThreadOutcome>&) {
        std::this_thread::sleep_for(busy);
    };
}

/// The service's event sender, handed to the test by a stand-in renderer.
struct EventFeed {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<render_platform::app::channel::Sender<msg::EventPtr>> sender;

    /// Queues `event` as if the service had sent it; the next sync drains it.
    template <class E>
    void send(E event) {
        std::unique_lock lock(mutex);
        ready.wait_for(lock, 5s, [&] { return sender.has_value(); });
        ASSERT_TRUE(sender.has_value());
        ASSERT_FALSE(sender->send(std::make_unique<E>(std::move(event))).has_value());
    }
};

/// A renderer thread that hands its event sender out, reads and drops
/// every frame, and ends on a stop request.
inline client::ServiceMain feeding_service(std::shared_ptr<EventFeed> feed) {
    return [feed](msg::ServiceChannels channels, const options::AppOptions&, const std::shared_ptr<platform::ThreadOutcome>&) {
        {
            const std::lock_guard lock(feed->mutex);
            feed->sender.emplace(channels.event_tx);
            feed->ready.notify_all();
        }
        for (;;) {
            auto got = channels.request_rx.recv_timeout(5s);
            auto* request = std::get_if<msg::ClientRequest>(&got);
            if (request == nullptr || std::holds_alternative<msg::StopRequest>(*request)) break;
        }
        const std::lock_guard lock(feed->mutex);
        feed->sender.reset();
    };
}

/// Waits for a real service, which opens a device before its first frame,
/// closes it before its thread ends, and on a loaded machine takes its time
/// for both.
inline platform::ClientWaits service_waits() {
    platform::ClientWaits waits = quick_waits();
    waits.channel = 10s;
    waits.stop_poll = 300ms;
    waits.stop_bound = platform::ClientWaits{}.stop_bound;
    return waits;
}

/// The text of the `RenderError` that `call` throws, or "no error".
inline std::string error_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const RenderError& error) {
        return error.what();
    }
    return "no error";
}

inline client::RenderApp real_service(const options::AppOptions& options) {
    return client::RenderApp::start_with(options, service::run_render_service, service_waits());
}

inline client::RenderApp real_headless() { return real_service(headless_options()); }

/// Runs `body` on the service's world when its frame is applied.
struct Probe final : command::SyncCommand {
    explicit Probe(std::function<void(render_platform::app::World&)> body) : body(std::move(body)) {}
    void apply(render_platform::app::World& world) override { body(world); }
    std::function<void(render_platform::app::World&)> body;
};

/// Sends the pending changes, then a probe in the next frame; gives what
/// the probe saw.
template <class T>
T probe(client::RenderApp& app, std::function<T(render_platform::app::World&)> look) {
    app.sync_inner({}, false);
    auto seen = std::make_shared<std::optional<T>>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    app.states().expect_mut<command::CommandQueue>().commands.push_back(std::make_unique<Probe>([=](render_platform::app::World& world) {
        *seen = look(world);
        done->store(true);
    }));
    app.sync_inner({}, false);
    for (int i = 0; i < 2000 && !done->load(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(done->load());
    return seen->value_or(T{});
}

}  // namespace vorrik_render::testing
