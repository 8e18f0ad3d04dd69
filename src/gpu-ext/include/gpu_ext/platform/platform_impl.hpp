#pragma once

// The Linux form of handing exported memory out: opaque POSIX file
// descriptors, and their closing.

#include <gpu_ext/extension/vulkan_access.hpp>

#include <vulkan/vulkan.h>

#include <cstdint>

namespace gpu_ext::platform::platform_impl {

/// A new descriptor for `memory`; a `VkExternalError` (`GetFdHandleFailed`)
/// after logging the failed call.
std::int32_t export_raw_handle(VkDeviceMemory memory, const extension::vulkan_access::InstanceFunctions& instance,
                               const extension::vulkan_access::DeviceFunctions& device);

/// Closes a descriptor; a negative one is ignored, a failed close logged.
void close_handle(std::int64_t raw_handle) noexcept;

}  // namespace gpu_ext::platform::platform_impl
