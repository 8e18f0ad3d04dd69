/*
 * Places GPU resources in device memory, either in shared blocks divided by a FreeList or in an
 * allocation of their own. A request first picks a memory type, then tries the blocks of that type
 * and kind, and opens a new block when none has room. The returned Allocation records its block
 * index, or a negative one for its own memory, and release relies on that to undo the right path.
 * The mutex guards blocks and counters.
 */
#include "render_platform/gpu/memory.hpp"

#include "render_platform/gpu/vk_low_level.hpp"

#include <vorrik_utils/error.hpp>

#include <algorithm>

namespace render_platform::gpu {
namespace {

VkMemoryPropertyFlags wanted_flags(MemoryLocation location) {
    switch (location) {
        case MemoryLocation::device:
            return VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
        case MemoryLocation::upload:
            return VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        // Cached memory makes CPU reads much faster, and coherent memory spares explicit
        // invalidation.
        case MemoryLocation::readback:
            return VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT |
                   VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
    }
    return 0;
}

}  // namespace

MemoryAllocator::MemoryAllocator(VkDevice device, const VkPhysicalDeviceMemoryProperties& properties,
                                 CallGuard& guard)
    : device_(device), properties_(properties), guard_(guard) {}

// Freeing memory also unmaps it. Blocks are released here, but dedicated allocations are not
// listed anywhere and must have gone through release before.
MemoryAllocator::~MemoryAllocator() {
    for (Block& block : blocks_)
        if (block.memory != VK_NULL_HANDLE) vkFreeMemory(device_, block.memory, nullptr);
}

// Tries the preferred properties first and then weaker ones. Upload has the same flags in both
// attempts, so its second try cannot find more than the first.
std::uint32_t MemoryAllocator::memory_type_for(std::uint32_t type_bits, MemoryLocation location) const {
    if (const auto best = choose_memory_type(properties_, type_bits, wanted_flags(location))) return *best;
    // Host-visible memory that is not cached still serves read-back; any allowed type serves the device.
    const VkMemoryPropertyFlags fallback =
        location == MemoryLocation::device ? 0 : VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    if (const auto any = choose_memory_type(properties_, type_bits, fallback)) return *any;
    throw GpuError("no memory type fits the resource");
}

VkDeviceMemory MemoryAllocator::allocate_memory(VkDeviceSize size, std::uint32_t type,
                                                const AllocationRequest& request) {
    auto info = vk_struct<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
    info.allocationSize = size;
    info.memoryTypeIndex = type;
    auto export_info = vk_struct<VkExportMemoryAllocateInfo>(VK_STRUCTURE_TYPE_EXPORT_MEMORY_ALLOCATE_INFO);
    auto dedicated = vk_struct<VkMemoryDedicatedAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO);
    // tail points at the next free pNext slot, so the optional structs are chained in any
    // combination: export alone, dedicated alone, or export followed by dedicated.
    const void** tail = &info.pNext;
    if (request.exportable) {
        export_info.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
        *tail = &export_info;
        tail = const_cast<const void**>(&export_info.pNext);
    }
    if (request.dedicated_buffer != VK_NULL_HANDLE || request.dedicated_image != VK_NULL_HANDLE) {
        dedicated.buffer = request.dedicated_buffer;
        dedicated.image = request.dedicated_image;
        *tail = &dedicated;
    }
    VkDeviceMemory memory = VK_NULL_HANDLE;
    vk_call(guard_, "vkAllocateMemory", [&] { return vkAllocateMemory(device_, &info, nullptr, &memory); });
    return memory;
}

std::byte* MemoryAllocator::map_if_host_visible(VkDeviceMemory memory, std::uint32_t type) {
    if ((properties_.memoryTypes[type].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) == 0) return nullptr;
    void* mapped = nullptr;
    // On failure the memory is freed here, because the caller has not stored the handle anywhere
    // yet and it would leak.
    try {
        vk_call(guard_, "vkMapMemory", [&] { return vkMapMemory(device_, memory, 0, VK_WHOLE_SIZE, 0, &mapped); });
    } catch (...) {
        vkFreeMemory(device_, memory, nullptr);
        throw;
    }
    return static_cast<std::byte*>(mapped);
}

