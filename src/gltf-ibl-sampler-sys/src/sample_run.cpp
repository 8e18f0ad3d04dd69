/*
 * Runs one whole filtering job on the GPU: a panorama file is uploaded, drawn onto the six faces
 * of a cube map and given mip levels, then filtered level by level into an output cube map and a
 * lookup table, which are written to files. `sample` drives the steps in order, and
 * `FilterTargets` carries the images, views and pipeline between them. The steps depend on each
 * other through image layouts: each one expects the layout that the one before left. GPU work goes
 * through `submitBatch` in pieces, so a stop request is noticed between them. The size and weight
 * helpers do plain arithmetic and touch no GPU state.
 */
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
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace IBLLib {
namespace {

constexpr std::uint32_t faceCount = 6;

// Shifts right until 1 is left and counts the shifts: 5 goes to 2 and then 1, which gives 2. Both
// 0 and 1 give 0, as the loop does not start for them.
std::uint32_t floorLog2(std::uint32_t value) {
    std::uint32_t log = 0;
    while (value > 1) {
        value >>= 1;
        ++log;
    }
    return log;
}

// The number is cast to the enum unchecked. A value that matches none of the cases leaves the
// switch and reaches the last return, so the caller gets a printable string for it too.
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
    // A framebuffer attachment must show a single mip level, so each level and face has its own
    // view.
    std::vector<std::vector<VkImageView>> outputViews;  // [level][face]
    VkImage lookupTable = VK_NULL_HANDLE;
    /// The passes' sums of the lookup table, in floats, rounded into `lookupTable` at the end.
    VkImage lookupSums = VK_NULL_HANDLE;
    VkImageView lookupSumsView = VK_NULL_HANDLE;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    VkDescriptorSet set = VK_NULL_HANDLE;
    VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
};

void createImages(vkHelper& vulkan, const RunSizes& sizes, FilterTargets& targets) {
    const std::uint32_t side = sizes.side;
    VkSamplerCreateInfo samplerInfo{};
    vkHelper::fillSamplerCreateInfo(samplerInfo);
    // The limit lies above the last level's index, so the sampler cuts off no level: a side of 256
    // has levels 0 to 8, and maxLod is 10.
    samplerInfo.maxLod = static_cast<float>(sizes.unfilteredLevels + 1);
    checkStep(vulkan.createSampler(targets.sampler, samplerInfo), "creating the cube map sampler");

    // The cube map is drawn by the panorama pass, is both source and target of the mip blits, and
    // is then sampled by the filter passes, so it needs all four usages.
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

    // There is no transfer-destination usage here, because the levels are filled by drawing alone.
    // The transfer-source usage serves the format conversion.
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

    // The 8-bit table is filled by the blit in `recordLookupTable` and never drawn to, hence the
    // two transfer usages and no view.
    checkStep(vulkan.createImage2DAndAllocate(targets.lookupTable, side, side, VK_FORMAT_R8G8B8A8_UNORM,
                                              VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT),
              "allocating the lookup table image");
    // The sums have the side of level 0, so the same image can be attached at every level; a
    // framebuffer may be smaller than its attachments.
    checkStep(vulkan.createImage2DAndAllocate(targets.lookupSums, side, side, VK_FORMAT_R32G32B32A32_SFLOAT,
                                              VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT),
              "allocating the lookup table image");
    checkStep(vulkan.createImageView(targets.lookupSumsView, targets.lookupSums), "creating the lookup table's view");
}

void createFilterPipeline(vkHelper& vulkan, const RunSizes& sizes, VkShaderModule vertexShader,
                          VkShaderModule filterShader, FilterTargets& targets) {
    // Each pass draws one band over the whole level and keeps what the passes before it drew.
    RenderPassDesc renderPassDesc;
    // The bound is inclusive: attachments 0 to 5 are the cube faces and 6 is the lookup table's
    // sums. The framebuffers in `runFilterPasses` list their views in this same order.
    for (std::uint32_t attachment = 0; attachment <= faceCount; ++attachment) {
        renderPassDesc.addAttachment(VK_FORMAT_R32G32B32A32_SFLOAT, VK_ATTACHMENT_LOAD_OP_LOAD, VK_ATTACHMENT_STORE_OP_STORE,
                                     VK_SAMPLE_COUNT_1_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    }
    checkStep(vulkan.createRenderPass(targets.renderPass, renderPassDesc.getInfo()), "creating the filter render pass");

    DescriptorSetInfo setInfo;
    // The set is written before the cube map has any content. The layout named here is the one
    // `generateMipmapLevels` leaves at its end, and the image must be in it by the time a filter
    // pass draws.
    setInfo.addCombinedImageSampler(targets.sampler, targets.inputCubeMapView, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                                    1, VK_SHADER_STAGE_FRAGMENT_BIT);
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    checkStep(setInfo.create(vulkan, setLayout, targets.set), "creating the filter descriptor set");
    vulkan.updateDescriptorSets(setInfo.getWrites());
    // Stage, offset and size must agree with the vkCmdPushConstants call in `runFilterPasses`,
    // which pushes the whole struct.
    const VkPushConstantRange pushConstants{VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(FilterParameters)};
    checkStep(vulkan.createPipelineLayout(targets.pipelineLayout, setLayout, {pushConstants}),
              "creating the filter pipeline layout");

    GraphicsPipelineDesc pipelineDesc;
    pipelineDesc.addShaderStage(vertexShader, VK_SHADER_STAGE_VERTEX_BIT, "main");
    pipelineDesc.addShaderStage(filterShader, VK_SHADER_STAGE_FRAGMENT_BIT, "filterCubeMap");
    // All seven attachments blend by adding, since a pass draws only its own samples' share and
    // the earlier shares must stay in the sum.
    pipelineDesc.addColorBlendAttachment(addingColorBlendAttachment(), faceCount + 1);
    pipelineDesc.setRenderPass(targets.renderPass);
    pipelineDesc.setPipelineLayout(targets.pipelineLayout);
    // The viewport keeps level 0's size at every level, so a smaller level's framebuffer holds
    // only a corner of it: with a side of 256, level 2 shows 64 of the 256 rows. The shader
    // receives the level in its parameters.
    pipelineDesc.setViewportExtent(sizes.side, sizes.side);
    // With a dynamic scissor one pipeline serves every band, but the scissor has to be set in each
    // command buffer before it draws.
    pipelineDesc.addDynamicState(VK_DYNAMIC_STATE_SCISSOR);
    checkStep(vulkan.createPipeline(targets.pipeline, pipelineDesc.getInfo()), "creating the filter pipeline");
}

/// Clears `slice` of the six faces and the lookup table, inside the filter render pass.
void clearSlice(VkCommandBuffer commandBuffer, const VkRect2D& slice) {
    // The zero initialisation also sets the clear colours, so every sum starts from 0 in all four
    // channels.
    VkClearAttachment clears[faceCount + 1]{};
    for (std::uint32_t attachment = 0; attachment <= faceCount; ++attachment) {
        clears[attachment].aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
        clears[attachment].colorAttachment = attachment;
    }
    // vkCmdClearAttachments ignores the scissor and clears just this rectangle, so the call may
    // come before the band's scissor is set. The rectangle covers layer 0 only, as each face is an
    // attachment of its own.
    const VkClearRect rect{slice, 0, 1};
    vk().vkCmdClearAttachments(commandBuffer, faceCount + 1, clears, 1, &rect);
}

/// Submits `record`'s commands and waits for them, then looks at the stop
/// request.
template <class Record>
void submitBatch(vkHelper& vulkan, const char* step, const Record& record) {
    // `record` is called exactly once, before this function returns, so a lambda may capture the
    // caller's locals by reference. It has no way to cancel the batch: whatever it has recorded is
    // submitted, and a caller that can fail must keep its own result and check it afterwards.
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    checkStep(vulkan.createCommandBuffer(commandBuffer), std::string("creating the command buffer of ") + step);
    checkStep(vulkan.beginCommandBuffer(commandBuffer, VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT),
              std::string("beginning the command buffer of ") + step);
    record(commandBuffer);
    checkStep(vulkan.endCommandBuffer(commandBuffer), std::string("ending the command buffer of ") + step);
    checkStep(vulkan.executeCommandBuffer(commandBuffer), std::string("running ") + step);
    // The buffer is released before the stop request is looked at, so that leaving from the check
    // does not leave this batch's buffer behind.
    vulkan.destroyCommandBuffer(commandBuffer);
    vorrik_utils::check_interrupt();
}

/// Draws the filter passes from the smallest level to level 0, so that the
/// last, full-size pass leaves the complete lookup table; each level in
/// bands, one submission for each band and run of `filterPassSamples`
/// samples: band k holds rows k·r to k·r + r − 1 of every run of
/// `filterBandTile` rows (r = `filterBandRows`), one draw each, so that a CPU
/// device keeps all its tiles, and so all its threads, busy. A band's first
/// pass clears it; each pass adds its samples' share.
void runFilterPasses(vkHelper& vulkan, const SampleOptions& options, const RunSizes& sizes, const FilterTargets& targets) {
    const std::uint32_t passSamples = std::min(options.sample_count, filterPassSamples);
    // The test compares before it decrements, so an unsigned counter can reach 0 without wrapping:
    // 3 levels are visited as 2, 1, 0.
    for (std::uint32_t level = sizes.outputLevels; level-- > 0;) {
        // `deriveRunSizes` admits no more levels than the side has halvings, so this shift gives
        // at least 1.
        const std::uint32_t side = sizes.side >> level;
        std::vector<VkImageView> attachments = targets.outputViews[level];
        attachments.push_back(targets.lookupSumsView);
        VkFramebuffer framebuffer = VK_NULL_HANDLE;
        checkStep(vulkan.createFramebuffer(framebuffer, targets.renderPass, side, side, attachments),
                  "creating the filter framebuffers");
        // Computed once for each level, because finding the weight loops over all samples. The
        // batches below change only the sample range.
        FilterParameters parameters = filterParameters(options, sizes, level);
        const std::uint32_t rows = filterBandRows(side, passSamples);
        // `top` is the band's offset inside a tile, not a row of the image. If a tile had 64 rows
        // and a band 16, it would take 0, 16, 32 and 48, and on a side of 256 each submission
        // would draw four slices, 64 rows apart.
        for (std::uint32_t top = 0; top < std::min(side, filterBandTile); top += rows) {
            for (std::uint32_t first = 0; first < options.sample_count; first += passSamples) {
                parameters.firstSample = first;
                // The last run takes what is left: 1000 samples in runs of 256 give 0 to 256, 256
                // to 512, 512 to 768 and 768 to 1000, the end being exclusive.
                parameters.sampleEnd = first + std::min(passSamples, options.sample_count - first);
                submitBatch(vulkan, "the filter passes", [&](VkCommandBuffer commandBuffer) {
                    // Moving an image out of the undefined layout may discard its content, so this
                    // happens only in the level's first batch. Repeated later, it could lose the
                    // bands and samples already drawn.
                    if (top == 0 && first == 0) {
                        vulkan.imageBarrier(commandBuffer, targets.outputCubeMap, VK_IMAGE_LAYOUT_UNDEFINED,
                                            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                                            VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                                            VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                                            {VK_IMAGE_ASPECT_COLOR_BIT, level, 1, 0, faceCount});
                    }
                    // The lookup table is drawn by every level, and every pass adds to what the one before drew.
                    VkMemoryBarrier written = vkStruct<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
                    written.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
                    // Loading the attachment and blending into it both read it, so the read access
                    // is needed as well as the write.
                    written.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
                    vk().vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                                              VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, 0, 1, &written, 0, nullptr, 0, nullptr);
                    vulkan.bindDescriptorSet(commandBuffer, targets.pipelineLayout, targets.set);
                    vk().vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, targets.pipeline);
                    vk().vkCmdPushConstants(commandBuffer, targets.pipelineLayout, VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                                            sizeof(FilterParameters), &parameters);
                    vulkan.beginRenderPass(commandBuffer, targets.renderPass, framebuffer, {{0, 0}, {side, side}}, {},
                                           VK_SUBPASS_CONTENTS_INLINE);
                    for (std::uint32_t sliceTop = top; sliceTop < side; sliceTop += filterBandTile) {
                        // The slice ends at whichever comes first: the band's height, the end of
                        // the tile or the end of the image. With tiles of 64 and bands of 24, the
                        // band at 48 is cut to 16 rows; on a side of 100, the band at 24 has its
                        // second slice at row 88, cut to 12.
                        const std::uint32_t height = std::min({rows, filterBandTile - top, side - sliceTop});
                        const VkRect2D slice{{0, static_cast<std::int32_t>(sliceTop)}, {side, height}};
                        // Only the first run of samples clears, as later runs would wipe out the
                        // sums. The clear also removes what a smaller level drew into these rows
                        // of the lookup table.
                        if (first == 0) clearSlice(commandBuffer, slice);
                        vk().vkCmdSetScissor(commandBuffer, 0, 1, &slice);
                        // Three vertices without a vertex buffer make one triangle, and the
                        // scissor limits the drawing to the slice.
                        vk().vkCmdDraw(commandBuffer, 3, 1, 0, 0);
                    }
                    vk().vkCmdEndRenderPass(commandBuffer);
                });
            }
        }
    }
}

