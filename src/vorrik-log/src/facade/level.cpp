/*
 * Converts levels to their names and back through one table. `level_text` and `parse_level` both
 * use the table position as the numeric level, so the two agree.
 */
#include <vorrik_log/facade/level.hpp>

#include <fmt/format.h>

#include <array>
#include <cctype>

namespace vorrik_log::facade {

namespace {

// The order must follow the values of `Level`.
constexpr std::array<std::string_view, 5> names = {"TRACE", "DEBUG", "INFO", "WARN", "ERROR"};

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // `toupper` is undefined for negative values, hence the casts.
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

std::string level_text(Level level) {
    const auto index = static_cast<std::size_t>(level);
    if (index < names.size()) return std::string(names[index]);
    // A value outside the table becomes digits, such as `7`, which `parse_level` refuses.
    return fmt::format("{}", index);
}

std::optional<Level> parse_level(std::string_view text) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (equal_ignoring_case(text, names[i])) return static_cast<Level>(i);
    }
    return std::nullopt;
}

}  // namespace vorrik_log::facade
