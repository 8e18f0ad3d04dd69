#pragma once

#include <vorrik_log/facade/level.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace vorrik_log::facade {

/// One record of the process logger interface, the plain logging entry that
/// code outside the facade uses. Text is borrowed for the call.
struct LoggerRecord {
    Level level = Level::info;
    std::string_view target;
    std::string_view message;
    std::optional<std::string_view> module_path;
    std::optional<std::string_view> file;
    std::optional<std::uint32_t> line;
};

/// The receiver behind the process logger interface.
class Logger {
public:
    virtual ~Logger() = default;
    virtual void log(const LoggerRecord& record) = 0;
};

/// Holds the logger of a process: set at most once, never replaced.
class LoggerSlot {
public:
    /// False, leaving the slot as it was, when a logger is already set. A
    /// null logger is refused with a `Panic`.
    bool set(std::shared_ptr<Logger> logger);

    /// Forwards to the logger, if any.
    void log(const LoggerRecord& record) const;

private:
    std::atomic<Logger*> current_{nullptr};
    std::atomic<bool> claimed_{false};
    std::shared_ptr<Logger> owner_;
};

/// The process-wide logger interface.
LoggerSlot& process_logger();

}  // namespace vorrik_log::facade
