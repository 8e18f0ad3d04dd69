#pragma once

// The check that runs before the image codec decodes a PNG file: the codec
// reads a chunk cut short as a chunk of another type and reports only that
// type's letters ("IDA").

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace IBLLib {

/// "the PNG data ends at byte {} inside the chunk that begins at byte {}" or
/// "the PNG data ends at byte {} before its IEND chunk" when the chunks of
/// `bytes` end before the IEND chunk does; none for anything else, which the
/// codec decodes or refuses by itself.
std::optional<std::string> pngTruncation(std::span<const std::uint8_t> bytes);

}  // namespace IBLLib
