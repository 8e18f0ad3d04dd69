/*
 * Lets the active filter be swapped while other threads log. The layer owns the shared state and
 * handles reach it weakly. Each swap also publishes the filter's lowest level, so `enabled` can
 * turn many events away without the lock.
 */
#include <vorrik_log/facade/reload.hpp>

#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace vorrik_log::facade {

namespace {

// Above every level: nothing passes a filter without directives.
constexpr int nothing_enabled = 5;

}  // namespace

struct ReloadHandle::State {
    explicit State(Filter initial) { replace(std::move(initial)); }

    void replace(Filter next) {
        const std::unique_lock lock(mutex);
        // Read before the move, after which `next` no longer reliably holds its directives.
        const auto lowest = next.min_level();
        filter = std::move(next);
        min_level.store(lowest ? static_cast<int>(*lowest) : nothing_enabled, std::memory_order_relaxed);
    }

    mutable std::shared_mutex mutex;
    Filter filter;
    std::atomic<int> min_level{nothing_enabled};
};

void ReloadHandle::reload(Filter filter) const {
    const auto state = state_.lock();
    if (!state) throw ReloadError("the filter layer no longer exists");
    state->replace(std::move(filter));
}

ReloadLayer::ReloadLayer(Filter filter) : state_(std::make_shared<ReloadHandle::State>(std::move(filter))) {}

bool ReloadLayer::enabled(const Event& event) const {
    // No directive admits an event below the lowest level. Passing this test is not enough; the
    // filter still decides under the lock.
    if (static_cast<int>(event.normalized().level) < state_->min_level.load(std::memory_order_relaxed)) return false;
    const std::shared_lock lock(state_->mutex);
    return state_->filter.enabled(event);
}

}  // namespace vorrik_log::facade
