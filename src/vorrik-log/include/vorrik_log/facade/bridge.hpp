#pragma once

#include <vorrik_log/facade/dispatch.hpp>
#include <vorrik_log/facade/logger.hpp>

namespace vorrik_log::facade {

/// A logger that turns each record into an event of a subscriber slot. The
/// event carries the record's metadata as `bridged` and the record's
/// location as the fields "log.target", "log.module_path", "log.file" and
/// "log.line".
class LogBridge final : public Logger {
public:
    explicit LogBridge(const SubscriberSlot& subscribers) : subscribers_(subscribers) {}

    void log(const LoggerRecord& record) override;

private:
    const SubscriberSlot& subscribers_;
};

}  // namespace vorrik_log::facade
