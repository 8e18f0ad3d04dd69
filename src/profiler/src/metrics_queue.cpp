/*
 * Stamps metrics at construction and rejects a zero queue capacity.
 */
#include <tarquen_profiler/metrics_queue.hpp>

#include <utility>

namespace tarquen_profiler::custom_metrics::enable {

CustomMetric::CustomMetric(std::string path, double value)
    : path(std::move(path)), timestamp(std::chrono::steady_clock::now()), value(value) {}

namespace {

std::size_t checked_capacity(std::size_t capacity) {
    if (capacity == 0) throw MetricsQueueError("metrics cache capacity must be at least 1");
    return capacity;
}

}  // namespace

// The check runs inside the initialiser, so a zero capacity throws before the underlying queue is
// constructed.
MetricsQueue::MetricsQueue(std::size_t capacity) : queue_(checked_capacity(capacity)) {}

}  // namespace tarquen_profiler::custom_metrics::enable
