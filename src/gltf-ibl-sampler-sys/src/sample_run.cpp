#include "gltf_ibl_sampler_sys/image_download.hpp"
#include "gltf_ibl_sampler_sys/sampler.hpp"
#include "gltf_ibl_sampler_sys/shader_sources.hpp"
#include "gltf_ibl_sampler_sys/vk_builders.hpp"
#include "gltf_ibl_sampler_sys/vk_helper.hpp"
#include "gltf_ibl_sampler_sys/vk_step.hpp"
#include "gltf_ibl_sampler_sys/vk_struct.hpp"
#include "gltf_ibl_sampler_sys/vulkan_dispatch.hpp"
#include "vorrik_utils/interrupt.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace IBLLib {
namespace {

constexpr std::uint32_t faceCount = 6;

std::uint32_t floorLog2(std::uint32_t value) {
    std::uint32_t log = 0;
    while (value > 1) {
        value >>= 1;
        ++log;
    }
    return log;
}

const char* filteringMessage(std::uint32_t distribution) {
    switch (static_cast<Distribution>(distribution)) {
        case Distribution::Lambertian:
            return "Filtering lambertian";
        case Distribution::GGX:
            return "Filtering GGX";
        case Distribution::Charlie:
            return "Filtering Charlie";
    }
    return "";
}

/// The images, views and pipeline of the filter passes.
struct FilterTargets {
    VkSampler sampler = VK_NULL_HANDLE;
    VkImage inputCubeMap = VK_NULL_HANDLE;
    VkImageView inputCubeMapView = VK_NULL_HANDLE;
    VkImage outputCubeMap = VK_NULL_HANDLE;
    std::vector<std::vector<VkImageView>> outputViews;  // [level][face]
    VkImage lookupTable = VK_NULL_HANDLE;
    VkImageView lookupTableView = VK_NULL_HANDLE;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    VkDescriptorSet set = VK_NULL_HANDLE;
    VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
};

void createImages(vkHelper& vulkan, const RunSizes& sizes, FilterTargets& targets) {
    const std::uint32_t side = sizes.side;
    VkSamplerCreateInfo samplerInfo{};
    vkHelper::fillSamplerCreateInfo(samplerInfo);
    samplerInfo.maxLod = static_cast<float>(sizes.unfilteredLevels + 1);
    checkStep(vulkan.createSampler(targets.sampler, samplerInfo), "creating the cube map sampler");

    const VkImageUsageFlags cubeUsage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                                        VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    checkStep(vulkan.createImage2DAndAllocate(targets.inputCubeMap, side, side, VK_FORMAT_R32G32B32A32_SFLOAT,
                                              cubeUsage, sizes.unfilteredLevels, faceCount, VK_IMAGE_TILING_OPTIMAL,
                                              VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, VK_SHARING_MODE_EXCLUSIVE,
                                              VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT),
              "allocating the unfiltered cube map");
    checkStep(vulkan.createImageView(targets.inputCubeMapView, targets.inputCubeMap,
                                     {VK_IMAGE_ASPECT_COLOR_BIT, 0, sizes.unfilteredLevels, 0, faceCount},
                                     VK_FORMAT_UNDEFINED, VK_IMAGE_VIEW_TYPE_CUBE),
              "creating the unfiltered cube map's view");

    const VkImageUsageFlags outputUsage =
        VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    checkStep(vulkan.createImage2DAndAllocate(targets.outputCubeMap, side, side, VK_FORMAT_R32G32B32A32_SFLOAT,
                                              outputUsage, sizes.outputLevels, faceCount, VK_IMAGE_TILING_OPTIMAL,
                                              VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, VK_SHARING_MODE_EXCLUSIVE,
                                              VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT),
              "allocating the filtered cube map");
    targets.outputViews.assign(sizes.outputLevels, std::vector<VkImageView>(faceCount));
    for (std::uint32_t level = 0; level < sizes.outputLevels; ++level) {
        for (std::uint32_t face = 0; face < faceCount; ++face) {
            checkStep(vulkan.createImageView(targets.outputViews[level][face], targets.outputCubeMap,
                                             {VK_IMAGE_ASPECT_COLOR_BIT, level, 1, face, 1}),
                      "creating the filtered cube map's face views");
        }
    }

    checkStep(vulkan.createImage2DAndAllocate(targets.lookupTable, side, side, VK_FORMAT_R8G8B8A8_UNORM,
                                              VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT),
              "allocating the lookup table image");
    checkStep(vulkan.createImageView(targets.lookupTableView, targets.lookupTable),
              "creating the lookup table's view");
}

void createFilterPipeline(vkHelper& vulkan, const RunSizes& sizes, VkShaderModule vertexShader,
                          VkShaderModule filterShader, FilterTargets& targets) {
    // Each pass draws one band over the whole level and keeps what the bands before it drew.
    RenderPassDesc renderPassDesc;
    const auto addAttachment = [&](VkFormat format) {
        renderPassDesc.addAttachment(format, VK_ATTACHMENT_LOAD_OP_LOAD, VK_ATTACHMENT_STORE_OP_STORE, VK_SAMPLE_COUNT_1_BIT,
                                     VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    };
    for (std::uint32_t face = 0; face < faceCount; ++face) addAttachment(VK_FORMAT_R32G32B32A32_SFLOAT);
    addAttachment(VK_FORMAT_R8G8B8A8_UNORM);
    checkStep(vulkan.createRenderPass(targets.renderPass, renderPassDesc.getInfo()), "creating the filter render pass");

    DescriptorSetInfo setInfo;
    setInfo.addCombinedImageSampler(targets.sampler, targets.inputCubeMapView, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                                    1, VK_SHADER_STAGE_FRAGMENT_BIT);
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    checkStep(setInfo.create(vulkan, setLayout, targets.set), "creating the filter descriptor set");
    vulkan.updateDescriptorSets(setInfo.getWrites());
    const VkPushConstantRange pushConstants{VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(FilterParameters)};
    checkStep(vulkan.createPipelineLayout(targets.pipelineLayout, setLayout, {pushConstants}),
              "creating the filter pipeline layout");

    GraphicsPipelineDesc pipelineDesc;
    pipelineDesc.addShaderStage(vertexShader, VK_SHADER_STAGE_VERTEX_BIT, "main");
    pipelineDesc.addShaderStage(filterShader, VK_SHADER_STAGE_FRAGMENT_BIT, "filterCubeMap");
    pipelineDesc.addColorBlendAttachment(opaqueColorBlendAttachment(), faceCount + 1);
    pipelineDesc.setRenderPass(targets.renderPass);
    pipelineDesc.setPipelineLayout(targets.pipelineLayout);
    pipelineDesc.setViewportExtent(sizes.side, sizes.side);
    pipelineDesc.addDynamicState(VK_DYNAMIC_STATE_SCISSOR);
    checkStep(vulkan.createPipeline(targets.pipeline, pipelineDesc.getInfo()), "creating the filter pipeline");
}

/// Submits `record`'s commands and waits for them, then looks at the stop
/// request.
template <class Record>
void submitBatch(vkHelper& vulkan, const char* step, const Record& record) {
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    checkStep(vulkan.createCommandBuffer(commandBuffer), std::string("creating the command buffer of ") + step);
    checkStep(vulkan.beginCommandBuffer(commandBuffer, VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT),
              std::string("beginning the command buffer of ") + step);
    record(commandBuffer);
    checkStep(vulkan.endCommandBuffer(commandBuffer), std::string("ending the command buffer of ") + step);
    checkStep(vulkan.executeCommandBuffer(commandBuffer), std::string("running ") + step);
    vulkan.destroyCommandBuffer(commandBuffer);
    vorrik_utils::check_interrupt();
}

/// Draws the filter passes from the smallest level to level 0, so that the
/// last, full-size pass leaves the complete lookup table; each level in
/// bands, one submission each: band k holds rows k·r to k·r + r − 1 of every
/// run of `filterBandTile` rows (r = `filterBandRows`), one draw each, so
/// that a CPU device keeps all its tiles, and so all its threads, busy.
void runFilterPasses(vkHelper& vulkan, const SampleOptions& options, const RunSizes& sizes, const FilterTargets& targets) {
    for (std::uint32_t level = sizes.outputLevels; level-- > 0;) {
        const std::uint32_t side = sizes.side >> level;
        std::vector<VkImageView> attachments = targets.outputViews[level];
        attachments.push_back(targets.lookupTableView);
        VkFramebuffer framebuffer = VK_NULL_HANDLE;
        checkStep(vulkan.createFramebuffer(framebuffer, targets.renderPass, side, side, attachments),
                  "creating the filter framebuffers");
        const FilterParameters parameters = filterParameters(options, sizes, level);
        const std::uint32_t rows = filterBandRows(side, options.sample_count);
        for (std::uint32_t top = 0; top < std::min(side, filterBandTile); top += rows) {
            submitBatch(vulkan, "the filter passes", [&](VkCommandBuffer commandBuffer) {
                if (top == 0) {
                    vulkan.imageBarrier(commandBuffer, targets.outputCubeMap, VK_IMAGE_LAYOUT_UNDEFINED,
                                        VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                                        VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                                        VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                                        {VK_IMAGE_ASPECT_COLOR_BIT, level, 1, 0, faceCount});
                }
                // The lookup table is drawn by every level, over the bands of the one before.
                VkMemoryBarrier written = vkStruct<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
                written.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
                written.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
                vk().vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                                          VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, 0, 1, &written, 0, nullptr, 0, nullptr);
                vulkan.bindDescriptorSet(commandBuffer, targets.pipelineLayout, targets.set);
                vk().vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, targets.pipeline);
                vk().vkCmdPushConstants(commandBuffer, targets.pipelineLayout, VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                                        sizeof(FilterParameters), &parameters);
                vulkan.beginRenderPass(commandBuffer, targets.renderPass, framebuffer, {{0, 0}, {side, side}}, {},
                                       VK_SUBPASS_CONTENTS_INLINE);
                for (std::uint32_t first = top; first < side; first += filterBandTile) {
                    const std::uint32_t height = std::min({rows, filterBandTile - top, side - first});
                    const VkRect2D slice{{0, static_cast<std::int32_t>(first)}, {side, height}};
                    vk().vkCmdSetScissor(commandBuffer, 0, 1, &slice);
                    vk().vkCmdDraw(commandBuffer, 3, 1, 0, 0);
                }
                vk().vkCmdEndRenderPass(commandBuffer);
            });
        }
    }
}

}  // namespace

