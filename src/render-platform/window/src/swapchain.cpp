/*
 * Keeps a Vulkan swapchain fitted to the window and hands out its images. A frame calls acquire(),
 * records into the image it gets, and passes both to present(), which submits the work and queues
 * the image for display. A changed window size or a stale swapchain is dealt with by create()
 * inside acquire(); present() just sets stale_. The two calls are linked by acquired_slot_, which
 * names the semaphore the image was acquired with.
 */
#include "render_platform/window/swapchain.hpp"

#include <render_platform/gpu/vk_call.hpp>
#include <render_platform/gpu/vk_low_level.hpp>

#define GLFW_INCLUDE_VULKAN
#include <GLFW/glfw3.h>

#include <fmt/format.h>

#include <algorithm>

namespace render_platform::window {
namespace {

// Must agree with the bgra8_srgb under which create() wraps the images.
constexpr VkFormat kFormat = VK_FORMAT_B8G8R8A8_SRGB;

// Vulkan guarantees FIFO for a surface that can present, so it needs no query and serves as the
// fallback when immediate mode is not offered.
VkPresentModeKHR choose_mode(VkPhysicalDevice physical, VkSurfaceKHR surface, bool vsync) {
    if (vsync) return VK_PRESENT_MODE_FIFO_KHR;
    std::uint32_t count = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(physical, surface, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(physical, surface, &count, modes.data());
    const bool immediate = std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_IMMEDIATE_KHR) != modes.end();
    return immediate ? VK_PRESENT_MODE_IMMEDIATE_KHR : VK_PRESENT_MODE_FIFO_KHR;
}

}  // namespace

Swapchain::Swapchain(gpu::GpuContext& context, Window& window, const PresentOptions& options)
    : context_(&context), window_(&window), options_(options) {
    if (!context.presents()) throw WindowError("the GPU context was made without presentation");
    const gpu::RawVulkan raw = context.raw();
    gpu::vk_call(context.calls(), "glfwCreateWindowSurface",
                 [&] { return glfwCreateWindowSurface(raw.instance, window.handle(), nullptr, &surface_); });
    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(raw.physical_device, raw.queue_family, surface_, &supported);
    if (supported != VK_TRUE) {
        // The destructor does not run when a constructor throws, so the surface is destroyed here.
        vkDestroySurfaceKHR(raw.instance, surface_, nullptr);
        throw WindowError("the GPU queue cannot present to the window");
    }
    present_mode_ = choose_mode(raw.physical_device, surface_, options.vsync);
    const auto [width, height] = window.framebuffer_size();
    // A window with no area gets no swapchain yet; acquire() makes one once there is a size.
    if (width > 0 && height > 0) create(width, height);
}

// Vulkan wants the semaphores out of use when they are destroyed, and the swapchain gone before
// its surface, hence the order.
Swapchain::~Swapchain() {
    const gpu::RawVulkan raw = context_->raw();
    release_images();
    // The presentation engine may still wait on the semaphores.
    vkQueueWaitIdle(raw.queue);
    for (VkSemaphore semaphore : acquired_) vkDestroySemaphore(raw.device, semaphore, nullptr);
    for (VkSemaphore semaphore : rendered_) vkDestroySemaphore(raw.device, semaphore, nullptr);
    if (swapchain_ != VK_NULL_HANDLE) vkDestroySwapchainKHR(raw.device, swapchain_, nullptr);
    vkDestroySurfaceKHR(raw.instance, surface_, nullptr);
}

void Swapchain::release_images() {
    // The views of the old images are retired through the context; the
    // swapchain that owns the images goes only after they were destroyed.
    images_.clear();
    context_->poll(true);
    context_->poll(true);
}

// Builds the first swapchain or replaces the current one. A SwapchainImage handed out before must
// not be used afterwards, since its image goes with the old swapchain.
void Swapchain::create(std::uint32_t width, std::uint32_t height) {
    const gpu::RawVulkan raw = context_->raw();
    release_images();
    VkSurfaceCapabilitiesKHR capabilities;
    gpu::vk_call(context_->calls(), "vkGetPhysicalDeviceSurfaceCapabilitiesKHR", [&] {
        return vkGetPhysicalDeviceSurfaceCapabilitiesKHR(raw.physical_device, surface_, &capabilities);
    });
    VkExtent2D extent = capabilities.currentExtent;
    // This width means the surface leaves the size to the swapchain, so the requested size is
    // clamped to the limits: 5000 with a maximum of 4096 gives 4096. Otherwise the surface's own
    // extent wins.
    if (extent.width == 0xFFFFFFFFu) {
        extent.width = std::clamp(width, capabilities.minImageExtent.width, capabilities.maxImageExtent.width);
        extent.height = std::clamp(height, capabilities.minImageExtent.height, capabilities.maxImageExtent.height);
    }
    // Asks for two images or more: a minimum of 1 gives 2, a minimum of 3 stays 3. A maximum of 0
    // stands for no limit.
    std::uint32_t count = std::max(capabilities.minImageCount, 2u);
    if (capabilities.maxImageCount != 0) count = std::min(count, capabilities.maxImageCount);

    auto info = gpu::vk_struct<VkSwapchainCreateInfoKHR>(VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR);
    info.surface = surface_;
    info.minImageCount = count;
    info.imageFormat = kFormat;
    info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = capabilities.currentTransform;
    info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    info.presentMode = present_mode_;
    info.clipped = VK_TRUE;
    // The old swapchain must still exist while the new one is created from it, so it is destroyed
    // after that call.
    info.oldSwapchain = swapchain_;
    VkSwapchainKHR created = VK_NULL_HANDLE;
    gpu::vk_call(context_->calls(), "vkCreateSwapchainKHR",
                 [&] { return vkCreateSwapchainKHR(raw.device, &info, nullptr, &created); });
    if (swapchain_ != VK_NULL_HANDLE) vkDestroySwapchainKHR(raw.device, swapchain_, nullptr);
    swapchain_ = created;
    extent_ = extent;
    stale_ = false;
    ++generation_;

    // The driver may make more images than the minimum asked for, so the real count is read back.
    std::uint32_t image_count = 0;
    vkGetSwapchainImagesKHR(raw.device, swapchain_, &image_count, nullptr);
    std::vector<VkImage> handles(image_count);
    vkGetSwapchainImagesKHR(raw.device, swapchain_, &image_count, handles.data());
    gpu::ImageDesc desc;
    desc.width = extent.width;
    desc.height = extent.height;
    desc.format = gpu::Format::bgra8_srgb;
    desc.usage = gpu::ImageUsage::color_attachment | gpu::ImageUsage::copy_src | gpu::ImageUsage::copy_dst;
    for (std::uint32_t i = 0; i < image_count; ++i) {
        desc.label = fmt::format("window image {}", i);
        images_.push_back(context_->borrow_image(handles[i], desc));
    }

    const auto semaphore = [&] {
        auto create_info = gpu::vk_struct<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
        VkSemaphore made = VK_NULL_HANDLE;
        gpu::vk_call(context_->calls(), "vkCreateSemaphore",
                     [&] { return vkCreateSemaphore(raw.device, &create_info, nullptr, &made); });
        return made;
    };
    while (rendered_.size() < image_count) rendered_.push_back(semaphore());
    // One semaphore more than there are images, taken in turn, because the image index is not
    // known before the acquire. A rebuild with fewer images keeps the extra ones. 0 marks a slot
    // no submission has waited on yet.
    while (acquired_.size() < image_count + 1) {
        acquired_.push_back(semaphore());
        acquired_in_use_until_.push_back(0);
    }
}

// An empty result means this frame is skipped: the window has no area, no image came in time, or
// the swapchain was out of date on both attempts.
std::optional<SwapchainImage> Swapchain::acquire() {
    const auto [width, height] = window_->framebuffer_size();
    if (width == 0 || height == 0) return std::nullopt;
    if (swapchain_ == VK_NULL_HANDLE || stale_ || width != extent_.width || height != extent_.height) create(width, height);
    const gpu::RawVulkan raw = context_->raw();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::uint32_t slot = slot_;
        // The submission that waited on this semaphore last must be done with it.
        if (!context_->finished(acquired_in_use_until_[slot])) context_->poll(true);
        std::uint32_t index = 0;
        const VkResult result = vkAcquireNextImageKHR(raw.device, swapchain_, kAcquireWaitNs, acquired_[slot], VK_NULL_HANDLE, &index);
        if (result == VK_ERROR_OUT_OF_DATE_KHR) {
            create(width, height);
            continue;
        }
        // No image in time: this frame shows nothing and the next, having read the window's events, asks again.
        if (result == VK_TIMEOUT || result == VK_NOT_READY) return std::nullopt;
        // A suboptimal image can still be shown, so it is used now and the rebuild waits for the
        // next acquire().
        if (result == VK_SUBOPTIMAL_KHR) stale_ = true;
        else if (result != VK_SUCCESS) throw gpu::VulkanError("vkAcquireNextImageKHR", result);
        // Moves on after success alone: a timed-out or out-of-date acquire leaves the semaphore
        // unsignalled, so the slot can be used again. With 4 slots, 3 is followed by 0.
        slot_ = (slot_ + 1) % static_cast<std::uint32_t>(acquired_.size());
        acquired_slot_ = slot;
        return SwapchainImage{images_[index], index};
    }
    return std::nullopt;
}

