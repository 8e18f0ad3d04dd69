#pragma once

#include <fmt/format.h>

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace vorrik_log::facade {

/// A formatted message whose text is produced only when someone reads it.
/// The arguments are borrowed: the message lives no longer than the call
/// that logs it.
struct Message {
    fmt::string_view format;
    fmt::format_args args;
};

/// The value of one event field. Values borrow their text; rendering happens
/// only for events that pass the filter.
class Value {
public:
    template <class T>
    Value(const T& value) {  // implicit, so fields read like {"count", 3}
        if constexpr (std::is_same_v<T, bool>)
            value_ = value;
        else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_same_v<T, Message>)
            value_ = value;
        else if constexpr (std::signed_integral<T>)
            value_ = static_cast<std::int64_t>(value);
        else if constexpr (std::unsigned_integral<T>)
            value_ = static_cast<std::uint64_t>(value);
        else
            value_ = std::string_view(value);
    }

    /// Text is borrowed, so a temporary string would dangle.
    Value(std::string&&) = delete;

    /// Appends the debug form: numbers and flags as written, text quoted and
    /// escaped, a formatted message as its plain text.
    void render_debug(std::string& out) const;

private:
    std::variant<bool, std::int64_t, std::uint64_t, float, double, std::string_view, Message> value_;
};

/// One name/value pair of an event.
struct Field {
    std::string_view name;
    Value value;
};

}  // namespace vorrik_log::facade
