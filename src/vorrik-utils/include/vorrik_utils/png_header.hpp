#pragma once

// What a PNG's header claims, read from its first bytes before any codec
// runs: a few bytes of compressed data can claim billions of pixels.

#include <cstdint>
#include <optional>
#include <span>

namespace vorrik_utils::png {

struct Header {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint8_t bit_depth = 0;
    std::uint8_t colour_type = 0;
};

/// The header of PNG `bytes`, or nothing when they do not start with a
/// PNG signature and its IHDR chunk.
std::optional<Header> read_header(std::span<const std::uint8_t> bytes);

}  // namespace vorrik_utils::png