/// Records the lookup table's sums rounded into its 8-bit image, left
/// transfer-destination-optimal.
void recordLookupTable(vkHelper& vulkan, VkCommandBuffer commandBuffer, const RunSizes& sizes, const FilterTargets& targets) {
    // Waits for the last filter pass's writes. The sums are expected in the colour attachment
    // layout, where `sample` put them before filtering and where the passes keep them.
    vulkan.imageBarrier(commandBuffer, targets.lookupSums, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                        VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                        VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT);
    vulkan.imageBarrier(commandBuffer, targets.lookupTable, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                        VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT);
    // The first offsets stay zero, so with the second ones the blit covers the full square of
    // level 0.
    VkImageBlit blit{};
    blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    blit.srcOffsets[1] = {static_cast<std::int32_t>(sizes.side), static_cast<std::int32_t>(sizes.side), 1};
    blit.dstSubresource = blit.srcSubresource;
    blit.dstOffsets[1] = blit.srcOffsets[1];
    // A blit converts between formats, which a plain image copy does not: the floats are clamped
    // to 0 to 1 and rounded to 8 bits, so 0.2 becomes 51 and 1.5 becomes 255. Source and target
    // have the same size, so nearest filtering takes each texel as it is.
    vk().vkCmdBlitImage(commandBuffer, targets.lookupSums, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, targets.lookupTable,
                        VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_NEAREST);
}

