#include <vorrik_log/facade/logger.hpp>

#include <vorrik_utils/error.hpp>

namespace vorrik_log::facade {

bool LoggerSlot::set(std::shared_ptr<Logger> logger) {
    if (!logger) vorrik_utils::panic("cannot set a null logger");
    if (claimed_.exchange(true, std::memory_order_acq_rel)) return false;
    owner_ = std::move(logger);
    current_.store(owner_.get(), std::memory_order_release);
    return true;
}

void LoggerSlot::log(const LoggerRecord& record) const {
    if (Logger* logger = current_.load(std::memory_order_acquire)) logger->log(record);
}

LoggerSlot& process_logger() {
    // Never destroyed, so that logging stays safe during static destruction.
    static auto* slot = new LoggerSlot();
    return *slot;
}

}  // namespace vorrik_log::facade