Allocation MemoryAllocator::allocate(const AllocationRequest& request) {
    const VkMemoryRequirements& req = request.requirements;
    const std::uint32_t type = memory_type_for(req.memoryTypeBits, request.location);
    const std::lock_guard lock(mutex_);
    // These requests get their own VkDeviceMemory. An exported descriptor refers to a whole memory
    // object, so sharing a block would expose its neighbours.
    if (request.dedicated || request.exportable || req.size >= dedicated_threshold) {
        Allocation allocation;
        allocation.memory = allocate_memory(req.size, type, request);
        allocation.mapped = request.exportable ? nullptr : map_if_host_visible(allocation.memory, type);
        allocation.size = req.size;
        allocation.memory_type = type;
        allocation.linear = request.linear;
        // Counters change after allocation and mapping have succeeded, so an exception leaves them
        // correct.
        dedicated_bytes_ += req.size;
        used_bytes_ += req.size;
        ++dedicated_count_;
        return allocation;
    }
    const auto fill = [&](std::int32_t index, VkDeviceSize offset) {
        const Block& block = blocks_[static_cast<std::size_t>(index)];
        used_bytes_ += req.size;
        // Blocks stay mapped for their whole life, so an allocation's CPU address is the block's
        // address plus the offset.
        return Allocation{block.memory, offset, req.size,
                          block.mapped ? block.mapped + offset : nullptr, type, index, request.linear};
    };
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        Block& block = blocks_[i];
        // Linear and non-linear resources live in separate blocks, which avoids the
        // bufferImageGranularity spacing Vulkan demands between them.
        if (block.memory == VK_NULL_HANDLE || block.memory_type != type || block.linear != request.linear) continue;
        if (const auto offset = block.free->allocate(req.size, req.alignment))
            return fill(static_cast<std::int32_t>(i), *offset);
    }
    Block block;
    block.memory = allocate_memory(block_size, type, AllocationRequest{});
    block.mapped = map_if_host_visible(block.memory, type);
    block.memory_type = type;
    block.linear = request.linear;
    block.free = std::make_unique<FreeList>(block_size);
    // The offset is used unchecked below. That holds as long as dedicated_threshold does not
    // exceed block_size, since an empty block then fits any request that gets here at offset 0.
    const auto offset = block.free->allocate(req.size, req.alignment);
    // Reuses the slot of a freed block before growing the vector. Slots are never erased, because
    // live allocations refer to their block by index.
    auto slot = std::find_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.memory == VK_NULL_HANDLE; });
    if (slot == blocks_.end()) slot = blocks_.insert(blocks_.end(), Block{});
    *slot = std::move(block);
    return fill(static_cast<std::int32_t>(slot - blocks_.begin()), *offset);
}

// An empty allocation is ignored. Any other must be released once, after the GPU has finished with
// it, since its memory may be freed or reused at once.
void MemoryAllocator::release(const Allocation& allocation) {
    if (allocation.memory == VK_NULL_HANDLE) return;
    const std::lock_guard lock(mutex_);
    used_bytes_ -= allocation.size;
    if (allocation.block < 0) {
        vkFreeMemory(device_, allocation.memory, nullptr);
        dedicated_bytes_ -= allocation.size;
        --dedicated_count_;
        return;
    }
    Block& block = blocks_[static_cast<std::size_t>(allocation.block)];
    block.free->release(allocation.offset, allocation.size);
    if (!block.free->unused()) return;
    // Keep one empty block per kind so a create/release loop does not churn driver memory.
    const bool another_empty = std::any_of(blocks_.begin(), blocks_.end(), [&](const Block& b) {
        return &b != &block && b.memory != VK_NULL_HANDLE && b.memory_type == block.memory_type &&
               b.linear == block.linear && b.free->unused();
    });
    // If this is the only empty block of its type and kind, it stays for the next allocation.
    if (!another_empty) return;
    vkFreeMemory(device_, block.memory, nullptr);
    // The slot is emptied but kept, so the indices in other allocations still point to their
    // blocks.
    block = Block{};
}

// device_bytes counts whole blocks plus dedicated memory, while used_bytes counts what resources
// occupy; the difference is memory held but free.
MemoryStats MemoryAllocator::stats() const {
    const std::lock_guard lock(mutex_);
    MemoryStats stats;
    stats.used_bytes = used_bytes_;
    stats.dedicated = dedicated_count_;
    stats.device_bytes = dedicated_bytes_;
    for (const Block& block : blocks_) {
        if (block.memory == VK_NULL_HANDLE) continue;
        ++stats.blocks;
        stats.device_bytes += block.free->capacity();
    }
    return stats;
}

}  // namespace render_platform::gpu
