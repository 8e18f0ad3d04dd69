#pragma once

// Device memory: 64 MiB blocks per memory type, cut up through free lists;
// large and exportable resources get dedicated allocations. Host-visible
// blocks stay mapped for their lifetime.

#include "render_platform/gpu/free_list.hpp"
#include "render_platform/gpu/vk_call.hpp"

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace render_platform::gpu {

/// Where a resource lives: device memory, or host-visible memory the CPU writes or reads.
enum class MemoryLocation : std::uint8_t { device, upload, readback };

struct Allocation {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    VkDeviceSize size = 0;
    std::byte* mapped = nullptr;  // null unless host visible
    std::uint32_t memory_type = 0;
    std::int32_t block = -1;  // -1: dedicated
    bool linear = true;
};

struct MemoryStats {
    VkDeviceSize device_bytes = 0;  // held from the driver
    VkDeviceSize used_bytes = 0;    // handed out to resources
    std::size_t blocks = 0;
    std::size_t dedicated = 0;
};

struct AllocationRequest {
    VkMemoryRequirements requirements{};
    MemoryLocation location = MemoryLocation::device;
    bool linear = true;      // buffers and linear images; optimal images use blocks of their own
    bool dedicated = false;  // forced dedicated allocation
    bool exportable = false; // opaque fd export; always dedicated
    VkBuffer dedicated_buffer = VK_NULL_HANDLE;
    VkImage dedicated_image = VK_NULL_HANDLE;
};

class MemoryAllocator {
public:
    static constexpr VkDeviceSize block_size = VkDeviceSize{64} << 20;
    /// Resources at least this large get memory of their own.
    static constexpr VkDeviceSize dedicated_threshold = block_size / 4;

    MemoryAllocator(VkDevice device, const VkPhysicalDeviceMemoryProperties& properties, CallGuard& guard);
    ~MemoryAllocator();
    MemoryAllocator(const MemoryAllocator&) = delete;
    MemoryAllocator& operator=(const MemoryAllocator&) = delete;

    Allocation allocate(const AllocationRequest& request);
    void release(const Allocation& allocation);
    MemoryStats stats() const;

    std::uint32_t memory_type_for(std::uint32_t type_bits, MemoryLocation location) const;

private:
    struct Block {
        VkDeviceMemory memory = VK_NULL_HANDLE;
        std::byte* mapped = nullptr;
        std::uint32_t memory_type = 0;
        bool linear = true;
        std::unique_ptr<FreeList> free;
    };

    VkDeviceMemory allocate_memory(VkDeviceSize size, std::uint32_t type, const AllocationRequest& request);
    std::byte* map_if_host_visible(VkDeviceMemory memory, std::uint32_t type);

    VkDevice device_;
    VkPhysicalDeviceMemoryProperties properties_;
    CallGuard& guard_;
    mutable std::mutex mutex_;
    std::vector<Block> blocks_;  // a freed block keeps its slot, with null memory
    VkDeviceSize dedicated_bytes_ = 0;
    VkDeviceSize used_bytes_ = 0;
    std::size_t dedicated_count_ = 0;
};

}  // namespace render_platform::gpu
