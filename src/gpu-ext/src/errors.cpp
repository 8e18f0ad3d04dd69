/*
 * Turns each failure kind of the export into the text its exception carries. Every constructor
 * runs a text function to fill the vorrik_utils::Error base, then keeps the kind, so a handler can
 * branch on it without parsing the message. Most texts are the bare name of the kind; an invalid
 * index and a failed buffer creation also carry their detail in parentheses.
 */
#include <gpu_ext/extension/errors.hpp>

#include <render_platform/gpu/error.hpp>

#include <fmt/format.h>

#include <string>

namespace gpu_ext::extension {
namespace {

std::string export_text(ExportError::Kind kind, std::size_t index) {
    switch (kind) {
        case ExportError::Kind::InvalidIndex: return fmt::format("InvalidIndex({})", index);
        case ExportError::Kind::UnsupportedSystemPlatform: return "UnsupportedSystemPlatform";
        case ExportError::Kind::Empty: return "Empty";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new kind lacks its case.
    return "Empty";
}

const char* external_text(VkExternalError::Kind kind) {
    switch (kind) {
        case VkExternalError::Kind::ExportMemCreationFailed: return "ExportMemCreationFailed";
        case VkExternalError::Kind::GetWind32HandleFailed: return "GetWind32HandleFailed";
        case VkExternalError::Kind::GetFdHandleFailed: return "GetFdHandleFailed";
        case VkExternalError::Kind::UnsupportedsSystemPlatform: return "UnsupportedsSystemPlatform";
    }
    return "ExportMemCreationFailed";
}

std::string hal_text(AsHalError::Kind kind, VkResult result) {
    switch (kind) {
        case AsHalError::Kind::InstanceAsHalVulkan: return "InstanceAsHalVulkan";
        case AsHalError::Kind::DeviceAsHalVulkan: return "DeviceAsHalVulkan";
        case AsHalError::Kind::AdapterAsHalVulkan: return "AdapterAsHalVulkan";
        case AsHalError::Kind::VulkanBufferCreate:
            // For example, VK_ERROR_OUT_OF_DEVICE_MEMORY gives
            // "VulkanBufferCreate(VK_ERROR_OUT_OF_DEVICE_MEMORY)".
            return fmt::format("VulkanBufferCreate({})", render_platform::gpu::result_name(result));
    }
    return "InstanceAsHalVulkan";
}

}  // namespace

ExportError::ExportError(Kind kind, std::size_t index) : vorrik_utils::Error(export_text(kind, index)), kind_(kind), index_(index) {}
ExportError ExportError::invalid_index(std::size_t index) { return ExportError(Kind::InvalidIndex, index); }
// The 0 is only a filler: the text of this kind leaves the index out.
ExportError ExportError::unsupported_system_platform() { return ExportError(Kind::UnsupportedSystemPlatform, 0); }
ExportError ExportError::empty() { return ExportError(Kind::Empty, 0); }

VkExternalError::VkExternalError(Kind kind) : vorrik_utils::Error(external_text(kind)), kind_(kind) {}

AsHalError::AsHalError(Kind kind, VkResult result) : vorrik_utils::Error(hal_text(kind, result)), kind_(kind), result_(result) {}
// For kinds without a Vulkan result; VK_SUCCESS fills the field and never reaches the text.
AsHalError::AsHalError(Kind kind) : AsHalError(kind, VK_SUCCESS) {}
AsHalError AsHalError::vulkan_buffer_create(VkResult result) { return AsHalError(Kind::VulkanBufferCreate, result); }

}  // namespace gpu_ext::extension
