/*
 * Reads the raw Vulkan handles of the GPU context, checks them and fills the function tables that
 * the export calls through. Going through tables instead of direct calls lets a caller swap single
 * entries in its own copy.
 */
#include <gpu_ext/extension/errors.hpp>
#include <gpu_ext/extension/vulkan_access.hpp>

namespace gpu_ext::extension::vulkan_access {
namespace {

template <class F>
F device_function(VkDevice device, const char* name) {
    // Vulkan returns an untyped function pointer, so the type argument must be the one that
    // belongs to the name; the compiler cannot check the pair.
    return reinterpret_cast<F>(vkGetDeviceProcAddr(device, name));
}

}  // namespace

RawVulkanAccess get_raw(const render_platform::gpu::GpuContext& context) {
    const render_platform::gpu::RawVulkan raw = context.raw();
    if (raw.instance == VK_NULL_HANDLE) throw AsHalError(AsHalError::Kind::InstanceAsHalVulkan);
    if (raw.device == VK_NULL_HANDLE) throw AsHalError(AsHalError::Kind::DeviceAsHalVulkan);
    if (raw.physical_device == VK_NULL_HANDLE) throw AsHalError(AsHalError::Kind::AdapterAsHalVulkan);

    RawVulkanAccess access;
    // Commands on a physical device are looked up through the instance, since the device lookup
    // serves only device-level commands.
    access.instance.get_physical_device_memory_properties = reinterpret_cast<PFN_vkGetPhysicalDeviceMemoryProperties>(
        vkGetInstanceProcAddr(raw.instance, "vkGetPhysicalDeviceMemoryProperties"));
    DeviceFunctions& d = access.device;
    d.device = raw.device;
    d.create_buffer = device_function<PFN_vkCreateBuffer>(raw.device, "vkCreateBuffer");
    d.destroy_buffer = device_function<PFN_vkDestroyBuffer>(raw.device, "vkDestroyBuffer");
    d.get_buffer_memory_requirements = device_function<PFN_vkGetBufferMemoryRequirements>(raw.device, "vkGetBufferMemoryRequirements");
    d.allocate_memory = device_function<PFN_vkAllocateMemory>(raw.device, "vkAllocateMemory");
    d.free_memory = device_function<PFN_vkFreeMemory>(raw.device, "vkFreeMemory");
    d.bind_buffer_memory = device_function<PFN_vkBindBufferMemory>(raw.device, "vkBindBufferMemory");
    // Left null without the feature. The export then fails at its descriptor step with
    // VK_ERROR_EXTENSION_NOT_PRESENT instead of calling through null.
    if (context.features().external_memory_fd) d.get_memory_fd = device_function<PFN_vkGetMemoryFdKHR>(raw.device, "vkGetMemoryFdKHR");
    access.physical_device = raw.physical_device;
    return access;
}

}  // namespace gpu_ext::extension::vulkan_access
