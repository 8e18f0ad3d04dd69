/*
 * Holds the separate GPU steps of a filtering run: compiling a shader, loading the panorama into
 * an image, drawing it onto cube faces, building mip levels and converting an image's format.
 * `uploadImage` submits its own command buffer and is finished on return, while the cube map, mip
 * and conversion steps only record into the caller's buffer. What ties the steps together is the
 * image layout: each barrier names the layout the image is in and the one the next step relies on.
 * Failed Vulkan calls go through `checkStep`, and other failures come back as result codes or, for
 * the panorama file, as a thrown `SampleFailure`.
 */
#include "gltf_ibl_sampler_sys/sampler.hpp"

#include "gltf_ibl_sampler_sys/shader_sources.hpp"
#include "gltf_ibl_sampler_sys/stb_image.hpp"
#include "gltf_ibl_sampler_sys/vk_builders.hpp"
#include "gltf_ibl_sampler_sys/vk_helper.hpp"
#include "gltf_ibl_sampler_sys/vk_step.hpp"
#include "gltf_ibl_sampler_sys/vulkan_dispatch.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace IBLLib {
namespace {

constexpr std::uint32_t faceCount = 6;

VkImageSubresourceRange colorRange(std::uint32_t baseLevel, std::uint32_t levels, std::uint32_t baseLayer,
                                   std::uint32_t layers) {
    return {VK_IMAGE_ASPECT_COLOR_BIT, baseLevel, levels, baseLayer, layers};
}

// Describes one region that covers a whole square level in all its layers at once. The first
// offsets stay zero. Different sides scale the image, equal sides leave only the format to change.
VkImageBlit squareBlit(std::uint32_t sourceLevel, std::uint32_t sourceSide, std::uint32_t targetLevel,
                       std::uint32_t targetSide, std::uint32_t layers) {
    VkImageBlit blit{};
    blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, sourceLevel, 0, layers};
    blit.srcOffsets[1] = {static_cast<std::int32_t>(sourceSide), static_cast<std::int32_t>(sourceSide), 1};
    blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, targetLevel, 0, layers};
    blit.dstOffsets[1] = {static_cast<std::int32_t>(targetSide), static_cast<std::int32_t>(targetSide), 1};
    return blit;
}

}  // namespace

// `entryPoint` picks the function to compile, as one source can hold several: `filterSource` is
// compiled once for `filterCubeMap` and once for `panoramaToCubeMap`. The pipeline stage must
// later name the same function. If compiling fails, `outModule` is left as it was.
ResultCode compileShader(vkHelper& vulkan, const char* source, const char* entryPoint, VkShaderModule& outModule,
                         ShaderCompiler::Stage stage) {
    std::vector<std::uint32_t> spirv;
    if (!ShaderCompiler::instance().compile(source, entryPoint, stage, spirv))
        return ResultCode::ShaderCompilationFailed;
    // Vulkan takes the code size in bytes, while the vector counts 32-bit words: 300 words are
    // 1200 bytes.
    checkStep(vulkan.loadShaderModule(outModule, spirv.data(), spirv.size() * sizeof(std::uint32_t)),
              std::string("creating the shader module of ") + entryPoint);
    return ResultCode::Success;
}

