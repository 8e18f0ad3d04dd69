/*
 * Starts process logging and turns both a host-owned logger and a failed start into a notice on
 * standard error, so the shell carries on either way.
 */
#include "logging.hpp"

#include <vorrik_log/runtime.hpp>

#include <fmt/format.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <variant>

namespace zirivirid::app {

namespace {

// At most one logging notice per process, however often the shell starts.
std::atomic<bool> REPORTED_EXTERNAL_LOGGING{false};

}  // namespace

void start_logging(vorrik_log::facade::Level level) {
    std::optional<std::string> notice;
    try {
        const vorrik_log::runtime::InitOutcome outcome = vorrik_log::runtime::initialize(level);
        if (std::holds_alternative<vorrik_log::runtime::ExternallyOwned>(outcome)) {
            notice = "zirivirid: global logging is externally owned; process controls and live log sinks are unavailable";
        }
    } catch (const vorrik_log::runtime::InitError& error) {
        notice = fmt::format("zirivirid: failed to initialize process logging: {}", error.what());
    }
    // The flag is touched only when there is a notice, so a start without one does not use it up.
    // `exchange` lets just one of several concurrent callers see false and print.
    if (notice && !REPORTED_EXTERNAL_LOGGING.exchange(true)) std::fprintf(stderr, "%s\n", notice->c_str());
}

}  // namespace zirivirid::app
