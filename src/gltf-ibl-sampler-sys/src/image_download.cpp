/*
 * Copies finished Vulkan images back to the CPU and saves them, a mip-mapped cube map as KTX2 and
 * a two-dimensional image as an RGB PNG. Both paths look up the image's creation info, size
 * staging buffers from its format, and record one barrier followed by the copies in a one-time
 * command buffer. The staging buffers are read only after the submission has been waited for,
 * since before that the copies may not have run. Image sizes come from the creation info, so an
 * image the helper has no record of is refused as an invalid argument.
 */
#include "gltf_ibl_sampler_sys/image_download.hpp"

#include "gltf_ibl_sampler_sys/format_info.hpp"
#include "gltf_ibl_sampler_sys/ktx_image.hpp"
#include "gltf_ibl_sampler_sys/stb_image.hpp"
#include "gltf_ibl_sampler_sys/vk_helper.hpp"
#include "gltf_ibl_sampler_sys/vk_step.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace IBLLib {
namespace {

// Makes colour attachment writes visible to the copies that follow and moves the image to the
// layout they read from. The given layout must be the one the image is really in, because the
// transition keeps the texels only when it starts from there.
void barrierToTransferSource(vkHelper& vulkan, VkCommandBuffer commandBuffer, VkImage image, VkImageLayout layout,
                             const VkImageSubresourceRange& range) {
    vulkan.imageBarrier(commandBuffer, image, layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                        VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                        VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT, range);
}

// The value-initialised region leaves the buffer offset, row length and image height at zero,
// which Vulkan takes as rows packed without gaps from the start of the buffer. The reads below
// count on that packing.
VkBufferImageCopy tightCopy(std::uint32_t level, std::uint32_t layer, std::uint32_t width, std::uint32_t height) {
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, layer, 1};
    region.imageExtent = {width, height, 1};
    return region;
}

/// Ends, submits and waits for a one-time command buffer, then frees it.
void submitAndFree(vkHelper& vulkan, VkCommandBuffer commandBuffer, const char* step) {
    // A recording that fails to end is not submitted. The command buffer is freed before the
    // result is checked, so it is released on failure as well.
    VkResult result = vulkan.endCommandBuffer(commandBuffer);
    if (result == VK_SUCCESS) result = vulkan.executeCommandBuffer(commandBuffer);
    vulkan.destroyCommandBuffer(commandBuffer);
    checkStep(result, step);
}

}  // namespace