ResultCode uploadImage(vkHelper& vulkan, const char* inputPath, VkImage& outImage) {
    STBImage panorama;
    if (const ResultCode loaded = panorama.loadHdr(inputPath); loaded != ResultCode::Success) {
        // Takes the loader's own text if there is one, then the name of the code, and an empty
        // string if the code has no name either, so the message can always be built.
        const std::string reason = panorama.failure().value_or(resultCodeName(static_cast<std::uint32_t>(loaded)).value_or(""));
        if (loaded == ResultCode::FileNotFound) {
            // The general file error becomes one that names the panorama, so the caller can tell a
            // missing input from other missing files. Other failures keep their code.
            throw SampleFailure(ResultCode::InputPanoramaFileNotFound,
                                std::string("input panorama ") + inputPath + " cannot be read: " + reason);
        }
        throw SampleFailure(loaded, std::string("input panorama ") + inputPath + " cannot be decoded: " + reason);
    }
    const auto width = static_cast<std::uint32_t>(panorama.getWidth());
    const auto height = static_cast<std::uint32_t>(panorama.getHeight());

    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    VkBuffer staging = VK_NULL_HANDLE;
    checkStep(vulkan.createCommandBuffer(commandBuffer), "creating the panorama upload command buffer");
    checkStep(vulkan.createBufferAndAllocate(staging, panorama.getByteSize(), VK_BUFFER_USAGE_TRANSFER_SRC_BIT),
              "allocating the panorama staging buffer");
    checkStep(vulkan.writeBufferData(staging, panorama.getHdrData(), panorama.getByteSize()),
              "writing the panorama staging buffer");
    // The copy below needs the transfer destination, and `panoramaToCubemap` samples the image.
    const VkImageUsageFlags usage =
        VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    checkStep(vulkan.createImage2DAndAllocate(outImage, width, height, VK_FORMAT_R32G32B32A32_SFLOAT, usage),
              "allocating the panorama image");
    checkStep(vulkan.beginCommandBuffer(commandBuffer, VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT),
              "beginning the panorama upload");
    // The image is new, so its old content may be dropped and there is no earlier work to wait
    // for. The copy needs it in the transfer destination layout.
    vulkan.imageBarrier(commandBuffer, outImage, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                        VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0, VK_PIPELINE_STAGE_TRANSFER_BIT,
                        VK_ACCESS_TRANSFER_WRITE_BIT);
    vulkan.copyBufferToBasicImage2D(commandBuffer, staging, outImage);
    // Makes the copied pixels visible to fragment shaders, in the layout that the descriptor set
    // of `panoramaToCubemap` names.
    vulkan.imageBarrier(commandBuffer, outImage, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                        VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                        VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT);
    checkStep(vulkan.endCommandBuffer(commandBuffer), "ending the panorama upload");
    checkStep(vulkan.executeCommandBuffer(commandBuffer), "running the panorama upload");
    // The GPU reads the staging buffer while the commands run, so it may go only after the
    // execution.
    vulkan.destroyBuffer(staging);
    vulkan.destroyCommandBuffer(commandBuffer);
    return ResultCode::Success;
}

