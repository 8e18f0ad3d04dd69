/*
 * Holds the table of supported texel formats and derives from it the data format descriptor and
 * the level alignment. The table is the single gate for formats: describe returns null for
 * anything else, and both the reader and the writer turn that into an error.
 */
#include "ktx2_layout.hpp"

#include <bit>
#include <numeric>

namespace IBLLib::ktx2::layout {
namespace {

// The texel size is four times the type size in each row, matching the four samples that
// basicDescriptor emits.
constexpr std::array<FormatDescription, 3> formats{{
    {37, 1, 4, false},   // R8G8B8A8_UNORM
    {97, 2, 8, true},    // R16G16B16A16_SFLOAT
    {109, 4, 16, true},  // R32G32B32A32_SFLOAT
}};

constexpr std::uint32_t colorModelRgbsda = 1;
constexpr std::uint32_t primariesBt709 = 1;
constexpr std::uint32_t transferLinear = 1;
constexpr std::uint32_t descriptorVersion13 = 2;
// Alpha has its own channel number rather than following blue as 3.
constexpr std::uint32_t channelAlpha = 15;
// Sample qualifiers, in the top nibble of the channel byte.
constexpr std::uint32_t qualifierSigned = 0x40;
constexpr std::uint32_t qualifierFloat = 0x80;

}  // namespace

const FormatDescription* describe(std::uint32_t vkFormat) {
    for (const FormatDescription& format : formats) {
        if (format.vkFormat == vkFormat) return &format;
    }
    return nullptr;
}

// Yields 7 fixed words and 4 for each of the 4 channels, 23 words or 92 bytes. The block size is
// 24 + 16 * 4 = 88, and the total adds the 4 bytes of the size word itself.
std::vector<std::uint32_t> basicDescriptor(const FormatDescription& format) {
    const std::uint32_t blockSize = basicBlockHeaderSize + sampleSize * channelsPerTexel;
    std::vector<std::uint32_t> words;
    words.push_back(4 + blockSize);                            // dfdTotalSize
    words.push_back(0);                                        // vendor Khronos, basic descriptor type
    words.push_back(descriptorVersion13 | (blockSize << 16));  // version, block size
    words.push_back(colorModelRgbsda | (primariesBt709 << 8) | (transferLinear << 16));
    words.push_back(0);                 // texel block 1 × 1 × 1 × 1
    words.push_back(format.texelSize);  // bytesPlane0
    words.push_back(0);                 // bytesPlane4 to 7
    const std::uint32_t bits = format.typeSize * 8;
    for (std::uint32_t channel = 0; channel < channelsPerTexel; ++channel) {
        const std::uint32_t id = channel == 3 ? channelAlpha : channel;
        const std::uint32_t qualifiers = format.isFloat ? qualifierFloat | qualifierSigned : 0;
        // Packs bit offset, bit length minus one, and channel with qualifiers. Green of the
        // half-float format starts at bit 16 with 16 bits, giving 0xC10F0010.
        words.push_back((channel * bits) | ((bits - 1) << 16) | ((id | qualifiers) << 24));
        words.push_back(0);  // sample position
        if (format.isFloat) {
            words.push_back(std::bit_cast<std::uint32_t>(-1.0f));
            words.push_back(std::bit_cast<std::uint32_t>(1.0f));
        } else {
            words.push_back(0);
            // The largest unsigned value, 255 for 8 bits. A 32-bit type must not get here, as the
            // shift would be undefined; the one in the table is a float.
            words.push_back((1u << bits) - 1);
        }
    }
    return words;
}

std::size_t levelAlignment(std::uint32_t texelSize) { return std::lcm<std::size_t>(texelSize, 4); }

}  // namespace IBLLib::ktx2::layout
