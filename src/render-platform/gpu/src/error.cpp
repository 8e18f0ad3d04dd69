/*
 * Turns Vulkan result codes into readable text and wraps them in exception types. VulkanError
 * builds its message from the call's name and the text that result_name gives, and keeps both
 * inputs for handlers. NoUsableDevice has no result code and carries just a reason.
 */
#include "render_platform/gpu/error.hpp"

#include <fmt/format.h>

namespace render_platform::gpu {

std::string result_name(VkResult result) {
    switch (result) {
// The case label and the returned text come from the same token, so they cannot drift apart.
#define RP_GPU_RESULT(name) \
    case name:              \
        return #name;
        RP_GPU_RESULT(VK_SUCCESS)
        RP_GPU_RESULT(VK_NOT_READY)
        RP_GPU_RESULT(VK_TIMEOUT)
        RP_GPU_RESULT(VK_EVENT_SET)
        RP_GPU_RESULT(VK_EVENT_RESET)
        RP_GPU_RESULT(VK_INCOMPLETE)
        RP_GPU_RESULT(VK_ERROR_OUT_OF_HOST_MEMORY)
        RP_GPU_RESULT(VK_ERROR_OUT_OF_DEVICE_MEMORY)
        RP_GPU_RESULT(VK_ERROR_INITIALIZATION_FAILED)
        RP_GPU_RESULT(VK_ERROR_DEVICE_LOST)
        RP_GPU_RESULT(VK_ERROR_MEMORY_MAP_FAILED)
        RP_GPU_RESULT(VK_ERROR_LAYER_NOT_PRESENT)
        RP_GPU_RESULT(VK_ERROR_EXTENSION_NOT_PRESENT)
        RP_GPU_RESULT(VK_ERROR_FEATURE_NOT_PRESENT)
        RP_GPU_RESULT(VK_ERROR_INCOMPATIBLE_DRIVER)
        RP_GPU_RESULT(VK_ERROR_TOO_MANY_OBJECTS)
        RP_GPU_RESULT(VK_ERROR_FORMAT_NOT_SUPPORTED)
        RP_GPU_RESULT(VK_ERROR_FRAGMENTED_POOL)
        RP_GPU_RESULT(VK_ERROR_UNKNOWN)
        RP_GPU_RESULT(VK_ERROR_OUT_OF_POOL_MEMORY)
        RP_GPU_RESULT(VK_ERROR_INVALID_EXTERNAL_HANDLE)
        RP_GPU_RESULT(VK_ERROR_FRAGMENTATION)
        RP_GPU_RESULT(VK_ERROR_INVALID_OPAQUE_CAPTURE_ADDRESS)
        RP_GPU_RESULT(VK_PIPELINE_COMPILE_REQUIRED)
        RP_GPU_RESULT(VK_ERROR_INVALID_SHADER_NV)
#undef RP_GPU_RESULT
        default:
            // Codes without a case still give distinct text: a value of -12345 becomes
            // "VkResult(-12345)".
            return fmt::format("VkResult({})", static_cast<int>(result));
    }
}

// The base is initialised before the members, so the message is formatted while call still holds
// its text; the move into call_ comes afterwards.
VulkanError::VulkanError(std::string call, VkResult result)
    : GpuError(fmt::format("{} failed: {}", call, result_name(result))), call_(std::move(call)), result_(result) {}

NoUsableDevice::NoUsableDevice(std::string_view reason) : GpuError(fmt::format("no usable Vulkan device: {}", reason)) {}

}  // namespace render_platform::gpu
