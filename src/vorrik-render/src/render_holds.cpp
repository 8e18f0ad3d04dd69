/*
 * Commands that delay, fail or pause the render world on demand. Two of them park a latch in the
 * world as a resource; the service later takes that latch out and waits on it.
 */
#include <vorrik_render/render_holds.hpp>

#include <new>
#include <optional>
#include <thread>
#include <utility>

namespace vorrik_render::command {

namespace {

constexpr std::chrono::milliseconds kLongestHold{60000};

struct HeldClosingFrame {
    std::shared_ptr<ReleaseLatch> latch;
};

struct HeldRelease {
    std::shared_ptr<ReleaseLatch> latch;
};

template <class Held>
void wait_for_held(render_platform::app::World& world) {
    // Removing the resource makes each parked latch count for one wait; with none parked this
    // returns at once. A timeout is ignored, so the frame goes on after kLongestHold at the
    // latest.
    if (std::optional<Held> held = world.remove_resource<Held>()) (void)held->latch->wait(kLongestHold);
}

}  // namespace

void DelayFrame::apply(render_platform::app::World&) { std::this_thread::sleep_for(length); }

void FailFrame::apply(render_platform::app::World&) { throw std::bad_alloc(); }

void ReleaseLatch::open() {
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
    }
    // Notified after the lock is released, so a woken waiter does not block on the mutex again.
    opened_.notify_all();
}

bool ReleaseLatch::wait(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    // The predicate lets a latch opened before the wait pass at once and filters spurious wakeups.
    return opened_.wait_for(lock, bound, [&] { return open_; });
}

void HoldClosingFrame::apply(render_platform::app::World& world) { world.insert_resource(HeldClosingFrame{std::move(latch)}); }

void HoldRelease::apply(render_platform::app::World& world) { world.insert_resource(HeldRelease{std::move(latch)}); }

void hold_closing_frame(render_platform::app::World& world) { wait_for_held<HeldClosingFrame>(world); }

void hold_release(render_platform::app::World& world) { wait_for_held<HeldRelease>(world); }

}  // namespace vorrik_render::command