std::optional<RunSizes> deriveRunSizes(const SampleOptions& options, std::uint32_t panoramaHeight) {
    const std::uint32_t side = options.cubemap_resolution != 0 ? options.cubemap_resolution : panoramaHeight / 2;
    if (side == 0) return std::nullopt;
    const std::uint32_t unfilteredLevels = floorLog2(side) + 1;
    std::uint32_t outputLevels = 1;
    if (options.distribution != static_cast<std::uint32_t>(Distribution::Lambertian)) {
        outputLevels = options.mip_level_count != 0 ? options.mip_level_count : floorLog2(side);
    }
    // Checked before any shift by M − 1: a level count of 32 or more, or 0
    // for a side of 1, has no level to shift to.
    if (outputLevels == 0 || outputLevels > unfilteredLevels) return std::nullopt;
    return RunSizes{side, unfilteredLevels, outputLevels};
}

std::uint32_t filterBandRows(std::uint32_t side, std::uint32_t sampleCount) {
    const std::uint64_t runs = (std::uint64_t{side} + filterBandTile - 1) / filterBandTile;
    const std::uint64_t perRow = std::max<std::uint64_t>(std::uint64_t{side} * faceCount * sampleCount * runs, 1);
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(filterBandSamples / perRow, 1, std::clamp(side, 1u, filterBandTile)));
}

