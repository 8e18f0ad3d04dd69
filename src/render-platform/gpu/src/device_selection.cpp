/*
 * Picks the Vulkan device to run on, or explains why none will do. Each candidate is first checked
 * for required features, and those that pass compete on device type alone. The result carries
 * either an index into the caller's span or a reason listing every rejected device with its gaps.
 */
#include "render_platform/gpu/device_selection.hpp"

#include <fmt/format.h>

#include <vector>

namespace render_platform::gpu {
namespace {

// Lower is better; unlisted types rank last but can still be chosen.
int preference(VkPhysicalDeviceType type) {
    switch (type) {
        case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
            return 0;
        case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
            return 1;
        case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
            return 2;
        case VK_PHYSICAL_DEVICE_TYPE_CPU:
            return 3;
        default:
            return 4;
    }
}

std::string missing(const DeviceCandidate& c) {
    std::vector<std::string> gaps;
    // Packed versions compare as plain integers because major sits above minor, so a 1.2 device
    // reports "Vulkan 1.2 (1.3 needed)".
    if (c.api_version < VK_API_VERSION_1_3)
        gaps.push_back(fmt::format("Vulkan {}.{} (1.3 needed)", VK_API_VERSION_MAJOR(c.api_version),
                                   VK_API_VERSION_MINOR(c.api_version)));
    if (!c.graphics_compute_queue) gaps.emplace_back("no graphics and compute queue");
    if (!c.dynamic_rendering) gaps.emplace_back("no dynamic rendering");
    if (!c.timeline_semaphore) gaps.emplace_back("no timeline semaphores");
    if (!c.synchronization2) gaps.emplace_back("no synchronization2");
    if (!c.shader_clip_distance) gaps.emplace_back("no shaderClipDistance");
    return fmt::format("{}", fmt::join(gaps, ", "));
}

}  // namespace

DeviceChoice choose_device(std::span<const DeviceCandidate> candidates) {
    if (candidates.empty()) return {std::nullopt, "no Vulkan driver found"};
    DeviceChoice choice;
    std::vector<std::string> rejected;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::string gaps = missing(candidates[i]);
        if (!gaps.empty()) {
            rejected.push_back(fmt::format("{}: {}", candidates[i].name, gaps));
            continue;
        }
        // Strictly less, so the earlier candidate wins a tie: integrated, discrete, discrete gives
        // ranks 1, 0, 0 and picks index 1.
        if (!choice.index || preference(candidates[i].type) < preference(candidates[*choice.index].type))
            choice.index = i;
    }
    if (!choice.index) choice.reason = fmt::format("{}", fmt::join(rejected, "; "));
    return choice;
}

}  // namespace render_platform::gpu
