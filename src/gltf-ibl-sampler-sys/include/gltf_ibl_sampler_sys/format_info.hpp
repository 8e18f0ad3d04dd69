#pragma once

#include <cstdint>

namespace IBLLib {

/// Bytes of one texel (of one block for block-compressed formats) of a
/// VkFormat value; 0 for formats outside the table (scaled integers, the
/// packed A8B8G8R8 formats and everything after Vulkan 1.0 but PVRTC).
std::uint32_t getFormatSize(std::uint32_t format);

/// Channels of a VkFormat value; 0 outside the same table.
std::uint32_t getChannelCount(std::uint32_t format);

}  // namespace IBLLib
