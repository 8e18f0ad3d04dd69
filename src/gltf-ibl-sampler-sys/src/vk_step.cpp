/*
 * Turns a Vulkan result other than VK_SUCCESS, positive statuses included, into a SampleFailure
 * with the caller's code and step name.
 */
#include "gltf_ibl_sampler_sys/vk_step.hpp"

#include <render_platform/gpu/error.hpp>

#include <fmt/format.h>

namespace IBLLib {

void checkStep(VkResult result, std::string_view step, ResultCode code) {
    if (result == VK_SUCCESS) return;
    throw SampleFailure(code, fmt::format("{} failed: {}", step, render_platform::gpu::result_name(result)));
}

}  // namespace IBLLib
