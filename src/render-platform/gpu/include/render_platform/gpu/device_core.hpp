#pragma once

// What the resources of a context share with it: the Vulkan instance and
// device, the memory allocator and the queue of released objects waiting for
// the frame that may still use them. Resources hold it, so a resource that
// outlives its context still finds its device; after the context is gone
// (its queue idle) a released resource is destroyed at once.

#include "render_platform/gpu/memory.hpp"
#include "render_platform/gpu/vk_call.hpp"

#include <vulkan/vulkan.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace render_platform::gpu::detail {

/// Vulkan objects waiting for the submission that last may use them.
struct Retired {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkPipelineLayout pipeline_layout = VK_NULL_HANDLE;
    VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
    VkDescriptorPool descriptor_pool = VK_NULL_HANDLE;
    VkDescriptorSet descriptor_set = VK_NULL_HANDLE;  // freed into `descriptor_pool`; the pool stays
    VkDeviceMemory memory = VK_NULL_HANDLE;           // memory of its own (adopted buffers)
    Allocation allocation;
    std::uint64_t after = 0;
};

/// Naming an object makes the Vulkan loader look its device up among every
/// instance's devices, while creating or destroying a device changes those
/// lists under another of its locks: the three take this one too, so one
/// context naming its objects never walks the device another thread is
/// destroying.
std::mutex& device_list_mutex();

struct DeviceCore {
    CallGuard calls;
    VkInstance instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    std::unique_ptr<MemoryAllocator> allocator;

    /// Released objects wait for this timeline value; the context moves it as it records and submits.
    std::atomic<std::uint64_t> retire_after{0};
    std::atomic<bool> orphaned{false};

    std::mutex validation_mutex;
    std::vector<std::string> validation_messages;

    DeviceCore() = default;
    DeviceCore(const DeviceCore&) = delete;
    DeviceCore& operator=(const DeviceCore&) = delete;
    ~DeviceCore();

    void retire(Retired retired);
    /// Destroys what waited for a value at or below `completed`.
    void collect(std::uint64_t completed);
    std::uint64_t next_id() noexcept { return ids_.fetch_add(1, std::memory_order_relaxed) + 1; }

private:
    void destroy(const Retired& retired);
    std::mutex mutex_;
    std::vector<Retired> retired_;
    std::vector<Retired> ready_;
    inline static std::atomic<std::uint64_t> ids_{0};
};

}  // namespace render_platform::gpu::detail
