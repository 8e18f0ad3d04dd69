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

LogRecordQueue make_log_record_queue(std::size_t capacity) { return std::make_shared<LogRecordQueueStorage>(capacity); }

}  // namespace tarquen_editor::log
