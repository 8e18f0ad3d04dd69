#pragma once

// Clients with short waits and stand-in renderer threads that record what
// reaches them.

#include <vorrik_render/client.hpp>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vorrik_render::testing {

using namespace std::chrono_literals;

inline platform::ClientWaits quick_waits() {
    platform::ClientWaits waits;
    waits.channel = 200ms;
    waits.start = 0ms;
    waits.stop_poll = 10ms;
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

}  // namespace vorrik_render::testing
