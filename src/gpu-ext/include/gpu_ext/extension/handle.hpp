#pragma once

// Exportable device memory for a buffer.

#include <gpu_ext/extension/vulkan_access.hpp>

#include <vulkan/vulkan.h>

#include <cstdint>
#include <optional>

namespace gpu_ext::extension::handle {

/// The lowest device-local memory type that `type_bits` allows; host
/// visibility is not asked for. None when no type qualifies.
std::optional<std::uint32_t> export_memory_type(const VkPhysicalDeviceMemoryProperties& memory, std::uint32_t type_bits);

/// Memory for `buffer`, exportable as an opaque file descriptor. None after
/// logging "No suitable memory type"; a `VkExternalError`
/// (`ExportMemCreationFailed`) after logging a refused allocation.
std::optional<VkDeviceMemory> alloc_vk_device_memory(VkBuffer buffer, VkPhysicalDevice physical_device,
                                                     const vulkan_access::InstanceFunctions& instance,
                                                     const vulkan_access::DeviceFunctions& device);

}  // namespace gpu_ext::extension::handle
