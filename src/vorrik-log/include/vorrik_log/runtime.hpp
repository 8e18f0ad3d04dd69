#pragma once

#include <vorrik_log/config.hpp>
#include <vorrik_log/facade/dispatch.hpp>
#include <vorrik_log/facade/logger.hpp>
#include <vorrik_log/facade/reload.hpp>
#include <vorrik_log/sink/router.hpp>

#include <vorrik_utils/error.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

namespace vorrik_log::runtime {

/// Who owned logging before start-up.
enum class ExternalOwner : std::uint8_t {
    Logger = 0,      // the process logger interface already had a logger
    Subscriber = 1,  // the default subscriber was already set
};

/// "Logger" or "Subscriber".
std::string_view debug_name(ExternalOwner owner);

/// Start-up failed; its message is the whole display text.
class InitError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// A change of the running configuration failed and left it as it was.
class ControlError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// The installed logging of a process: the configured directives, the
/// handle of the active filter and the sink router.
class LogController {
public:
    LogController(config::FilterConfig directives, facade::ReloadHandle reload_handle, sink::SinkRouter router,
                  facade::Level base_level);

    sink::SinkGuard register_sink(std::shared_ptr<sink::LogSink> sink) const { return router_.register_sink(std::move(sink)); }

    /// Rebuilds the filter from the configured directives and `level` and
    /// makes it active. Throws `ControlError`, leaving filter and level as
    /// they were.
    void set_base_level(facade::Level level);

    facade::Level base_level() const;

private:
    const config::FilterConfig directives_;
    const facade::ReloadHandle reload_handle_;
    const sink::SinkRouter router_;
    mutable std::mutex mutex_;
    facade::Level base_level_;
};

struct Installed {
    LogController* controller;  // never null, lives as long as its runtime
};
struct ExternallyOwned {
    ExternalOwner owner;
};
using InitOutcome = std::variant<Installed, ExternallyOwned>;

/// One once-only start-up of logging over a default-subscriber slot and a
/// process logger slot. The process has one, behind `initialize` and
/// `controller`; others serve tests.
class Runtime {
public:
    Runtime(facade::SubscriberSlot& subscribers, facade::LoggerSlot& loggers)
        : subscribers_(subscribers), loggers_(loggers) {}
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    /// The first call starts logging with `level`; concurrent callers wait
    /// for it. A failed or externally owned start-up is final. When logging
    /// is installed every call, the first included, leaves `level` as the
    /// active base level. Throws `InitError`.
    InitOutcome initialize(facade::Level level);

    /// The controller, once start-up has finished and installed logging.
    LogController* controller() const;

private:
    struct Failed {
        std::string message;
    };
    using InitState = std::variant<std::unique_ptr<LogController>, ExternalOwner, Failed>;

    InitState initialize_once(facade::Level level);

    facade::SubscriberSlot& subscribers_;
    facade::LoggerSlot& loggers_;
    std::once_flag once_;
    InitState state_;
    std::atomic<bool> ready_{false};
};

/// Starts the process logging over the process-wide slots (see `Runtime`).
InitOutcome initialize(facade::Level level);

/// The process controller, present once logging is installed.
LogController* controller();

}  // namespace vorrik_log::runtime
