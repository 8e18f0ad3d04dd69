#pragma once

// Device-independent Vulkan chores shared with the IBL sampler's private
// Vulkan helper: one copy serves both.

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace render_platform::gpu {

/// The first memory type, in the device's order, that `type_bits` allows and
/// that has every property of `wanted`; none when no type qualifies.
std::optional<std::uint32_t> choose_memory_type(const VkPhysicalDeviceMemoryProperties& memory,
                                                std::uint32_t type_bits, VkMemoryPropertyFlags wanted);

/// Whether `byte_count` bytes can hold a SPIR-V module: whole 32-bit words.
bool is_spirv_blob_size(std::size_t byte_count);

/// A zero-filled Vulkan structure with its type tag set.
template <class T>
T vk_struct(VkStructureType type) {
    T value{};
    value.sType = type;
    return value;
}

/// `value` rounded up to a multiple of `alignment` (a power of two).
constexpr std::uint64_t align_up(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}

}  // namespace render_platform::gpu
