#pragma once

// Custom metrics: named durations and counts recorded while the profiler is
// on, kept in one bounded process-wide queue that the profiler panel drains.

#include <tarquen_profiler/metrics_queue.hpp>
#include <tarquen_profiler/runtime_state.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tarquen_profiler::custom_metrics::enable {

inline constexpr std::uint64_t default_capacity = 10'000;

/// METRICS_CACHE, created with capacity 10,000 if it does not exist yet.
MetricsQueue& get_metrics_cache();

/// METRICS_CACHE, created with `capacity` if it does not exist yet; an
/// existing cache keeps its capacity and the argument is ignored. Creating it
/// with capacity 0 throws `MetricsQueueError` and leaves it absent.
MetricsQueue& get_or_init_metrics_cache(std::uint64_t capacity);

/// Removes and returns the queued metrics, oldest first.
std::vector<CustomMetric> drain_metrics_cache();

/// A duration in milliseconds with microsecond resolution: whole
/// microseconds divided by 1000.
double duration_ms(std::chrono::steady_clock::duration elapsed);

/// Records `count` under `name` while the profiler is enabled.
void record_count(std::string_view name, std::int64_t count);

/// Records the duration of the enclosing block under `name` (which must
/// outlive the scope) while the profiler is enabled. Disabled, it costs one
/// flag test and never reads the clock.
class ScopeCost {
public:
    explicit ScopeCost(std::string_view name)
        : name_(name),
          start_(runtime_state::enabled() ? std::optional(std::chrono::steady_clock::now()) : std::nullopt) {}
    ~ScopeCost() {
        if (start_) finish();
    }
    ScopeCost(const ScopeCost&) = delete;
    ScopeCost& operator=(const ScopeCost&) = delete;

private:
    void finish() noexcept;

    std::string_view name_;
    std::optional<std::chrono::steady_clock::time_point> start_;
};

}  // namespace tarquen_profiler::custom_metrics::enable
