#include <vorrik_log/facade/logger.hpp>

namespace vorrik_log::facade {

void LoggerSlot::log(const LoggerRecord& record) const {
    if (Logger* logger = get()) logger->log(record);
}

LoggerSlot& process_logger() {
    // Never destroyed, so that logging stays safe during static destruction.
    static auto* slot = new LoggerSlot();
    return *slot;
}

}  // namespace vorrik_log::facade
