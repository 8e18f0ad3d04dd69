#pragma once

// The profiler panel's history (a resource): per metric path the newest
// samples, in a ring of fixed room, filled from the process's metrics queue.

#include <tarquen_editor/log/fixed_ring.hpp>
#include <tarquen_profiler/metrics_queue.hpp>

#include <chrono>
#include <cstddef>
#include <map>
#include <string>

namespace render_toolkit::ui::profiler {

/// One recorded value and when it was taken.
struct Sample {
    double value = 0.0;
    std::chrono::steady_clock::time_point at;
};

using SampleRing = tarquen_editor::log::FixedRing<Sample>;

struct DrawCache {
    /// Every metric path received since the last clear, in path order.
    std::map<std::string, SampleRing, std::less<>> history;
    /// Samples kept per metric; a ring holds at least one.
    std::size_t capacity = 10000;

    /// Appends the metric to its path's ring, dropping the ring's oldest
    /// sample when it is full; a new path gets a ring of `capacity`.
    void record(tarquen_profiler::custom_metrics::enable::CustomMetric metric);
    /// Moves every queued metric into the history, oldest first.
    void drain(tarquen_profiler::custom_metrics::enable::MetricsQueue& queue);
    /// Gives every ring room for exactly `capacity` samples, keeping the newest.
    void resize();
};

}  // namespace render_toolkit::ui::profiler
