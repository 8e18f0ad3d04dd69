#include <tarquen_editor/log/log_record_queue.hpp>

#include <vorrik_utils/error.hpp>

namespace tarquen_editor::log {

namespace {

std::size_t checked_capacity(std::size_t capacity) {
    if (capacity == 0) vorrik_utils::panic("capacity must be non-zero");
    return capacity;
}

}  // namespace

LogRecordQueueStorage::LogRecordQueueStorage(std::size_t capacity) : records_(checked_capacity(capacity)) {}

void LogRecordQueueStorage::push_copy(const vorrik_log::sink::LogRecord& record) {
    // Copy-assignment keeps the scratch's string capacity; a sink never runs
    // again on its thread while it runs (the router's guard), so one
    // scratch per thread serves every queue.
    thread_local vorrik_log::sink::LogRecord scratch;
    scratch = record;
    records_.push_swap(scratch);
}

LogRecordQueue make_log_record_queue(std::size_t capacity) { return std::make_shared<LogRecordQueueStorage>(capacity); }

}  // namespace tarquen_editor::log
