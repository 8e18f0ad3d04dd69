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

MetricsQueue::MetricsQueue(std::size_t capacity)
    : capacity_(checked_capacity(capacity)), cells_(std::make_unique<Cell[]>(capacity)) {
    for (std::size_t i = 0; i < capacity_; ++i) cells_[i].turn.store(0, std::memory_order_relaxed);
}

// A bounded ring of cells, each with a turn counter (Vyukov's queue, with
// turns counted per lap so that a capacity of 1 works): position p lies on
// lap L = p / capacity; a producer claims p when its cell's turn is 2L, a
// consumer when it is 2L + 1, and hands the cell to the next lap with 2L + 2.
// Stamping p + 1 instead would make a full one-cell ring look free to the
// next push.
bool MetricsQueue::try_push(CustomMetric& metric) {
    std::size_t position = tail_.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = cells_[position % capacity_];
        const std::size_t free_turn = 2 * (position / capacity_);
        const std::size_t turn = cell.turn.load(std::memory_order_acquire);
        const auto lag = static_cast<std::ptrdiff_t>(turn - free_turn);
        if (lag == 0) {
            if (tail_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                cell.metric = std::move(metric);
                cell.turn.store(free_turn + 1, std::memory_order_release);
                return true;
            }
        } else if (lag < 0) {
            return false;
        } else {
            position = tail_.load(std::memory_order_relaxed);
        }
    }
}

std::optional<CustomMetric> MetricsQueue::pop() {
    std::size_t position = head_.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = cells_[position % capacity_];
        const std::size_t full_turn = 2 * (position / capacity_) + 1;
        const std::size_t turn = cell.turn.load(std::memory_order_acquire);
        const auto lag = static_cast<std::ptrdiff_t>(turn - full_turn);
        if (lag == 0) {
            if (head_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                std::optional<CustomMetric> metric(std::move(cell.metric));
                cell.turn.store(full_turn + 1, std::memory_order_release);
                return metric;
            }
        } else if (lag < 0) {
            return std::nullopt;
        } else {
            position = head_.load(std::memory_order_relaxed);
        }
    }
}

void MetricsQueue::force_push(CustomMetric metric) {
    while (!try_push(metric)) static_cast<void>(pop());
}

}  // namespace tarquen_profiler::custom_metrics::enable
