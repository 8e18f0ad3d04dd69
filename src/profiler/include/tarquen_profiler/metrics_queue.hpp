#pragma once

#include <vorrik_utils/drop_oldest_queue.hpp>
#include <vorrik_utils/error.hpp>

#include <chrono>
#include <cstddef>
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

    std::size_t capacity() const noexcept { return queue_.capacity(); }

    /// Appends `metric`, dropping the oldest one while the queue is full.
    void force_push(CustomMetric metric) { queue_.push(std::move(metric)); }
    /// Removes the oldest metric; nothing when the queue is empty.
    std::optional<CustomMetric> pop() { return queue_.pop(); }

private:
    vorrik_utils::DropOldestQueue<CustomMetric> queue_;
};

}  // namespace tarquen_profiler::custom_metrics::enable
