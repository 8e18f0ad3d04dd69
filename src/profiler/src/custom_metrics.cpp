/*
 * Creates the shared metrics queue on first use and feeds it from counts and timed scopes. Both
 * recording paths test the profiler switch before touching the queue, so a disabled process does
 * not create it by recording. Draining does create it if absent.
 */
#include <tarquen_profiler/custom_metrics.hpp>

#include <atomic>
#include <mutex>
#include <string>

namespace tarquen_profiler::custom_metrics::enable {

namespace {

// METRICS_CACHE: absent until first use, then never replaced or destroyed.
std::atomic<MetricsQueue*> metrics_cache{nullptr};
std::mutex metrics_cache_creation;

}  // namespace

MetricsQueue& get_or_init_metrics_cache(std::uint64_t capacity) {
    // Once the cache exists, callers return here without locking; the acquire load pairs with the
    // release store below, so they see a fully built queue.
    if (MetricsQueue* cache = metrics_cache.load(std::memory_order_acquire)) return *cache;
    const std::lock_guard lock(metrics_cache_creation);
    // Another thread may have created the cache while this one waited for the lock.
    if (MetricsQueue* cache = metrics_cache.load(std::memory_order_acquire)) return *cache;
    // A zero capacity throws here, before the store, so a later call can still create the cache.
    auto* cache = new MetricsQueue(static_cast<std::size_t>(capacity));
    metrics_cache.store(cache, std::memory_order_release);
    return *cache;
}

MetricsQueue& get_metrics_cache() { return get_or_init_metrics_cache(default_capacity); }

std::vector<CustomMetric> drain_metrics_cache() {
    MetricsQueue& cache = get_metrics_cache();
    std::vector<CustomMetric> drained;
    while (std::optional<CustomMetric> metric = cache.pop()) drained.push_back(std::move(*metric));
    return drained;
}

double duration_ms(std::chrono::steady_clock::duration elapsed) {
    // The cast truncates: 1,500,999 ns becomes 1500 µs, hence 1.5 ms.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    return static_cast<double>(micros) / 1000.0;
}

void record_count(std::string_view name, std::int64_t count) {
    if (!runtime_state::enabled()) return;
    get_metrics_cache().force_push(CustomMetric(std::string(name), static_cast<double>(count)));
}

void ScopeCost::finish() noexcept {
    if (!runtime_state::enabled()) return;
    const double value = duration_ms(std::chrono::steady_clock::now() - *start_);
    // Measuring must never unwind out of a destructor: a metric that cannot be
    // allocated is dropped.
    try {
        get_metrics_cache().force_push(CustomMetric(std::string(name_), value));
    } catch (...) {
    }
}

}  // namespace tarquen_profiler::custom_metrics::enable