// The image must come from the latest acquire(), as a single slot is remembered. Its change to the
// present state has to be recorded before the submit, because presentation expects it in that
// state.
void Swapchain::present(gpu::Frame& frame, const SwapchainImage& image) {
    frame.commands().use(image.image, gpu::Access::present);
    gpu::SubmitSemaphores semaphores;
    semaphores.wait = acquired_[acquired_slot_];
    semaphores.signal = rendered_[image.index];
    acquired_in_use_until_[acquired_slot_] = context_->submit(frame, semaphores);
    auto info = gpu::vk_struct<VkPresentInfoKHR>(VK_STRUCTURE_TYPE_PRESENT_INFO_KHR);
    info.waitSemaphoreCount = 1;
    // Chosen by image, not by slot: an image is acquired again after its earlier present let go of
    // it, and the semaphore is free with it.
    info.pWaitSemaphores = &rendered_[image.index];
    info.swapchainCount = 1;
    info.pSwapchains = &swapchain_;
    info.pImageIndices = &image.index;
    const VkResult result = vkQueuePresentKHR(context_->raw().queue, &info);
    if (result == VK_ERROR_OUT_OF_DATE_KHR || result == VK_SUBOPTIMAL_KHR) stale_ = true;
    else if (result != VK_SUCCESS) throw gpu::VulkanError("vkQueuePresentKHR", result);
}

}  // namespace render_platform::window
