#pragma once

#include <render_platform/gpu/vk_low_level.hpp>

#include <vulkan/vulkan.h>

namespace IBLLib {

/// A zero-filled Vulkan structure with its type tag set (the GPU layer's helper).
template <class T>
T vkStruct(VkStructureType type) {
    return render_platform::gpu::vk_struct<T>(type);
}

}  // namespace IBLLib
