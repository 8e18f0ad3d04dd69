#pragma once

#include <vorrik_log/sink/record.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace tarquen_editor::log {

/// A fixed-capacity, lock-free, multi-producer queue of log records. A push
/// into a full queue drops the oldest record. Every thread may push; one
/// consumer pops.
class LogRecordQueueStorage {
public:
    /// A capacity of 0 is refused with a `Panic`.
    explicit LogRecordQueueStorage(std::size_t capacity);
    LogRecordQueueStorage(const LogRecordQueueStorage&) = delete;
    LogRecordQueueStorage& operator=(const LogRecordQueueStorage&) = delete;

    /// Never blocks; the record displaced from a full queue is dropped.
    void push(vorrik_log::sink::LogRecord record);
    /// The oldest record, or nothing when the queue is empty.
    std::optional<vorrik_log::sink::LogRecord> pop();

    std::size_t capacity() const noexcept { return capacity_; }

private:
    struct Cell {
        std::atomic<std::uint64_t> sequence;
        vorrik_log::sink::LogRecord record;
    };

    bool try_push(vorrik_log::sink::LogRecord& record);

    std::size_t capacity_;
    std::unique_ptr<Cell[]> cells_;
    alignas(64) std::atomic<std::uint64_t> enqueue_position_{0};
    alignas(64) std::atomic<std::uint64_t> dequeue_position_{0};
};

/// The shared handle every holder of an application's queue keeps.
using LogRecordQueue = std::shared_ptr<LogRecordQueueStorage>;

/// A new queue of `capacity` slots; 0 is refused with "capacity must be non-zero".
LogRecordQueue make_log_record_queue(std::size_t capacity);

}  // namespace tarquen_editor::log