ResultCode panoramaToCubemap(vkHelper& vulkan, VkCommandBuffer commandBuffer, VkShaderModule vertexShader,
                             VkImage panorama, VkImage cubeMap) {
    // Side, level count and format come from the helper's record of the cube map, so the render
    // pass and views match the image without further arguments. An image the helper has no record
    // of is refused.
    const VkImageCreateInfo* tracked = vulkan.getCreateInfo(cubeMap);
    if (tracked == nullptr) return ResultCode::InvalidArgument;
    const std::uint32_t side = tracked->extent.width;
    const std::uint32_t levels = tracked->mipLevels;
    const VkFormat format = tracked->format;

    VkShaderModule fragmentShader = VK_NULL_HANDLE;
    if (const ResultCode compiled =
            compileShader(vulkan, filterSource, "panoramaToCubeMap", fragmentShader, ShaderCompiler::Stage::Fragment);
        compiled != ResultCode::Success) {
        return compiled;
    }

    RenderPassDesc renderPassDesc;
    // The six faces are six attachments of one render pass, so a single draw fills the whole cube.
    for (std::uint32_t face = 0; face < faceCount; ++face) renderPassDesc.addAttachment(format);
    VkRenderPass renderPass = VK_NULL_HANDLE;
    checkStep(vulkan.createRenderPass(renderPass, renderPassDesc.getInfo()), "creating the panorama render pass");

    VkSamplerCreateInfo samplerInfo{};
    vkHelper::fillSamplerCreateInfo(samplerInfo);
    samplerInfo.maxLod = static_cast<float>(levels + 1);
    VkSampler sampler = VK_NULL_HANDLE;
    VkImageView panoramaView = VK_NULL_HANDLE;
    checkStep(vulkan.createSampler(sampler, samplerInfo), "creating the panorama sampler");
    checkStep(vulkan.createImageView(panoramaView, panorama), "creating the panorama's view");

    DescriptorSetInfo setInfo;
    // The panorama sits at binding 0 and the filter pipeline's cube map at 1, as both entry points
    // come from the same shader source.
    setInfo.addCombinedImageSampler(sampler, panoramaView, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, 0,
                                    VK_SHADER_STAGE_FRAGMENT_BIT);
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    VkDescriptorSet set = VK_NULL_HANDLE;
    checkStep(setInfo.create(vulkan, setLayout, set), "creating the panorama descriptor set");
    vulkan.updateDescriptorSets(setInfo.getWrites());
    VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
    checkStep(vulkan.createPipelineLayout(pipelineLayout, setLayout), "creating the panorama pipeline layout");

    GraphicsPipelineDesc pipelineDesc;
    pipelineDesc.addShaderStage(vertexShader, VK_SHADER_STAGE_VERTEX_BIT, "main");
    pipelineDesc.addShaderStage(fragmentShader, VK_SHADER_STAGE_FRAGMENT_BIT, "panoramaToCubeMap");
    // One draw gives the final colour, so it replaces what is there, unlike the filter passes,
    // which add up.
    pipelineDesc.addColorBlendAttachment(opaqueColorBlendAttachment(), faceCount);
    pipelineDesc.setRenderPass(renderPass);
    pipelineDesc.setPipelineLayout(pipelineLayout);
    pipelineDesc.setViewportExtent(side, side);
    VkPipeline pipeline = VK_NULL_HANDLE;
    checkStep(vulkan.createPipeline(pipeline, pipelineDesc.getInfo()), "creating the panorama pipeline");

    std::vector<VkImageView> faceViews(faceCount);
    for (std::uint32_t face = 0; face < faceCount; ++face) {
        // Only level 0 is drawn; `generateMipmapLevels` fills the smaller ones from it.
        checkStep(vulkan.createImageView(faceViews[face], cubeMap, colorRange(0, 1, face, 1)),
                  "creating the unfiltered cube map's face views");
    }
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    // The commands recorded below use this framebuffer, the pipeline and the descriptor set after
    // this function has returned. They must live until the caller's batch has run, so nothing is
    // destroyed here.
    checkStep(vulkan.createFramebuffer(framebuffer, renderPass, side, side, faceViews),
              "creating the panorama framebuffer");

    // Covers all levels although only level 0 is drawn, because `generateMipmapLevels` takes one
    // current layout for the whole chain.
    vulkan.imageBarrier(commandBuffer, cubeMap, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                        VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT,
                        VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                        colorRange(0, levels, 0, faceCount));
    vulkan.bindDescriptorSet(commandBuffer, pipelineLayout, set);
    vk().vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    vulkan.beginRenderPass(commandBuffer, renderPass, framebuffer, {{0, 0}, {side, side}}, {},
                           VK_SUBPASS_CONTENTS_INLINE);
    vk().vkCmdDraw(commandBuffer, 3, 1, 0, 0);
    vk().vkCmdEndRenderPass(commandBuffer);
    return ResultCode::Success;
}

