#pragma once

#include "usd_reader/layer.hpp"

#include <string>
#include <string_view>

namespace usd_reader {

/// Deepest nesting of dictionaries and value lists a layer may hold.
inline constexpr std::size_t max_value_nesting = 64;

/// Whether the bytes begin as a USDA 1.0 text layer does.
bool is_usda_text(std::string_view bytes);

/// Parses one USDA text layer; throws `UsdaParseError` naming the line and
/// column of the first fault. `identifier` names the layer in errors.
Layer parse_usda(std::string_view text, std::string identifier);

}  // namespace usd_reader
