#pragma once

// Two device-independent Vulkan chores, shared with the renderer's graphics
// layer: its low-level helpers are the one copy, named here as the sampler's
// code names them.

#include <render_platform/gpu/vk_low_level.hpp>

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace IBLLib {

/// The first memory type, in the device's order, that `typeBits` allows and
/// that has every property of `wanted`; none when no type qualifies.
inline std::optional<std::uint32_t> chooseMemoryType(const VkPhysicalDeviceMemoryProperties& memory,
                                                     std::uint32_t typeBits, VkMemoryPropertyFlags wanted) {
    return render_platform::gpu::choose_memory_type(memory, typeBits, wanted);
}

/// Whether `byteCount` bytes can hold a SPIR-V module: whole 32-bit words.
inline bool isSpirvBlobSize(std::size_t byteCount) { return render_platform::gpu::is_spirv_blob_size(byteCount); }

}  // namespace IBLLib