// Each level is blitted from the one above it, so the levels must be made in order. On entry every
// level must be in `currentLayout`, with level 0 drawn; at the end all are ready for sampling.
// With a `levelCount` of 1 the loop is skipped and only the layout changes.
void generateMipmapLevels(vkHelper& vulkan, VkCommandBuffer commandBuffer, VkImage image, std::uint32_t levelCount,
                          std::uint32_t side, VkImageLayout currentLayout) {
    // Level 0 is the first blit's source, so the blit must wait until the faces have been drawn.
    vulkan.imageBarrier(commandBuffer, image, currentLayout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                        VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                        VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT, colorRange(0, 1, 0, faceCount));
    for (std::uint32_t level = 1; level < levelCount; ++level) {
        vulkan.imageBarrier(commandBuffer, image, currentLayout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                            VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                            VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                            colorRange(level, 1, 0, faceCount));
        // Each side is half the one before, rounded down: 512 goes to 256, while 5 goes to 2 and
        // then 1. `levelCount` may not exceed the number of halvings, or the side would become 0.
        // For an even side, linear filtering averages blocks of 2×2 texels.
        const VkImageBlit blit = squareBlit(level - 1, side >> (level - 1), level, side >> level, faceCount);
        vk().vkCmdBlitImage(commandBuffer, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, image,
                            VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_LINEAR);
        // The level just written is the source of the next round, so its write must be finished
        // and its layout changed first.
        vulkan.imageBarrier(commandBuffer, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                            VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                            VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT,
                            colorRange(level, 1, 0, faceCount));
    }
    // By now every level, the last one included, is a transfer source, so one barrier can move the
    // whole chain.
    vulkan.imageBarrier(commandBuffer, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                        VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                        VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT,
                        colorRange(0, levelCount, 0, faceCount));
}

// Records a blit of every level and layer into a new image of `targetFormat`. Afterwards
// `outImage` is in the transfer destination layout and `source` in the transfer source layout, and
// a later step has to start from those.
ResultCode convertVkFormat(vkHelper& vulkan, VkCommandBuffer commandBuffer, VkImage source, VkImage& outImage,
                           VkFormat targetFormat, VkImageLayout sourceLayout) {
    const VkImageCreateInfo* tracked = vulkan.getCreateInfo(source);
    if (tracked == nullptr) return ResultCode::InvalidArgument;
    // The record is copied before the helper creates another image, so the code below does not
    // rely on the pointer staying valid.
    const VkImageCreateInfo sourceInfo = *tracked;
    // A handle already in `outImage` would be overwritten by the new one and lost to the caller,
    // so it is refused before anything is created.
    if (outImage != VK_NULL_HANDLE) {
        std::puts("Expecting empty outImage");
        return ResultCode::InvalidArgument;
    }
    const VkImageUsageFlags usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    // The new image keeps the source's levels and layers but is only written and read by
    // transfers, so it needs neither sampling nor attachment usage.
    checkStep(vulkan.createImage2DAndAllocate(outImage, sourceInfo.extent.width, sourceInfo.extent.height,
                                              targetFormat, usage, sourceInfo.mipLevels, sourceInfo.arrayLayers),
              "allocating the converted cube map");
    const VkImageSubresourceRange whole = colorRange(0, sourceInfo.mipLevels, 0, sourceInfo.arrayLayers);
    vulkan.imageBarrier(commandBuffer, outImage, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                        VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                        VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, whole);
    // `sourceLayout` must be the true layout of all levels, since a wrong old layout may cost the
    // content. The barrier also waits for the drawing that filled them.
    vulkan.imageBarrier(commandBuffer, source, sourceLayout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                        VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                        VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT, whole);
    // One side serves for width and height, so the source has to be square, as cube faces are. It
    // is halved along with the level: 256, 128, 64 and so on.
    std::uint32_t side = sourceInfo.extent.width;
    for (std::uint32_t level = 0; level < sourceInfo.mipLevels; ++level, side >>= 1) {
        const VkImageBlit blit = squareBlit(level, side, level, side, sourceInfo.arrayLayers);
        // Source and target levels have the same size, so linear filtering samples at texel
        // centres and mixes no neighbours; only the format changes.
        vk().vkCmdBlitImage(commandBuffer, source, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, outImage,
                            VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_LINEAR);
    }
    return ResultCode::Success;
}

}  // namespace IBLLib
