#pragma once

// A Vulkan call of a run that fails ends the run with the step it served and
// its result code named, not only with the code's name.

#include "gltf_ibl_sampler_sys/result_code.hpp"

#include <vulkan/vulkan.h>

#include <string_view>

namespace IBLLib {

/// Throws `SampleFailure` with `code` and "{step} failed: {result}" (for
/// example "allocating the panorama image failed:
/// VK_ERROR_OUT_OF_DEVICE_MEMORY") unless `result` is VK_SUCCESS.
void checkStep(VkResult result, std::string_view step, ResultCode code = ResultCode::VulkanError);

}  // namespace IBLLib
