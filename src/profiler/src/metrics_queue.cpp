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
    for (std::size_t i = 0; i < capacity_; ++i) cells_[i].turn.store(i, std::memory_order_relaxed);
}

// A bounded ring of cells, each with a turn counter (Vyukov's queue): a
// producer claims position p when its cell's turn equals p, a consumer
// claims p when the turn is p + 1 and hands the cell to the next lap with
// p + capacity.
bool MetricsQueue::try_push(CustomMetric& metric) {
    std::size_t position = tail_.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = cells_[position % capacity_];
        const std::size_t turn = cell.turn.load(std::memory_order_acquire);
        const auto lag = static_cast<std::ptrdiff_t>(turn - position);
        if (lag == 0) {
            if (tail_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                cell.metric = std::move(metric);
                cell.turn.store(position + 1, std::memory_order_release);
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
        const std::size_t turn = cell.turn.load(std::memory_order_acquire);
        const auto lag = static_cast<std::ptrdiff_t>(turn - (position + 1));
        if (lag == 0) {
            if (head_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                std::optional<CustomMetric> metric(std::move(cell.metric));
                cell.turn.store(position + capacity_, std::memory_order_release);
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
