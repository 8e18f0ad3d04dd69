#include <tarquen_editor/log/log_record_queue.hpp>

#include <vorrik_utils/error.hpp>

namespace tarquen_editor::log {

// Position p uses cell p % capacity in lap p / capacity. A cell's sequence
// is twice the lap while it waits for that lap's producer and one more
// while it holds the record for that lap's consumer; counting in laps
// rather than positions keeps a single-cell queue unambiguous.
LogRecordQueueStorage::LogRecordQueueStorage(std::size_t capacity) : capacity_(capacity) {
    if (capacity == 0) vorrik_utils::panic("capacity must be non-zero");
    cells_ = std::make_unique<Cell[]>(capacity);
    for (std::size_t i = 0; i < capacity; ++i) cells_[i].sequence.store(0, std::memory_order_relaxed);
}

bool LogRecordQueueStorage::try_push(vorrik_log::sink::LogRecord& record) {
    std::uint64_t position = enqueue_position_.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = cells_[position % capacity_];
        const std::uint64_t sequence = cell.sequence.load(std::memory_order_acquire);
        const std::uint64_t turn = 2 * (position / capacity_);
        const auto difference = static_cast<std::int64_t>(sequence - turn);
        if (difference == 0) {
            if (enqueue_position_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                cell.record = std::move(record);
                cell.sequence.store(turn + 1, std::memory_order_release);
                return true;
            }
        } else if (difference < 0) {
            return false;
        } else {
            position = enqueue_position_.load(std::memory_order_relaxed);
        }
    }
}

void LogRecordQueueStorage::push(vorrik_log::sink::LogRecord record) {
    // Making room by popping keeps the producers lock-free: some thread
    // always moves forward.
    while (!try_push(record)) pop();
}

std::optional<vorrik_log::sink::LogRecord> LogRecordQueueStorage::pop() {
    std::uint64_t position = dequeue_position_.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = cells_[position % capacity_];
        const std::uint64_t sequence = cell.sequence.load(std::memory_order_acquire);
        const std::uint64_t turn = 2 * (position / capacity_) + 1;
        const auto difference = static_cast<std::int64_t>(sequence - turn);
        if (difference == 0) {
            if (dequeue_position_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                std::optional<vorrik_log::sink::LogRecord> record(std::move(cell.record));
                cell.sequence.store(turn + 1, std::memory_order_release);
                return record;
            }
        } else if (difference < 0) {
            return std::nullopt;
        } else {
            position = dequeue_position_.load(std::memory_order_relaxed);
        }
    }
}

LogRecordQueue make_log_record_queue(std::size_t capacity) { return std::make_shared<LogRecordQueueStorage>(capacity); }

}  // namespace tarquen_editor::log
