/*
 * Picks a Vulkan memory type by index and tests whether a byte count divides evenly into 32-bit
 * words.
 */
#include "gltf_ibl_sampler_sys/vk_low_level.hpp"

namespace IBLLib {

std::optional<std::uint32_t> chooseMemoryType(const VkPhysicalDeviceMemoryProperties& memory, std::uint32_t typeBits,
                                              VkMemoryPropertyFlags wanted) {
    for (std::uint32_t i = 0; i < memory.memoryTypeCount && i < VK_MAX_MEMORY_TYPES; ++i) {
        const bool allowed = (typeBits & (1u << i)) != 0;
        // With typeBits 0b110 and the wanted flags on types 0 and 2, type 0 is masked out and 2 is
        // returned; extra flags do no harm.
        if (allowed && (memory.memoryTypes[i].propertyFlags & wanted) == wanted) return i;
    }
    return std::nullopt;
}

bool isSpirvBlobSize(std::size_t byteCount) { return byteCount % sizeof(std::uint32_t) == 0; }

}  // namespace IBLLib
