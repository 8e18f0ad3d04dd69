/*
 * Picks a device-local memory type that the buffer accepts and allocates memory that can be
 * exported as an opaque file descriptor. Failure has two forms: no fitting type returns an empty
 * optional, while a refused allocation throws. A caller has to handle both, and owns the memory on
 * success.
 */
#include <gpu_ext/extension/errors.hpp>
#include <gpu_ext/extension/handle.hpp>

#include <render_platform/gpu/error.hpp>
#include <render_platform/gpu/vk_low_level.hpp>

#include <vorrik_log/log.hpp>

namespace gpu_ext::extension::handle {

std::optional<std::uint32_t> export_memory_type(const VkPhysicalDeviceMemoryProperties& memory, std::uint32_t type_bits) {
    // Bit i of the mask stands for memory type i. With types 1 and 2 device-local, mask 0b110
    // gives 1 and 0b100 gives 2.
    return render_platform::gpu::choose_memory_type(memory, type_bits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
}

std::optional<VkDeviceMemory> alloc_vk_device_memory(VkBuffer buffer, VkPhysicalDevice physical_device,
                                                     const vulkan_access::InstanceFunctions& instance,
                                                     const vulkan_access::DeviceFunctions& device) {
    VkMemoryRequirements requirements{};
    device.get_buffer_memory_requirements(device.device, buffer, &requirements);
    VkPhysicalDeviceMemoryProperties properties{};
    instance.get_physical_device_memory_properties(physical_device, &properties);
    const std::optional<std::uint32_t> type = export_memory_type(properties, requirements.memoryTypeBits);
    if (!type) {
        vorrik_log::error("gpu_ext", "No suitable memory type");
        return std::nullopt;
    }
    // Memory can be exported only if the handle type was named at allocation, so this struct is
    // chained in before the call.
    auto export_info = render_platform::gpu::vk_struct<VkExportMemoryAllocateInfo>(VK_STRUCTURE_TYPE_EXPORT_MEMORY_ALLOCATE_INFO);
    export_info.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
    auto info = render_platform::gpu::vk_struct<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
    info.pNext = &export_info;
    // The size the driver requires, which may exceed the size the buffer was created with; using
    // the requested size could make the later bind invalid.
    info.allocationSize = requirements.size;
    info.memoryTypeIndex = *type;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    const VkResult result = device.allocate_memory(device.device, &info, nullptr, &memory);
    if (result != VK_SUCCESS) {
        vorrik_log::error("gpu_ext",
                          "vulkan export memory creation failed : {}, with alloc info : VkMemoryAllocateInfo {{ allocation_size: {}, "
                          "memory_type_index: {}, export_handle_types: OPAQUE_FD }}",
                          render_platform::gpu::result_name(result), info.allocationSize, info.memoryTypeIndex);
        // Nothing was allocated, so there is nothing to free before throwing.
        throw VkExternalError(VkExternalError::Kind::ExportMemCreationFailed);
    }
    return memory;
}

}  // namespace gpu_ext::extension::handle
