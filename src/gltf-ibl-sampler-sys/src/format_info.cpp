#include "gltf_ibl_sampler_sys/format_info.hpp"

#include <algorithm>
#include <array>

namespace IBLLib {
namespace {

struct FormatRange {
    std::uint32_t first;
    std::uint32_t last;
    std::uint32_t bytes;
    std::uint32_t channels;
};

// Consecutive VkFormat values sharing a texel size and channel count.
constexpr std::array<FormatRange, 36> formatRanges{{
    {1, 1, 1, 2},                    // R4G4_UNORM_PACK8
    {2, 3, 2, 4},                    // R4G4B4A4, B4G4R4A4
    {4, 5, 2, 3},                    // R5G6B5, B5G6R5
    {6, 8, 2, 4},                    // R5G5B5A1, B5G5R5A1, A1R5G5B5
    {9, 15, 1, 1},                   // R8
    {16, 22, 2, 2},                  // R8G8
    {23, 36, 3, 3},                  // R8G8B8, B8G8R8
    {37, 50, 4, 4},                  // R8G8B8A8, B8G8R8A8
    {58, 69, 4, 4},                  // A2R10G10B10, A2B10G10R10
    {70, 76, 2, 1},                  // R16
    {77, 83, 4, 2},                  // R16G16
    {84, 90, 6, 3},                  // R16G16B16
    {91, 97, 8, 4},                  // R16G16B16A16
    {98, 100, 4, 1},                 // R32
    {101, 103, 8, 2},                // R32G32
    {104, 106, 12, 3},               // R32G32B32
    {107, 109, 16, 4},               // R32G32B32A32
    {110, 112, 8, 1},                // R64
    {113, 115, 16, 2},               // R64G64
    {116, 118, 24, 3},               // R64G64B64
    {119, 121, 32, 4},               // R64G64B64A64
    {122, 122, 4, 3},                // B10G11R11_UFLOAT_PACK32
    {131, 132, 8, 3},                // BC1 RGB
    {133, 134, 8, 4},                // BC1 RGBA
    {135, 138, 16, 4},               // BC2, BC3
    {139, 140, 8, 1},                // BC4
    {141, 142, 16, 2},               // BC5
    {143, 144, 16, 3},               // BC6H
    {145, 146, 16, 4},               // BC7
    {147, 148, 8, 3},                // ETC2 R8G8B8
    {149, 150, 8, 4},                // ETC2 R8G8B8A1
    {151, 152, 16, 4},               // ETC2 R8G8B8A8
    {153, 154, 8, 1},                // EAC R11
    {155, 156, 16, 2},               // EAC R11G11
    {157, 158, 16, 4},               // ASTC 4x4
    {1000054000, 1000054007, 8, 4},  // PVRTC
}};

// The USCALED and SSCALED variants inside the ranges above.
constexpr std::array<std::uint32_t, 24> scaledFormats{11, 12, 18, 19, 25, 26, 32, 33, 39, 40, 46, 47,
                                                      60, 61, 66, 67, 72, 73, 79, 80, 86, 87, 93, 94};

const FormatRange* findRange(std::uint32_t format) {
    if (std::find(scaledFormats.begin(), scaledFormats.end(), format) != scaledFormats.end()) return nullptr;
    for (const FormatRange& range : formatRanges) {
        if (format >= range.first && format <= range.last) return &range;
    }
    return nullptr;
}

}  // namespace

std::uint32_t getFormatSize(std::uint32_t format) {
    const FormatRange* range = findRange(format);
    return range ? range->bytes : 0;
}

std::uint32_t getChannelCount(std::uint32_t format) {
    const FormatRange* range = findRange(format);
    return range ? range->channels : 0;
}

}  // namespace IBLLib
