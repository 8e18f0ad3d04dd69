#pragma once

#include <vorrik_log/facade/level.hpp>
#include <vorrik_log/facade/set_once.hpp>

#include <cstdint>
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
class LoggerSlot : public SetOnce<Logger> {
public:
    LoggerSlot() : SetOnce("logger") {}

    /// Forwards to the logger, if any.
    void log(const LoggerRecord& record) const;
};

/// The process-wide logger interface.
LoggerSlot& process_logger();

}  // namespace vorrik_log::facade
