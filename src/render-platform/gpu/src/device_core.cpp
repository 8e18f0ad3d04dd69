/*
 * Holds Vulkan objects back until the GPU has passed the point at which they were retired, then
 * frees them. retire stamps an object with the current retire_after value and queues it, and
 * collect later destroys the entries whose stamp the completed value has reached. The destructor
 * empties the queue before tearing down the device and instance.
 */
#include "render_platform/gpu/device_core.hpp"

#include <algorithm>

namespace render_platform::gpu::detail {

std::mutex& device_list_mutex() {
    static std::mutex mutex;
    return mutex;
}

void DeviceCore::retire(Retired retired) {
    // Once orphaned is set, nothing is queued: the object is destroyed on the calling thread.
    if (orphaned.load(std::memory_order_acquire)) {
        destroy(retired);
        return;
    }
    retired.after = retire_after.load(std::memory_order_acquire);
    const std::lock_guard lock(mutex_);
    retired_.push_back(retired);
}

void DeviceCore::collect(std::uint64_t completed) {
    {
        const std::lock_guard lock(mutex_);
        // Entries still in use move to the front in their old order. With completed at 7, a stamp
        // of 7 is destroyed now and 8 stays queued.
        const auto done = std::stable_partition(retired_.begin(), retired_.end(),
                                                [&](const Retired& r) { return r.after > completed; });
        ready_.assign(done, retired_.end());
        retired_.erase(done, retired_.end());
    }
    // Runs after the lock is released, so slow driver calls do not hold up retire.
    for (const Retired& r : ready_) destroy(r);
    ready_.clear();
}

void DeviceCore::destroy(const Retired& r) {
    // A set is freed back into its pool, which stays alive; the pool itself is destroyed only when
    // the entry carries no set.
    if (r.descriptor_set != VK_NULL_HANDLE) vkFreeDescriptorSets(device, r.descriptor_pool, 1, &r.descriptor_set);
    else if (r.descriptor_pool != VK_NULL_HANDLE) vkDestroyDescriptorPool(device, r.descriptor_pool, nullptr);
    if (r.pipeline != VK_NULL_HANDLE) vkDestroyPipeline(device, r.pipeline, nullptr);
    if (r.pipeline_layout != VK_NULL_HANDLE) vkDestroyPipelineLayout(device, r.pipeline_layout, nullptr);
    if (r.set_layout != VK_NULL_HANDLE) vkDestroyDescriptorSetLayout(device, r.set_layout, nullptr);
    if (r.sampler != VK_NULL_HANDLE) vkDestroySampler(device, r.sampler, nullptr);
    // The view goes before its image, and the memory after the objects bound to it.
    if (r.view != VK_NULL_HANDLE) vkDestroyImageView(device, r.view, nullptr);
    if (r.image != VK_NULL_HANDLE) vkDestroyImage(device, r.image, nullptr);
    if (r.buffer != VK_NULL_HANDLE) vkDestroyBuffer(device, r.buffer, nullptr);
    if (r.memory != VK_NULL_HANDLE) vkFreeMemory(device, r.memory, nullptr);
    if (allocator) allocator->release(r.allocation);
}

DeviceCore::~DeviceCore() {
    for (const Retired& r : retired_) destroy(r);
    retired_.clear();
    // Must come after the queue is drained, since destroy releases allocations through it, and
    // before the device goes.
    allocator.reset();
    if (device != VK_NULL_HANDLE) {
        const std::lock_guard lock(device_list_mutex());
        vkDestroyDevice(device, nullptr);
    }
    if (messenger != VK_NULL_HANDLE) {
        const auto destroy_messenger = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
        if (destroy_messenger != nullptr) destroy_messenger(instance, messenger, nullptr);
    }
    if (instance != VK_NULL_HANDLE) vkDestroyInstance(instance, nullptr);
}

}  // namespace render_platform::gpu::detail
