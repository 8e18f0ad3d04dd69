#pragma once

#include "usd_reader/layer.hpp"

#include <string>
#include <string_view>

namespace usd_reader {

/// Whether the bytes begin with the crate identifier "PXR-USDC".
bool is_usdc(std::string_view bytes);

/// Reads one USDC crate layer (versions 0.4.0 through 0.10.0) into the same
/// records the USDA parser produces. Every fault throws `ReaderError`:
/// "{file}: malformed USDC {section}: {what}", or "unsupported USDC version
/// {}.{}.{} in {}".
Layer read_usdc(std::string_view bytes, std::string identifier);

}  // namespace usd_reader
