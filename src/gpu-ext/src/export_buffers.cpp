/*
 * Creates one Vulkan buffer per request, gives it exportable memory, takes a file descriptor for
 * that memory and hands buffer and memory to the GPU layer. Until that hand-over a guard object
 * owns both, so an early return releases them; afterwards the results own everything. The steps
 * depend on each other: memory is chosen from the created buffer, bound to it, and only then
 * exported. The first failing request ends the loop and undoes the earlier ones.
 */
#include <gpu_ext/extension/errors.hpp>
#include <gpu_ext/extension/handle.hpp>
#include <gpu_ext/extension/plugin.hpp>
#include <gpu_ext/platform/platform_impl.hpp>

#include <render_platform/gpu/error.hpp>
#include <render_platform/gpu/vk_low_level.hpp>

#include <vorrik_log/log.hpp>

namespace gpu_ext::extension {
namespace gpu = render_platform::gpu;

namespace {

/// The Vulkan objects of one request until the GPU layer adopts them.
struct Pending {
    // Held by reference, so the function table must outlive this object.
    const vulkan_access::DeviceFunctions& device;
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;

    // Runs on each way out of the export. Handles that were never made, or were handed over, are
    // null and skipped, so a failed bind frees both while a failed allocation destroys just the
    // buffer.
    ~Pending() {
        if (memory != VK_NULL_HANDLE) device.free_memory(device.device, memory, nullptr);
        if (buffer != VK_NULL_HANDLE) device.destroy_buffer(device.device, buffer, nullptr);
    }
};

/// Exports one request into `out`; false after logging the failure.
bool export_one(gpu::GpuContext& context, const vulkan_access::RawVulkanAccess& raw, const ExportBufferDesc& request,
                ExportResources& out) {
    const vulkan_access::DeviceFunctions& device = raw.device;
    Pending pending{device};

    auto external = gpu::vk_struct<VkExternalMemoryBufferCreateInfo>(VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_BUFFER_CREATE_INFO);
    // Vulkan wants the buffer created for the same handle type its memory is later exported with,
    // so this must match the type used in the allocation and in the descriptor request.
    external.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
    auto create = gpu::vk_struct<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
    // The chained struct is read during the create call and has to stay alive until then.
    create.pNext = &external;
    create.size = request.size;
    create.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    create.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    const VkResult created = device.create_buffer(device.device, &create, nullptr, &pending.buffer);
    if (created != VK_SUCCESS) {
        // The output handle means nothing after a failed create; null keeps the destructor from
        // destroying it.
        pending.buffer = VK_NULL_HANDLE;
        vorrik_log::error("gpu_ext", "vulkan buffer creation failed : {}", AsHalError::vulkan_buffer_create(created).what());
        return false;
    }

    try {
        const std::optional<VkDeviceMemory> memory = handle::alloc_vk_device_memory(pending.buffer, raw.physical_device, raw.instance, device);
        // The reason is already logged by the allocation; the guard still destroys the buffer.
        if (!memory) return false;
        pending.memory = *memory;
    } catch (const VkExternalError& error) {
        vorrik_log::error("gpu_ext", "alloc_device_memory error : {}", error.what());
        return false;
    }

    // Offset 0, because the allocation was made for this buffer alone.
    const VkResult bound = device.bind_buffer_memory(device.device, pending.buffer, pending.memory, 0);
    if (bound != VK_SUCCESS) {
        vorrik_log::error("gpu_ext", "vulkan bind buffer memory failed : {}", gpu::result_name(bound));
        return false;
    }

    std::int32_t fd = -1;
    try {
        fd = platform::platform_impl::export_raw_handle(pending.memory, raw.instance, device);
    } catch (const VkExternalError& error) {
        vorrik_log::error("gpu_ext", "export_handle error : {}", error.what());
        return false;
    }
    // The descriptor is owned from here on, also if adoption throws.
    out.data.add_buffer(fd, request);

    gpu::BufferDesc desc;
    desc.label = "Raw Vulkan Buffer";
    // The requested size, not the possibly larger allocation, so it agrees with the size recorded
    // in the export data.
    desc.size = request.size;
    desc.usage = gpu::BufferUsage::copy_dst | gpu::BufferUsage::storage;
    desc.location = gpu::MemoryLocation::device;
    desc.exportable = true;
    out.gpu.buffers.push_back(context.adopt_buffer(pending.buffer, pending.memory, desc));
    // The adopted buffer owns both objects now. Without these resets the destructor would release
    // them a second time.
    pending.buffer = VK_NULL_HANDLE;
    pending.memory = VK_NULL_HANDLE;
    return true;
}

}  // namespace

std::optional<ExportResources> export_buffers(gpu::GpuContext& context, const vulkan_access::RawVulkanAccess& raw,
                                              std::span<const ExportBufferDesc> requests) {
    ExportResources out;
    out.gpu.raw = raw;
    for (const ExportBufferDesc& request : requests) {
        if (export_one(context, raw, request, out)) continue;
        vorrik_log::error("gpu_ext", "Error in [build_export_gpu_resources]: cannot export buffer.");
        // If the third of four requests fails, two buffers are dropped here. The next line drops
        // the sole references to their handles, which closes the two descriptors.
        out.gpu.clear();
        out.data.buffers.clear();
        return std::nullopt;
    }
    // An empty request list also ends here, with a result that holds no buffers.
    return out;
}

}  // namespace gpu_ext::extension