FilterParameters filterParameters(const SampleOptions& options, const RunSizes& sizes, std::uint32_t level) {
    const float roughness =
        sizes.outputLevels == 1 ? 0.0f : static_cast<float>(level) / static_cast<float>(sizes.outputLevels - 1);
    return {roughness, options.sample_count, level, sizes.side, options.lod_bias, options.distribution};
}

ResultCode sample(const SampleOptions& options) {
    vkHelper vulkan;
    std::optional<std::string> cachePath;
    if (options.pipeline_cache_enabled && options.pipeline_cache_path != nullptr) {
        cachePath = options.pipeline_cache_path;
    }
    checkStep(vulkan.initialize(0, 1, options.debug_output, cachePath), "initialising Vulkan",
              ResultCode::VulkanInitializationFailed);

    VkImage panorama = VK_NULL_HANDLE;
    if (const ResultCode uploaded = uploadImage(vulkan, options.input_path, panorama);
        uploaded != ResultCode::Success) {
        return uploaded;
    }
    const std::uint32_t panoramaHeight = vulkan.getCreateInfo(panorama)->extent.height;

    VkShaderModule vertexShader = VK_NULL_HANDLE;
    VkShaderModule filterShader = VK_NULL_HANDLE;
    if (const ResultCode compiled =
            compileShader(vulkan, fullscreenVertexSource, "main", vertexShader, ShaderCompiler::Stage::Vertex);
        compiled != ResultCode::Success) {
        return compiled;
    }
    if (const ResultCode compiled =
            compileShader(vulkan, filterSource, "filterCubeMap", filterShader, ShaderCompiler::Stage::Fragment);
        compiled != ResultCode::Success) {
        return compiled;
    }

    const std::optional<RunSizes> sizes = deriveRunSizes(options, panoramaHeight);
    if (!sizes) {
        std::puts("Error: CubemapResolution incompatible with MipmapCount");
        return ResultCode::InvalidArgument;
    }

    FilterTargets targets;
    createImages(vulkan, *sizes, targets);
    createFilterPipeline(vulkan, *sizes, vertexShader, filterShader, targets);

    std::puts("Transform panorama image to cube map");
    ResultCode recorded = ResultCode::Success;
    submitBatch(vulkan, "the cube map passes", [&](VkCommandBuffer commandBuffer) {
        recorded = panoramaToCubemap(vulkan, commandBuffer, vertexShader, panorama, targets.inputCubeMap);
        if (recorded != ResultCode::Success) return;
        std::puts("Generating mipmap levels");
        generateMipmapLevels(vulkan, commandBuffer, targets.inputCubeMap, sizes->unfilteredLevels, sizes->side,
                             VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
        vulkan.imageBarrier(commandBuffer, targets.lookupTable, VK_IMAGE_LAYOUT_UNDEFINED,
                            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0,
                            VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
    });
    if (recorded != ResultCode::Success) {
        std::puts("Failed to transform panorama image to cube map");
        return recorded;
    }

    std::puts(filteringMessage(options.distribution));
    runFilterPasses(vulkan, options, *sizes, targets);

    VkImage result = targets.outputCubeMap;
    VkImageLayout resultLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    if (options.target_format != VK_FORMAT_R32G32B32A32_SFLOAT) {
        VkImage converted = VK_NULL_HANDLE;
        submitBatch(vulkan, "the format conversion", [&](VkCommandBuffer commandBuffer) {
            recorded = convertVkFormat(vulkan, commandBuffer, targets.outputCubeMap, converted,
                                       static_cast<VkFormat>(options.target_format), VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
        });
        if (recorded != ResultCode::Success) {
            std::puts("Failed to convert Image ");
            return recorded;
        }
        result = converted;
        resultLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    }

    bool downloaded = downloadCubemap(vulkan, result, options.output_cubemap_path, resultLayout) == ResultCode::Success;
    if (downloaded && options.output_lut_path != nullptr) {
        downloaded = download2DImage(vulkan, targets.lookupTable, options.output_lut_path,
                                     VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL) == ResultCode::Success;
    }
    if (!downloaded) {
        std::puts("Failed to download Image ");
        return ResultCode::VulkanError;
    }
    return ResultCode::Success;
}

}  // namespace IBLLib
