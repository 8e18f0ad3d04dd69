#pragma once

// Field positions and the data format descriptors of our KTX2 subset,
// shared by the writer and the reader.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace IBLLib::ktx2::layout {

inline constexpr std::array<std::uint8_t, 12> identifier{0xAB, 'K',  'T',  'X',  ' ',  '2',
                                                         '0',  0xBB, '\r', '\n', 0x1A, '\n'};
inline constexpr std::size_t headerSize = 48;
/// The index (descriptor, key and value and supercompression ranges) ends here.
inline constexpr std::size_t levelIndexOffset = 80;
inline constexpr std::size_t levelEntrySize = 24;
inline constexpr std::uint32_t basicBlockHeaderSize = 24;
inline constexpr std::uint32_t sampleSize = 16;
inline constexpr std::uint32_t channelsPerTexel = 4;

struct FormatDescription {
    std::uint32_t vkFormat;
    /// The size of the data type the texels are uploaded as.
    std::uint32_t typeSize;
    std::uint32_t texelSize;
    bool isFloat;
};

/// Null for a format outside the subset.
const FormatDescription* describe(std::uint32_t vkFormat);

/// The descriptor as stored, starting with its total size: one basic block
/// of colour model RGBSDA, BT.709 primaries, linear transfer, straight
/// alpha, and one sample per channel (R, G, B, then A).
std::vector<std::uint32_t> basicDescriptor(const FormatDescription& format);

/// Level images start at multiples of lcm(texel size, 4).
std::size_t levelAlignment(std::uint32_t texelSize);

}  // namespace IBLLib::ktx2::layout
