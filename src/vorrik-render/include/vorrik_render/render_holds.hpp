#pragma once

// Commands that make the renderer thread slow on purpose, where a loaded
// machine or a large scene would: for the tests of closing and stopping.

#include <vorrik_render/command.hpp>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace vorrik_render::command {

/// Sleeps `length` in the frame that applies it.
struct DelayFrame final : SyncCommand {
    explicit DelayFrame(std::chrono::milliseconds length) : length(length) {}
    void apply(render_platform::app::World& world) override;
    std::chrono::milliseconds length;
};

/// Opened by whoever holds it; a release held by it waits until then.
class ReleaseLatch {
public:
    void open();
    /// Whether it opened within `bound`.
    bool wait(std::chrono::milliseconds bound);

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

/// Puts into the world a resource whose release waits for `latch` (a
/// minute at most), as the release of a large scene takes its time.
struct HoldRelease final : SyncCommand {
    explicit HoldRelease(std::shared_ptr<ReleaseLatch> latch) : latch(std::move(latch)) {}
    void apply(render_platform::app::World& world) override;
    std::shared_ptr<ReleaseLatch> latch;
};

}  // namespace vorrik_render::command
