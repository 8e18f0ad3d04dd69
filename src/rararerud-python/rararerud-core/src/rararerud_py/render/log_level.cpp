/*
 * Maps text to a log level, trying names before digits.
 */
#include "rararerud_py/render/log_level.hpp"

namespace rararerud_py::render {

using vorrik_log::facade::Level;

Level render_log_level(std::string_view text) {
    if (const auto named = vorrik_log::facade::parse_level(text)) return *named;
    // The digits run against the enum: "1" casts 4, "5" casts 0.
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '5') return static_cast<Level>('5' - text[0]);
    return Level::warn;
}

}  // namespace rararerud_py::render
