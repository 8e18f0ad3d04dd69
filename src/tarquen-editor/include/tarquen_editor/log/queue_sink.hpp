#pragma once

#include <tarquen_editor/log/log_record_queue.hpp>

#include <vorrik_log/sink/sink.hpp>

namespace tarquen_editor::log {

/// Copies every record of the process into one application's queue. Runs
/// on every thread that logs; never blocks and never fails.
class QueueSink final : public vorrik_log::sink::LogSink {
public:
    explicit QueueSink(LogRecordQueue queue) : queue_(std::move(queue)) {}

    void on_record(const vorrik_log::sink::LogRecord& record) override { queue_->push_copy(record); }

private:
    LogRecordQueue queue_;
};

}  // namespace tarquen_editor::log