/// N·L of sample `index` at `roughness` for a view along the
/// normal, as the shader's `getImportanceSample` and `filterColor` find it.
float acceptedWeight(std::uint32_t distribution, std::uint32_t index, float roughness) {
    // Swaps halves, bytes, nibbles, bit pairs and single bits in turn, which reverses all 32 bits.
    // Scaled by 2 to the power of −32, indices 0, 1, 2 and 3 become 0, 0.5, 0.25 and 0.75, so any
    // first run of samples is spread over the whole range.
    std::uint32_t reversed = index;
    reversed = (reversed << 16u) | (reversed >> 16u);
    reversed = ((reversed & 0x00ff00ffu) << 8u) | ((reversed & 0xff00ff00u) >> 8u);
    reversed = ((reversed & 0x0f0f0f0fu) << 4u) | ((reversed & 0xf0f0f0f0u) >> 4u);
    reversed = ((reversed & 0x33333333u) << 2u) | ((reversed & 0xccccccccu) >> 2u);
    reversed = ((reversed & 0x55555555u) << 1u) | ((reversed & 0xaaaaaaaau) >> 1u);
    const float xi = static_cast<float>(reversed) * 2.3283064365386963e-10f;
    const float alpha = roughness * roughness;
    float cosTheta = 1.0f;
    if (distribution == static_cast<std::uint32_t>(Distribution::GGX)) {
        // At roughness 1 this is the root of 1 − xi: index 2 has xi 0.25, a squared cosine of 0.75
        // and so a weight of about 0.5, while index 3 has a squared cosine of 0.25 and ends at
        // weight 0.
        cosTheta = std::clamp(std::sqrt((1.0f - xi) / (1.0f + (alpha * alpha - 1.0f) * xi)), 0.0f, 1.0f);
    } else {
        // At roughness 0 the exponent is 0, so the sine is 1 for every xi and every weight is 0.
        // `filterParameters` has a fallback for that sum.
        const float sinTheta = std::pow(xi, alpha / (2.0f * alpha + 1.0f));
        cosTheta = std::sqrt(std::max(1.0f - sinTheta * sinTheta, 0.0f));
    }
    // L is H's reflection of the normal: N·L = 2 (N·H)² − 1.
    return std::max(2.0f * cosTheta * cosTheta - 1.0f, 0.0f);
}

}  // namespace