// Gives every level and face its own staging buffer, fills them all in one submission, then moves
// them one by one into a KtxImage that is saved at the end.
ResultCode downloadCubemap(vkHelper& vulkan, VkImage image, const char* outputPath, VkImageLayout currentLayout) {
    const VkImageCreateInfo* tracked = vulkan.getCreateInfo(image);
    if (tracked == nullptr) return ResultCode::InvalidArgument;
    const VkImageCreateInfo info = *tracked;
    const std::uint32_t levels = info.mipLevels;
    const std::uint32_t faces = info.arrayLayers;
    const std::uint32_t side = info.extent.width;
    const std::uint32_t texelSize = getFormatSize(info.format);

    std::vector<std::vector<VkBuffer>> staging(levels, std::vector<VkBuffer>(faces, VK_NULL_HANDLE));
    for (std::uint32_t level = 0; level < levels; ++level) {
        // Each level halves the side: for a side of 256 and 8-byte texels, level 3 is 32 wide and
        // needs 32 * 32 * 8 = 8,192 bytes. The wide type keeps the product from being computed in
        // 32 bits.
        const VkDeviceSize levelSide = side >> level;
        for (std::uint32_t face = 0; face < faces; ++face) {
            checkStep(vulkan.createBufferAndAllocate(staging[level][face], levelSide * levelSide * texelSize,
                                                     VK_BUFFER_USAGE_TRANSFER_DST_BIT),
                      "allocating the cube map read-back buffers");
        }
    }
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    checkStep(vulkan.createCommandBuffer(commandBuffer), "creating the cube map read-back command buffer");
    checkStep(vulkan.beginCommandBuffer(commandBuffer, VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT),
              "beginning the cube map read-back");
    // One barrier covers all levels and faces, so the copies below need none of their own.
    barrierToTransferSource(vulkan, commandBuffer, image, currentLayout,
                            {VK_IMAGE_ASPECT_COLOR_BIT, 0, levels, 0, faces});
    for (std::uint32_t level = 0; level < levels; ++level) {
        for (std::uint32_t face = 0; face < faces; ++face) {
            vulkan.copyImage2DToBuffer(commandBuffer, image, staging[level][face],
                                       tightCopy(level, face, side >> level, side >> level));
        }
    }
    submitAndFree(vulkan, commandBuffer, "running the cube map read-back");

    KtxImage ktx(side, side, info.format, levels, true);
    // Fails for a format outside the KTX2 subset or a level count that does not fit the side.
    if (!ktx.isValid()) return ResultCode::KtxError;
    for (std::uint32_t level = 0; level < levels; ++level) {
        const std::size_t levelSide = side >> level;
        for (std::uint32_t face = 0; face < faces; ++face) {
            std::vector<std::uint8_t> texels(levelSide * levelSide * texelSize);
            checkStep(vulkan.readBufferData(staging[level][face], texels.data(), texels.size()),
                      "reading the cube map read-back buffers");
            // The byte count must equal what the KtxImage reserved for this level, so the size
            // computed here and the one in faceByteSize have to agree.
            if (const ResultCode written = ktx.writeFace(texels, face, level); written != ResultCode::Success) {
                return written;
            }
            // The texels now live in the KtxImage, so the staging memory shrinks as the loop
            // advances.
            vulkan.destroyBuffer(staging[level][face]);
        }
    }
    const ResultCode saved = ktx.save(outputPath);
    if (saved != ResultCode::Success) std::printf("Could not save to path %s \n", outputPath);
    return saved;
}

// Reads back level 0 of layer 0 only and writes a PNG of width by width pixels.
ResultCode download2DImage(vkHelper& vulkan, VkImage image, const char* outputPath, VkImageLayout currentLayout) {
    const VkImageCreateInfo* tracked = vulkan.getCreateInfo(image);
    if (tracked == nullptr) return ResultCode::InvalidArgument;
    const VkImageCreateInfo info = *tracked;
    const std::uint32_t width = info.extent.width;
    const std::uint32_t channels = getChannelCount(info.format);
    const std::size_t dataSize = static_cast<std::size_t>(getFormatSize(info.format)) * width * width;

    VkBuffer staging = VK_NULL_HANDLE;
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    checkStep(vulkan.createBufferAndAllocate(staging, dataSize, VK_BUFFER_USAGE_TRANSFER_DST_BIT),
              "allocating the lookup table read-back buffer");
    checkStep(vulkan.createCommandBuffer(commandBuffer), "creating the lookup table read-back command buffer");
    checkStep(vulkan.beginCommandBuffer(commandBuffer, VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT),
              "beginning the lookup table read-back");
    barrierToTransferSource(vulkan, commandBuffer, image, currentLayout, {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1});
    vulkan.copyImage2DToBuffer(commandBuffer, image, staging, tightCopy(0, 0, width, info.extent.height));
    submitAndFree(vulkan, commandBuffer, "running the lookup table read-back");

    std::vector<std::uint8_t> texels(dataSize);
    checkStep(vulkan.readBufferData(staging, texels.data(), texels.size()),
              "reading the lookup table read-back buffer");
    const std::size_t pixels = static_cast<std::size_t>(width) * width;
    // At most three channels are kept: a fourth is dropped, and with two the blue byte stays at
    // the zero that rgb was filled with.
    const std::size_t kept = std::min<std::uint32_t>(channels, 3);
    std::vector<std::uint8_t> rgb(pixels * 3, 0);
    for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
        // Source and target advance by different strides: with four channels, pixel 2 is read from
        // byte 8 and written to byte 6.
        std::copy_n(texels.begin() + pixel * channels, kept, rgb.begin() + pixel * 3);
    }
    const ResultCode saved = STBImage::savePng(outputPath, width, width, 3, rgb.data());
    if (saved == ResultCode::Success) vulkan.destroyBuffer(staging);
    return saved;
}

}  // namespace IBLLib
