#pragma once

// Commands that make the renderer thread slow on purpose, where a loaded
// machine or a large scene would, or fail: for the tests of closing,
// stopping and the client's waits.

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

/// Throws `std::bad_alloc` in the frame that applies it, as a frame that
/// runs out of memory: the thread ends by a fatal error.
struct FailFrame final : SyncCommand {
    void apply(render_platform::app::World& world) override;
};

/// Opened by whoever holds it; what it holds waits until then.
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

/// Makes the last frame, the one that ends the application, wait for
/// `latch` (a minute at most) once it has read its last request, as that
/// frame of a large scene takes seconds (`hold_closing_frame`).
struct HoldClosingFrame final : SyncCommand {
    explicit HoldClosingFrame(std::shared_ptr<ReleaseLatch> latch) : latch(std::move(latch)) {}
    void apply(render_platform::app::World& world) override;
    std::shared_ptr<ReleaseLatch> latch;
};

/// Makes the release of the world wait for `latch` (a minute at most)
/// before anything of it goes, as the release of a large scene takes its
/// time (`hold_release`).
struct HoldRelease final : SyncCommand {
    explicit HoldRelease(std::shared_ptr<ReleaseLatch> latch) : latch(std::move(latch)) {}
    void apply(render_platform::app::World& world) override;
    std::shared_ptr<ReleaseLatch> latch;
};

/// In the last frame, after its last request: waits for a `HoldClosingFrame`'s latch, if one was applied.
void hold_closing_frame(render_platform::app::World& world);
/// After the last frame, before the world goes: waits for a `HoldRelease`'s latch, if one was applied.
void hold_release(render_platform::app::World& world);

}  // namespace vorrik_render::command
