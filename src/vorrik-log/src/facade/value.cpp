/*
 * Appends a field value to a line as text, choosing the form by the exact type held. Plain text is
 * quoted, while a message is formatted straight into the line without quotes.
 */
#include <vorrik_log/facade/value.hpp>

#include <vorrik_utils/format.hpp>

#include <iterator>

namespace vorrik_log::facade {

void Value::render_debug(std::string& out) const {
    std::visit(
        [&out](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            // `if constexpr` compiles just the matching branch for each type, and the last one
            // takes the types not named above, such as integers.
            if constexpr (std::is_same_v<T, bool>)
                out += value ? "true" : "false";
            else if constexpr (std::is_same_v<T, float>)
                out += vorrik_utils::format::debug_f32(value);
            else if constexpr (std::is_same_v<T, double>)
                out += vorrik_utils::format::debug_f64(value);
            else if constexpr (std::is_same_v<T, std::string_view>)
                out += vorrik_utils::format::quoted(value);
            else if constexpr (std::is_same_v<T, Message>)
                fmt::vformat_to(std::back_inserter(out), value.format, value.args);
            else
                fmt::format_to(std::back_inserter(out), "{}", value);
        },
        value_);
}

}  // namespace vorrik_log::facade
