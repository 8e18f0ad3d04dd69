#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorrik_log::facade {

/// Severity of an event, least severe first.
enum class Level : std::uint8_t { trace = 0, debug = 1, info = 2, warn = 3, error = 4 };

/// "TRACE", "DEBUG", "INFO", "WARN" or "ERROR"; a value outside the five
/// levels renders as its number, which no directive accepts.
std::string level_text(Level level);

/// A level name in any letter case ("info", "WARN", ...).
std::optional<Level> parse_level(std::string_view text);

}  // namespace vorrik_log::facade
