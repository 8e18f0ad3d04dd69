#pragma once

#include "gltf_ibl_sampler_sys/result_code.hpp"

#include <vulkan/vulkan.h>

namespace IBLLib {

class vkHelper;

// A failing Vulkan call of either throws `SampleFailure` naming its step.

/// Reads every level and face of a cube image back and saves it as KTX2.
ResultCode downloadCubemap(vkHelper& vulkan, VkImage image, const char* outputPath, VkImageLayout currentLayout);

/// Reads level 0 of a square 8-bit image back and saves its first three
/// channels as an RGB PNG.
ResultCode download2DImage(vkHelper& vulkan, VkImage image, const char* outputPath, VkImageLayout currentLayout);

}  // namespace IBLLib
