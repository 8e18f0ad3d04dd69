#pragma once

// The log level a render app is started with, from the text Python gives.

#include <vorrik_log/facade/level.hpp>

#include <string_view>

namespace rararerud_py::render {

/// A level name in any letter case, or a number from 1 (error) to 5
/// (trace); any other text is warn.
vorrik_log::facade::Level render_log_level(std::string_view text);

}  // namespace rararerud_py::render
