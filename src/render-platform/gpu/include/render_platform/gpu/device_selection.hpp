#pragma once

// Which physical device a context opens: the first real GPU (discrete, then
// integrated, then virtual) that has what the layer needs, else a CPU device.

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace render_platform::gpu {

struct DeviceCandidate {
    std::string name;
    VkPhysicalDeviceType type = VK_PHYSICAL_DEVICE_TYPE_OTHER;
    std::uint32_t api_version = 0;
    bool graphics_compute_queue = false;
    bool dynamic_rendering = false;
    bool timeline_semaphore = false;
    bool synchronization2 = false;
    bool shader_clip_distance = false;
};

struct DeviceChoice {
    std::optional<std::size_t> index;
    std::string reason;  // why none qualified
};

DeviceChoice choose_device(std::span<const DeviceCandidate> candidates);

}  // namespace render_platform::gpu