std::optional<RunSizes> deriveRunSizes(const SampleOptions& options, std::uint32_t panoramaHeight) {
    // A resolution of 0 means half the panorama's height: 1024 rows give a side of 512. A height
    // of 1 without a set resolution gives 0, which is refused.
    const std::uint32_t side = options.cubemap_resolution != 0 ? options.cubemap_resolution : panoramaHeight / 2;
    if (side == 0) return std::nullopt;
    const std::uint32_t unfilteredLevels = floorLog2(side) + 1;
    std::uint32_t outputLevels = 1;
    if (options.distribution != static_cast<std::uint32_t>(Distribution::Lambertian)) {
        // By default the chain stops one level short of the full one: a side of 512 has 10
        // unfiltered levels down to 1×1, but 9 output levels down to 2×2. Lambertian always has
        // one level and ignores `mip_level_count`.
        outputLevels = options.mip_level_count != 0 ? options.mip_level_count : floorLog2(side);
    }
    // Checked before any shift by M − 1: a level count of 32 or more, or 0
    // for a side of 1, has no level to shift to.
    if (outputLevels == 0 || outputLevels > unfilteredLevels) return std::nullopt;
    return RunSizes{side, unfilteredLevels, outputLevels};
}

std::uint32_t filterBandRows(std::uint32_t side, std::uint32_t sampleCount) {
    // Rounds up, so that a partly filled last tile counts as a run: with tiles of 64 rows, a side
    // of 100 has 2.
    const std::uint64_t runs = (std::uint64_t{side} + filterBandTile - 1) / filterBandTile;
    // The samples taken when a band is one row high: that row's pixels on six faces, times the
    // samples, in every tile. It needs 64 bits, since a side of 8192 with 1024 samples and 128
    // tiles already passes 6.4 billion. The minimum of 1 keeps the division below defined when a
    // factor is 0.
    const std::uint64_t perRow = std::max<std::uint64_t>(std::uint64_t{side} * faceCount * sampleCount * runs, 1);
    // A band has at least one row, even if that row alone exceeds the budget, and at most a tile
    // or the whole side. The inner clamp keeps the upper bound from falling below the lower one
    // for a side of 0.
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(filterBandSamples / perRow, 1, std::clamp(side, 1u, filterBandTile)));
}

