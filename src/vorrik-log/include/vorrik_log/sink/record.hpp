#pragma once

#include <vorrik_log/facade/event.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorrik_log::sink {

/// A self-contained copy of one event for sinks; it owns all its text.
struct LogRecord {
    facade::Level level = facade::Level::info;
    std::string target;
    std::string name;
    std::string message;
    /// Every other field as `name = value`, pairs separated by one space.
    std::string fields;
    std::optional<std::string> module_path;
    std::optional<std::string> file;
    std::optional<std::uint32_t> line;
    std::chrono::system_clock::time_point timestamp;

    /// The record of an event, from the bridged logger record's metadata when
    /// the event was forwarded from the process logger.
    static LogRecord from_event(const facade::Event& event);

    /// A record that no event produced, named "vorrik.synthetic".
    static LogRecord synthetic(facade::Level level, std::string_view target, std::string_view message);
};

}  // namespace vorrik_log::sink
