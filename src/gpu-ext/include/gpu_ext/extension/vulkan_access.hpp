#pragma once

// The Vulkan objects under the GPU layer and the function tables the export
// calls them through (tests replace entries to make one call fail).

#include <render_platform/gpu/context.hpp>

#include <vulkan/vulkan.h>

namespace gpu_ext::extension::vulkan_access {

struct InstanceFunctions {
    PFN_vkGetPhysicalDeviceMemoryProperties get_physical_device_memory_properties = nullptr;
};

struct DeviceFunctions {
    VkDevice device = VK_NULL_HANDLE;
    PFN_vkCreateBuffer create_buffer = nullptr;
    PFN_vkDestroyBuffer destroy_buffer = nullptr;
    PFN_vkGetBufferMemoryRequirements get_buffer_memory_requirements = nullptr;
    PFN_vkAllocateMemory allocate_memory = nullptr;
    PFN_vkFreeMemory free_memory = nullptr;
    PFN_vkBindBufferMemory bind_buffer_memory = nullptr;
    /// VK_KHR_external_memory_fd; null when the device lacks it.
    PFN_vkGetMemoryFdKHR get_memory_fd = nullptr;
};

struct RawVulkanAccess {
    DeviceFunctions device;
    InstanceFunctions instance;
    VkPhysicalDevice physical_device = VK_NULL_HANDLE;
};

/// The instance, device and physical device behind `context`, looked up in
/// that order; the first missing one is an `AsHalError`.
RawVulkanAccess get_raw(const render_platform::gpu::GpuContext& context);

}  // namespace gpu_ext::extension::vulkan_access
