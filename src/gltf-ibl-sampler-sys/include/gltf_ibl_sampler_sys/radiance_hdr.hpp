#pragma once

// The check that runs before the image codec decodes a Radiance HDR file:
// the codec reads each run count past the end of the data as 0, a run that
// fills nothing, and asks for the next one for ever; and it reads flat
// pixels past the end without a word.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace IBLLib {

/// "the Radiance HDR data ends at byte {} inside scanline {}" when the
/// run-length scanlines of `bytes` end before the image does, and "the
/// Radiance HDR data ends at byte {}, {} bytes short of its {}x{} pixels"
/// when its flat pixels do; none for anything else, which the codec decodes
/// or refuses by itself.
std::optional<std::string> radianceHdrTruncation(std::span<const std::uint8_t> bytes);

}  // namespace IBLLib
