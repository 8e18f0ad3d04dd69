/*
 * Installs logging once and lets its base level change afterwards. `initialize_once` builds the
 * filter, router and console stack, then claims the logger and subscriber slots. `Runtime` keeps
 * the outcome as a controller, an external owner or a failure, and later calls answer from it.
 * `LogController` rebuilds the filter on a level change and swaps it in through the reload handle.
 */
#include <vorrik_log/runtime.hpp>

#include <vorrik_log/facade/bridge.hpp>
#include <vorrik_log/filter.hpp>
#include <vorrik_log/platform/native.hpp>

#include <fmt/format.h>

namespace vorrik_log::runtime {

std::string_view debug_name(ExternalOwner owner) {
    return owner == ExternalOwner::Logger ? "Logger" : "Subscriber";
}

LogController::LogController(config::FilterConfig directives, facade::ReloadHandle reload_handle,
                             sink::SinkRouter router, facade::Level base_level)
    : directives_(std::move(directives)),
      reload_handle_(std::move(reload_handle)),
      router_(std::move(router)),
      base_level_(base_level) {}

void LogController::set_base_level(facade::Level level) {
    // Held over build, reload and assignment, so that concurrent calls cannot leave `base_level_`
    // naming another level than the active filter.
    const std::lock_guard lock(mutex_);
    facade::Filter filter;
    try {
        filter = filter::build_filter(directives_, level);
    } catch (const filter::BuildError& error) {
        throw ControlError(error.what());
    }
    try {
        reload_handle_.reload(std::move(filter));
    } catch (const facade::ReloadError& error) {
        throw ControlError(fmt::format("failed to reload process log filter: {}", error.what()));
    }
    // Set last: both failures above throw first and leave the old level in place.
    base_level_ = level;
}

facade::Level LogController::base_level() const {
    const std::lock_guard lock(mutex_);
    return base_level_;
}

InitOutcome Runtime::initialize(facade::Level level) {
    // Failure is stored as a state, not thrown, because `call_once` would run again after an
    // exception.
    std::call_once(once_, [&] {
        state_ = initialize_once(level);
        // Pairs with the acquire load in `controller()`, which does not pass through `call_once`
        // and must see `state_` complete.
        ready_.store(true, std::memory_order_release);
    });
    if (const auto* failed = std::get_if<Failed>(&state_)) throw InitError(failed->message);
    if (const auto* owner = std::get_if<ExternalOwner>(&state_)) return ExternallyOwned{*owner};
    LogController* controller = std::get<std::unique_ptr<LogController>>(state_).get();
    try {
        // Needed for later callers, whose `level` the once-only block ignored; for the first it
        // rebuilds the same filter.
        controller->set_base_level(level);
    } catch (const ControlError& error) {
        throw InitError(error.what());
    }
    return Installed{controller};
}

LogController* Runtime::controller() const {
    // Returns null during start-up instead of waiting for it.
    if (!ready_.load(std::memory_order_acquire)) return nullptr;
    const auto* installed = std::get_if<std::unique_ptr<LogController>>(&state_);
    return installed != nullptr ? installed->get() : nullptr;
}

Runtime::InitState Runtime::initialize_once(facade::Level level) {
    auto config = config::FilterConfig::from_environment();
    facade::Filter filter;
    try {
        filter = filter::build_filter(config, level);
    } catch (const filter::BuildError& error) {
        // Returns before either slot is touched, so a bad filter installs nothing.
        return Failed{error.what()};
    }
    auto reload = std::make_shared<facade::ReloadLayer>(std::move(filter));
    // The copies in the stack and the controller share one registry, so a sink registered through
    // the controller receives the stack's events.
    const sink::SinkRouter router;
    // The filter layer goes in first, then the sinks, then the console, which is also the order of
    // delivery.
    auto subscriber = std::make_shared<facade::Stack>(platform::native::with_output(
        facade::Stack().with(reload).with(std::make_shared<sink::SinkRouter>(router))));
    auto controller = std::make_unique<LogController>(std::move(config), reload->handle(), router, level);

    // The logger slot is claimed first, so when it is taken the subscriber slot stays untouched.
    // When the subscriber slot is the one taken, the bridge already set forwards logger records to
    // the subscriber found there.
    if (!loggers_.set(std::make_shared<facade::LogBridge>(subscribers_))) return ExternalOwner::Logger;
    if (!subscribers_.set(std::move(subscriber))) return ExternalOwner::Subscriber;
    return controller;
}

namespace {

Runtime& process_runtime() {
    // Never destroyed: the controller serves for the rest of the process.
    static auto* runtime = new Runtime(facade::global_default(), facade::process_logger());
    return *runtime;
}

}  // namespace

InitOutcome initialize(facade::Level level) { return process_runtime().initialize(level); }

LogController* controller() { return process_runtime().controller(); }

}  // namespace vorrik_log::runtime
