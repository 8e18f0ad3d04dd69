#pragma once

// Two device-independent Vulkan chores the renderer's graphics layer needs
// as well: choosing a memory type and checking a SPIR-V blob. Kept as free
// functions so the two layers can share one copy.

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace IBLLib {

/// The first memory type, in the device's order, that `typeBits` allows and
/// that has every property of `wanted`; none when no type qualifies.
std::optional<std::uint32_t> chooseMemoryType(const VkPhysicalDeviceMemoryProperties& memory, std::uint32_t typeBits,
                                              VkMemoryPropertyFlags wanted);

/// Whether `byteCount` bytes can hold a SPIR-V module: whole 32-bit words.
bool isSpirvBlobSize(std::size_t byteCount);

}  // namespace IBLLib
