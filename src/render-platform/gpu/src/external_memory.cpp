/*
 * Exports the memory behind a buffer as a POSIX file descriptor and manages that descriptor's
 * lifetime. Failures come back as a GpuError inside the Outcome.
 */
#include "render_platform/gpu/external_memory.hpp"

#include "render_platform/gpu/vk_call.hpp"
#include "render_platform/gpu/vk_low_level.hpp"

#include <fmt/format.h>

#include <unistd.h>

namespace render_platform::gpu {

void close_fd(int fd) noexcept {
    if (fd >= 0) ::close(fd);
}

// Once ownership has been transferred the descriptor belongs to its receiver; closing it here too
// could hit an unrelated file that reused the number.
FdHandle::~FdHandle() {
    if (!ownership_transferred()) close_fd(fd_);
}

Outcome<std::shared_ptr<FdHandle>> export_memory_fd(GpuContext& context, const Buffer& buffer) {
    if (!buffer.desc().exportable)
        return GpuError(fmt::format("buffer \"{}\" was not made exportable", buffer.desc().label));
    // This is an extension entry point, so it is looked up on the device and is null when the
    // extension is not enabled.
    const auto get_fd = reinterpret_cast<PFN_vkGetMemoryFdKHR>(vkGetDeviceProcAddr(context.device(), "vkGetMemoryFdKHR"));
    if (get_fd == nullptr) return GpuError("vkGetMemoryFdKHR is not available: VK_KHR_external_memory_fd is missing");
    auto info = vk_struct<VkMemoryGetFdInfoKHR>(VK_STRUCTURE_TYPE_MEMORY_GET_FD_INFO_KHR);
    info.memory = buffer.memory();
    info.handleType = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
    int fd = -1;
    try {
        vk_call(context.calls(), "vkGetMemoryFdKHR", [&] { return get_fd(context.device(), &info, &fd); });
    } catch (const GpuError& error) {
        return GpuError(error.what());
    }
    return std::make_shared<FdHandle>(fd);
}

}  // namespace render_platform::gpu
