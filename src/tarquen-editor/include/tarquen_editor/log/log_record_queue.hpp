#pragma once

#include <vorrik_log/sink/record.hpp>
#include <vorrik_utils/drop_oldest_queue.hpp>

#include <cstddef>
#include <memory>
#include <optional>

namespace tarquen_editor::log {

/// A fixed-capacity, lock-free, multi-producer queue of log records. A push
/// into a full queue drops the oldest record. Every thread may push; the GUI
/// thread pops.
class LogRecordQueueStorage {
public:
    /// A capacity of 0 is refused with a `Panic`.
    explicit LogRecordQueueStorage(std::size_t capacity);

    /// Never blocks; the record displaced from a full queue is dropped.
    void push(vorrik_log::sink::LogRecord record) { records_.push(std::move(record)); }
    /// Pushes an exact copy of `record`, made in buffers this thread got
    /// back from the record it displaced last: once warm, copying a record
    /// into a full queue allocates nothing.
    void push_copy(const vorrik_log::sink::LogRecord& record);
    /// The oldest record, or nothing when the queue is empty.
    std::optional<vorrik_log::sink::LogRecord> pop() { return records_.pop(); }

    std::size_t capacity() const noexcept { return records_.capacity(); }

private:
    vorrik_utils::DropOldestQueue<vorrik_log::sink::LogRecord> records_;
};

/// The shared handle every holder of an application's queue keeps.
using LogRecordQueue = std::shared_ptr<LogRecordQueueStorage>;

/// A new queue of `capacity` slots; 0 is refused with "capacity must be non-zero".
LogRecordQueue make_log_record_queue(std::size_t capacity);

}  // namespace tarquen_editor::log
