/*
 * Obtains an opaque file descriptor for device memory and closes such descriptors again. Failure
 * to obtain one throws; failure to close is only logged, since closing is called from a destructor
 * and may not throw.
 */
#include <gpu_ext/extension/errors.hpp>
#include <gpu_ext/platform/platform_impl.hpp>

#include <render_platform/gpu/error.hpp>
#include <render_platform/gpu/vk_low_level.hpp>

#include <vorrik_log/log.hpp>

#include <unistd.h>

namespace gpu_ext::platform::platform_impl {

std::int32_t export_raw_handle(VkDeviceMemory memory, const extension::vulkan_access::InstanceFunctions&,
                               const extension::vulkan_access::DeviceFunctions& device) {
    auto info = render_platform::gpu::vk_struct<VkMemoryGetFdInfoKHR>(VK_STRUCTURE_TYPE_MEMORY_GET_FD_INFO_KHR);
    info.memory = memory;
    info.handleType = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
    int fd = -1;
    // A null entry means the device lacks the extension. It is turned into a Vulkan result so that
    // it takes the same log-and-throw path as a failed call.
    const VkResult result =
        device.get_memory_fd != nullptr ? device.get_memory_fd(device.device, &info, &fd) : VK_ERROR_EXTENSION_NOT_PRESENT;
    if (result != VK_SUCCESS) {
        vorrik_log::error("gpu_ext", "vulkan get_memory_fd failed : {}, with handle_info : VkMemoryGetFdInfoKHR {{ memory: {}, handle_type: OPAQUE_FD }}",
                          render_platform::gpu::result_name(result), static_cast<const void*>(memory));
        throw extension::VkExternalError(extension::VkExternalError::Kind::GetFdHandleFailed);
    }
    // Vulkan creates a new descriptor on each successful call, and the caller must see to its
    // closing.
    return fd;
}

void close_handle(std::int64_t raw_handle) noexcept {
    if (raw_handle < 0) return;
    const int closed = ::close(static_cast<int>(raw_handle));
    if (closed != 0) vorrik_log::error("gpu_ext", "close failed on linux: {}", closed);
}

}  // namespace gpu_ext::platform::platform_impl