FilterParameters filterParameters(const SampleOptions& options, const RunSizes& sizes, std::uint32_t level) {
    // Roughness rises evenly from 0 at level 0 to 1 at the last: 5 levels give 0, 0.25, 0.5, 0.75
    // and 1. A single level is handled apart, as it would divide by zero.
    const float roughness =
        sizes.outputLevels == 1 ? 0.0f : static_cast<float>(level) / static_cast<float>(sizes.outputLevels - 1);
    double weight = 0.0;
    if (options.distribution != static_cast<std::uint32_t>(Distribution::Lambertian)) {
        // Adds up the weights of all samples of the level, not of one pass, so the value is the
        // same in every pass. GGX with 4 samples at roughness 1 gives 1 + 0 + 0.5 + 0, about 1.5.
        for (std::uint32_t i = 0; i < options.sample_count; ++i) weight += acceptedWeight(options.distribution, i, roughness);
    }
    // Lambertian skips the loop, and Charlie at roughness 0 adds only zeros. Both then use the
    // sample count, so the weight is not 0 when there are samples.
    const auto filterWeight = static_cast<float>(weight != 0.0 ? weight : options.sample_count);
    // The sample range starts out as the whole run, 0 to `sample_count`; `runFilterPasses` narrows
    // it for each batch.
    return {roughness, options.sample_count, level, sizes.side, options.lod_bias, options.distribution, 0, options.sample_count, filterWeight};
}

