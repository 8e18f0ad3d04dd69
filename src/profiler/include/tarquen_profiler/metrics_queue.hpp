#pragma once

#include <vorrik_utils/error.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace tarquen_profiler::custom_metrics::enable {

/// One measurement.
struct CustomMetric {
    CustomMetric() = default;
    /// A metric stamped now.
    CustomMetric(std::string path, double value);

    std::string path;
    std::chrono::steady_clock::time_point timestamp;
    /// Milliseconds for durations, the count for counts.
    double value = 0.0;
};

/// A metrics queue was asked for with capacity 0.
class MetricsQueueError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// A bounded lock-free multi-producer multi-consumer FIFO of metrics whose
/// storage is allocated once. A push never blocks and never fails: when the
/// queue is full the oldest metric is dropped.
class MetricsQueue {
public:
    /// Throws `MetricsQueueError` when `capacity` is 0.
    explicit MetricsQueue(std::size_t capacity);

    std::size_t capacity() const noexcept { return capacity_; }

    /// Appends `metric`, dropping the oldest one while the queue is full.
    void force_push(CustomMetric metric);
    /// Removes the oldest metric; nothing when the queue is empty.
    std::optional<CustomMetric> pop();

private:
    struct Cell {
        // Lap-stamped turn of the cell: 2L while it is free for the push of
        // lap L, 2L + 1 once it holds that push's metric.
        std::atomic<std::size_t> turn;
        CustomMetric metric;
    };

    bool try_push(CustomMetric& metric);

    std::size_t capacity_;
    std::unique_ptr<Cell[]> cells_;
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};

}  // namespace tarquen_profiler::custom_metrics::enable
