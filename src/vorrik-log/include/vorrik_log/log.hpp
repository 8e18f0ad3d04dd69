/*
 * Turns a logging call into an event on the caller's stack and hands it to the process-wide
 * subscriber slot. The level functions only choose the level and forward to one common function.
 * Format strings are checked at compile time and carry the call's file and line along.
 */
#pragma once

// The logging calls of the process:
//     vorrik_log::warn("rararerud::loader", "skipped {} meshes", count);
// The filter is asked first; the message is formatted only for events that
// pass it.

#include <vorrik_log/facade/dispatch.hpp>
#include <vorrik_log/facade/event.hpp>

#include <fmt/format.h>

#include <concepts>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif
#include <string_view>
#include <type_traits>

namespace vorrik_log {

using facade::Level;

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
/// Where a call is, for libraries without `std::source_location` (clang 14
/// on libstdc++ 12, which the fuzz builds use).
struct SourceLocation {
    // The builtins are default arguments, so they are evaluated where the call is written and
    // report that place, not this header.
    static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) noexcept {
        return {file, line};
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr unsigned line() const noexcept { return line_; }
    const char* file_;
    unsigned line_;
};
#endif

/// A checked format string that also records where the call is.
template <class... Args>
struct FormatString {
    // Being consteval, it rejects a format string that does not fit the arguments during
    // compilation.
    template <class S>
        requires std::convertible_to<const S&, std::string_view>
    consteval FormatString(const S& text, SourceLocation location = SourceLocation::current())
        : format(text), location(location) {}

    fmt::format_string<Args...> format;
    SourceLocation location;
};

// The type identity keeps the format out of deduction, so Args comes from the arguments alone and
// a literal can convert to FormatString.
template <class... Args>
void log(Level level, std::string_view target, FormatString<std::type_identity_t<Args>...> format, Args&&... args) {
    const facade::Metadata metadata{
        .level = level,
        .target = target,
        .name = "event",
        .module_path = std::nullopt,
        .file = format.location.file_name(),
        .line = format.location.line(),
    };
    // The message only refers to this store, so it needs a name and must outlive the emit call.
    const auto stored = fmt::make_format_args(args...);
    const facade::Field fields[] = {{"message", facade::Message{format.format, stored}}};
    // Metadata, fields and arguments are all borrowed, so a subscriber that keeps an event after
    // this returns must copy its text.
    facade::global_default().emit(facade::Event{metadata, fields});
}

// The format arrives already built, so the recorded location stays that of the outer caller.
template <class... Args>
void trace(std::string_view target, FormatString<std::type_identity_t<Args>...> format, Args&&... args) {
    vorrik_log::log(Level::trace, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void debug(std::string_view target, FormatString<std::type_identity_t<Args>...> format, Args&&... args) {
    vorrik_log::log(Level::debug, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void info(std::string_view target, FormatString<std::type_identity_t<Args>...> format, Args&&... args) {
    vorrik_log::log(Level::info, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void warn(std::string_view target, FormatString<std::type_identity_t<Args>...> format, Args&&... args) {
    vorrik_log::log(Level::warn, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void error(std::string_view target, FormatString<std::type_identity_t<Args>...> format, Args&&... args) {
    vorrik_log::log(Level::error, target, format, std::forward<Args>(args)...);
}

}  // namespace vorrik_log
