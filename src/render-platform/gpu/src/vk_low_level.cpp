/*
 * Stateless helpers that pick a memory type and check a SPIR-V byte count.
 */
#include "render_platform/gpu/vk_low_level.hpp"

namespace render_platform::gpu {

std::optional<std::uint32_t> choose_memory_type(const VkPhysicalDeviceMemoryProperties& memory,
                                                std::uint32_t type_bits, VkMemoryPropertyFlags wanted) {
    for (std::uint32_t i = 0; i < memory.memoryTypeCount && i < VK_MAX_MEMORY_TYPES; ++i) {
        const bool allowed = (type_bits & (1u << i)) != 0;
        // All wanted flags must be present, extra ones do no harm, and wanted 0 takes the lowest
        // allowed index.
        if (allowed && (memory.memoryTypes[i].propertyFlags & wanted) == wanted) return i;
    }
    return std::nullopt;
}

bool is_spirv_blob_size(std::size_t byte_count) { return byte_count % sizeof(std::uint32_t) == 0; }

}  // namespace render_platform::gpu
