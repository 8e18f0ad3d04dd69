#pragma once

// The KTX2 subset the sampler writes and its readers load: uncompressed
// 2D or cube textures in formats 37 (R8G8B8A8_UNORM), 97
// (R16G16B16A16_SFLOAT) and 109 (R32G32B32A32_SFLOAT), one or more levels, no
// array layers, no supercompression, a basic data format descriptor and key
// and value data.
//
// File layout: identifier and header, index, level index (levels 0 to M − 1),
// data format descriptor, key and value data, then the level images from the
// smallest level to the largest, each starting at a multiple of lcm(texel
// size, 4); inside a level the faces follow one another tightly packed in the
// order +X, −X, +Y, −Y, +Z, −Z, rows of (N >> m) texels.

#include "vorrik_utils/error.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace IBLLib::ktx2 {

/// The text our writer stores under the "KTXwriter" key.
inline constexpr const char* writerName = "rararerud IBL sampler";
/// The largest width or height the reader accepts, in texels; a larger side
/// is refused before its byte count, which could overflow, is worked out.
inline constexpr std::uint32_t maxSide = 16384;

struct Texture {
    std::uint32_t vkFormat = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t faceCount = 1;
    std::uint32_t levelCount = 1;
    /// images[level][face]: tightly packed rows of max(1, width >> level) texels.
    std::vector<std::vector<std::vector<std::byte>>> images;
    /// Key and value pairs in file order; values without their terminating NUL.
    std::vector<std::pair<std::string, std::string>> keyValues;
};

/// A file that is not in the subset, or whose offsets, lengths or sizes do
/// not add up.
class Ktx2Error : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// Whether the writer can describe `vkFormat`.
bool isSupportedFormat(std::uint32_t vkFormat);

/// The bytes of one level image of one face.
std::size_t faceByteSize(const Texture& texture, std::uint32_t level);

/// The file of `texture`, its "KTXwriter" key naming our writer (any
/// keyValues of the texture are not written). Throws Ktx2Error when the
/// texture is not in the subset or its images have the wrong sizes.
std::vector<std::byte> write(const Texture& texture);

/// Parses and checks a file of the subset. Throws Ktx2Error naming `name`
/// (the file, for messages) and what is wrong.
Texture read(std::span<const std::byte> file, std::string_view name);

}  // namespace IBLLib::ktx2
