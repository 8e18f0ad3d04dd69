#pragma once

// Presentation of the window through a Vulkan swapchain on the context's one
// queue. The swapchain is made again when the window's size changes or the
// presentation engine reports it suboptimal or out of date; while the window
// is minimised there is nothing to draw into and frames are skipped.

#include "render_platform/window/window.hpp"

#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/frame.hpp>

#include <vulkan/vulkan.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace render_platform::window {

struct PresentOptions {
    /// FIFO (vertical sync) when true, else immediate where offered.
    bool vsync = true;
};

/// The image a frame draws into, `bgra8_srgb` like the render step's targets: linear colours
/// written to it are shown sRGB-encoded, and a blit from an `rgba8_srgb` image is exact.
struct SwapchainImage {
    gpu::Image image;
    std::uint32_t index = 0;
};

class Swapchain {
public:
    /// The context must have been made with the window's presentation options.
    Swapchain(gpu::GpuContext& context, Window& window, const PresentOptions& options = {});
    ~Swapchain();
    Swapchain(const Swapchain&) = delete;
    Swapchain& operator=(const Swapchain&) = delete;

    /// The next image, or none while the window has no drawable size or
    /// no image came within `kAcquireWaitNs`: the presentation engine never
    /// holds the frame loop, which asks again next frame while the window lives.
    std::optional<SwapchainImage> acquire();

    static constexpr std::uint64_t kAcquireWaitNs = 250'000'000;
    /// Submits the frame after the image was acquired and presents it.
    void present(gpu::Frame& frame, const SwapchainImage& image);

    std::uint32_t width() const noexcept { return extent_.width; }
    std::uint32_t height() const noexcept { return extent_.height; }
    VkPresentModeKHR present_mode() const noexcept { return present_mode_; }
    /// How many times the swapchain was made, the first time included.
    std::uint64_t generation() const noexcept { return generation_; }

private:
    void create(std::uint32_t width, std::uint32_t height);
    void release_images();

    gpu::GpuContext* context_;
    Window* window_;
    PresentOptions options_;
    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
    VkSwapchainKHR swapchain_ = VK_NULL_HANDLE;
    VkExtent2D extent_{0, 0};
    VkPresentModeKHR present_mode_ = VK_PRESENT_MODE_FIFO_KHR;
    std::vector<gpu::Image> images_;
    // One acquire semaphore per frame slot, one render-done semaphore per image.
    std::vector<VkSemaphore> acquired_;
    std::vector<std::uint64_t> acquired_in_use_until_;
    std::vector<VkSemaphore> rendered_;
    std::uint32_t slot_ = 0;
    std::uint32_t acquired_slot_ = 0;
    bool stale_ = false;
    std::uint64_t generation_ = 0;
};

}  // namespace render_platform::window