ResultCode sample(const SampleOptions& options) {
    vkHelper vulkan;
    std::optional<std::string> cachePath;
    // The path is tested for null because building a std::string from a null pointer is undefined.
    // Without both conditions the helper receives an empty optional.
    if (options.pipeline_cache_enabled && options.pipeline_cache_path != nullptr) {
        cachePath = options.pipeline_cache_path;
    }
    checkStep(vulkan.initialize(0, 1, options.debug_output, cachePath), "initialising Vulkan",
              ResultCode::VulkanInitializationFailed);

    VkImage panorama = VK_NULL_HANDLE;
    // An unreadable or undecodable panorama does not come back as a result here: `uploadImage`
    // throws `SampleFailure`, which passes through this function to its caller.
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

    // Sizes wait for the upload because the default side comes from the panorama's height, so a
    // bad level count is reported only after the image and both shaders are ready.
    const std::optional<RunSizes> sizes = deriveRunSizes(options, panoramaHeight);
    if (!sizes) {
        std::puts("Error: CubemapResolution incompatible with MipmapCount");
        return ResultCode::InvalidArgument;
    }

    FilterTargets targets;
    // The images come first, since the pipeline's descriptor set refers to the sampler and the
    // cube map's view.
    createImages(vulkan, *sizes, targets);
    createFilterPipeline(vulkan, *sizes, vertexShader, filterShader, targets);

    std::puts("Transform panorama image to cube map");
    ResultCode recorded = ResultCode::Success;
    submitBatch(vulkan, "the cube map passes", [&](VkCommandBuffer commandBuffer) {
        recorded = panoramaToCubemap(vulkan, commandBuffer, vertexShader, panorama, targets.inputCubeMap);
        // Returning here does not stop the submission. `panoramaToCubemap` reports its failures
        // before it records any command, so an empty buffer runs and `recorded` is checked after
        // the batch.
        if (recorded != ResultCode::Success) return;
        std::puts("Generating mipmap levels");
        generateMipmapLevels(vulkan, commandBuffer, targets.inputCubeMap, sizes->unfilteredLevels, sizes->side,
                             VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
        // The sums are moved out of the undefined layout once, here, and not for each level,
        // because all levels share this image.
        vulkan.imageBarrier(commandBuffer, targets.lookupSums, VK_IMAGE_LAYOUT_UNDEFINED,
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
    // The first batch of each level moved it to this layout, so the whole filtered cube map is in
    // it now.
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
        // `convertVkFormat` leaves its target as a blit destination, while an unconverted result
        // is still a colour attachment. The download has to be told which of the two it gets.
        resultLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    }

    bool downloaded = downloadCubemap(vulkan, result, options.output_cubemap_path, resultLayout) == ResultCode::Success;
    // The sums are rounded only if a table is wanted and the cube map has been written; otherwise
    // the 8-bit image is never filled.
    if (downloaded && options.output_lut_path != nullptr) {
        submitBatch(vulkan, "the lookup table's rounding",
                    [&](VkCommandBuffer commandBuffer) { recordLookupTable(vulkan, commandBuffer, *sizes, targets); });
        downloaded = download2DImage(vulkan, targets.lookupTable, options.output_lut_path,
                                     VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL) == ResultCode::Success;
    }
    // Whatever code a failed download gave, the caller receives `VulkanError`.
    if (!downloaded) {
        std::puts("Failed to download Image ");
        return ResultCode::VulkanError;
    }
    return ResultCode::Success;
}

}  // namespace IBLLib
