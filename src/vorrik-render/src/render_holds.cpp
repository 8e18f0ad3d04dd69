#include <vorrik_render/render_holds.hpp>

#include <thread>
#include <utility>

namespace vorrik_render::command {

namespace {

constexpr std::chrono::milliseconds kLongestHold{60000};

/// Waits for its latch when the world releases it; a moved-from one holds nothing.
struct HeldRelease {
    explicit HeldRelease(std::shared_ptr<ReleaseLatch> latch) : latch(std::move(latch)) {}
    HeldRelease(HeldRelease&&) noexcept = default;
    HeldRelease& operator=(HeldRelease&&) noexcept = default;
    ~HeldRelease() {
        if (latch) (void)latch->wait(kLongestHold);
    }
    std::shared_ptr<ReleaseLatch> latch;
};

}  // namespace

void DelayFrame::apply(render_platform::app::World&) { std::this_thread::sleep_for(length); }

void ReleaseLatch::open() {
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
    }
    opened_.notify_all();
}

bool ReleaseLatch::wait(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return opened_.wait_for(lock, bound, [&] { return open_; });
}

void HoldRelease::apply(render_platform::app::World& world) { world.insert_resource(HeldRelease{std::move(latch)}); }

}  // namespace vorrik_render::command
