/*
 * Records GPU commands and derives the barriers between them from the last access remembered in
 * each buffer and in each mip level of an image. The copy, fill, clear_image and begin_rendering
 * methods call use themselves, while binds, draws and dispatches do not, so their resources must
 * be passed to use first. The remembered state changes while recording, so it matches the GPU only
 * if commands run in the order they were recorded. Frame owns the recorder for one command buffer,
 * adds read-backs through staging buffers, and submits itself on destruction if it is still open.
 */
#include "render_platform/gpu/frame.hpp"

#include "render_platform/gpu/vk_low_level.hpp"

#include <vorrik_log/log.hpp>
#include <vorrik_utils/error.hpp>

#include <fmt/format.h>

#include <array>

namespace render_platform::gpu {
namespace {

// One side of a barrier: which stages touch the resource, how, and the image layout they need.
// VK_IMAGE_LAYOUT_UNDEFINED marks an access that images cannot be used with.
struct AccessInfo {
    VkPipelineStageFlags2 stages;
    VkAccessFlags2 access;
    VkImageLayout layout;
    bool write;
};

// An Access value does not say which shader stage reads or writes, so barriers cover all three of
// these.
constexpr VkPipelineStageFlags2 shader_stages = VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT |
                                                VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT |
                                                VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT;

// Gives the same description whether the access is the source or the destination of a barrier. A
// new Access value needs a case here, otherwise it falls through to an empty result that
// synchronises nothing.
AccessInfo access_info(Access access) {
    switch (access) {
        case Access::none:
            return {VK_PIPELINE_STAGE_2_NONE, VK_ACCESS_2_NONE, VK_IMAGE_LAYOUT_UNDEFINED, false};
        case Access::vertex:
            return {VK_PIPELINE_STAGE_2_VERTEX_ATTRIBUTE_INPUT_BIT, VK_ACCESS_2_VERTEX_ATTRIBUTE_READ_BIT,
                    VK_IMAGE_LAYOUT_UNDEFINED, false};
        case Access::index:
            return {VK_PIPELINE_STAGE_2_INDEX_INPUT_BIT, VK_ACCESS_2_INDEX_READ_BIT, VK_IMAGE_LAYOUT_UNDEFINED, false};
        case Access::indirect:
            return {VK_PIPELINE_STAGE_2_DRAW_INDIRECT_BIT, VK_ACCESS_2_INDIRECT_COMMAND_READ_BIT,
                    VK_IMAGE_LAYOUT_UNDEFINED, false};
        case Access::uniform:
            return {shader_stages, VK_ACCESS_2_UNIFORM_READ_BIT, VK_IMAGE_LAYOUT_UNDEFINED, false};
        // This layout suits colour and depth images alike, so sampling a depth image needs no
        // separate access.
        case Access::sampled:
            return {shader_stages, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT, VK_IMAGE_LAYOUT_READ_ONLY_OPTIMAL, false};
        case Access::storage_read:
            return {shader_stages, VK_ACCESS_2_SHADER_STORAGE_READ_BIT, VK_IMAGE_LAYOUT_GENERAL, false};
        // The read bit is included because a shader may read back what it stores. As this counts
        // as a write, two storage_write uses in a row get a barrier between them.
        case Access::storage_write:
            return {shader_stages, VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
                    VK_IMAGE_LAYOUT_GENERAL, true};
        case Access::color_attachment:
            return {VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                    VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT,
                    VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, true};
        // Depth is loaded and tested in the early stage and may be written or stored in the late
        // one, so a barrier has to name both.
        case Access::depth_attachment:
            return {VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT,
                    VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
                    VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, true};
        case Access::copy_src:
            return {VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_READ_BIT, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                    false};
        // The clear stage is included because fill_buffer and clear_image also go through this
        // access.
        case Access::copy_dst:
            return {VK_PIPELINE_STAGE_2_COPY_BIT | VK_PIPELINE_STAGE_2_CLEAR_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                    VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, true};
        case Access::host_read:
            return {VK_PIPELINE_STAGE_2_HOST_BIT, VK_ACCESS_2_HOST_READ_BIT, VK_IMAGE_LAYOUT_UNDEFINED, false};
        // Presentation is ordered by semaphores rather than by pipeline stages, so just the layout
        // change matters here.
        case Access::present:
            return {VK_PIPELINE_STAGE_2_NONE, VK_ACCESS_2_NONE, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, false};
    }
    return {};
}

VkImageAspectFlags aspect_of(Format format) {
    return format_info(format).depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
}

// Describes a copy of one whole mip level of one layer. Row length and image height stay zero,
// which Vulkan takes as tightly packed rows, the same packing that layer_bytes assumes in the
// callers' size checks.
VkBufferImageCopy layer_copy(const Image& image, std::uint32_t layer, std::uint64_t offset, std::uint32_t mip = 0) {
    VkBufferImageCopy copy{};
    copy.bufferOffset = offset;
    copy.imageSubresource = {aspect_of(image.format()), mip, layer, 1};
    copy.imageExtent = {mip_extent(image.width(), mip), mip_extent(image.height(), mip), 1};
    return copy;
}

}  // namespace

// Records a barrier when the buffer has an earlier use and at least one of the two accesses
// writes. For example, copy_dst followed by vertex makes the vertex input stage wait for the
// transfer write and see its data. The new access is stored even when no barrier is recorded.
void CommandRecorder::use(const Buffer& buffer, Access access) {
    detail::UseState& use = buffer.state().use;
    const AccessInfo before = access_info(use.last);
    const AccessInfo after = access_info(access);
    // The old access is saved first because use refers to the buffer's own state, which the next
    // line overwrites.
    const Access previous = use.last;
    use.last = access;
    if (previous == Access::none || (!before.write && !after.write)) return;
    auto barrier = vk_struct<VkBufferMemoryBarrier2>(VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER_2);
    barrier.srcStageMask = before.stages;
    barrier.srcAccessMask = before.access;
    barrier.dstStageMask = after.stages;
    barrier.dstAccessMask = after.access;
    // Ignoring the queue families means that ownership does not move between queues.
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.buffer = buffer.handle();
    // State is kept for the buffer as a whole, so the barrier covers the whole buffer, even if the
    // next command touches a small part.
    barrier.size = VK_WHOLE_SIZE;
    auto dependency = vk_struct<VkDependencyInfo>(VK_STRUCTURE_TYPE_DEPENDENCY_INFO);
    dependency.bufferMemoryBarrierCount = 1;
    dependency.pBufferMemoryBarriers = &barrier;
    vkCmdPipelineBarrier2(commands_, &dependency);
}

void CommandRecorder::use(const Image& image, Access access) { use(image, 0, image.desc().mip_levels, access); }

// Brings a range of mip levels to the layout and access the next commands need. The range is
// half-open: base_mip 2 with mip_count 3 covers levels 2, 3 and 4. Empty ranges and ranges past
// the last level throw before any state changes.
void CommandRecorder::use(const Image& image, std::uint32_t base_mip, std::uint32_t mip_count, Access access) {
    const std::uint32_t end = base_mip + mip_count;
    if (mip_count == 0 || end > image.desc().mip_levels)
        throw GpuError(fmt::format("use of mips {}..{} of image \"{}\": it has {} levels", base_mip, end, image.desc().label,
                                   image.desc().mip_levels));
    const AccessInfo after = access_info(access);
    // Access::none and the buffer accesses have no layout, so an image could not be moved to a
    // valid one.
    if (after.layout == VK_IMAGE_LAYOUT_UNDEFINED)
        vorrik_utils::panic("image \"{}\" used through a buffer-only access", image.desc().label);
    auto& levels = image.state().levels;
    // One barrier per run of levels that were last used alike.
    std::array<VkImageMemoryBarrier2, kMaxMipLevels> barriers;
    std::uint32_t count = 0;
    // Suppose levels 0 and 1 were last used as copy_dst and levels 2 and 3 as sampled, and the new
    // access is sampled. The first pass finds run_end = 2 and records a barrier for two levels;
    // the second finds run_end = 4 and records none, since reads_alike holds.
    for (std::uint32_t mip = base_mip; mip < end;) {
        const detail::UseState use = levels[mip];
        std::uint32_t run_end = mip + 1;
        while (run_end < end && levels[run_end] == use) ++run_end;
        const AccessInfo before = access_info(use.last);
        // Even between two reads a layout change needs a barrier. A level without an earlier use
        // gets one too, so that it enters the required layout.
        const bool reads_alike = use.layout == after.layout && !before.write && !after.write && use.last != Access::none;
        if (!reads_alike) {
            VkImageMemoryBarrier2& barrier = barriers[count++];
            barrier = vk_struct<VkImageMemoryBarrier2>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2);
            barrier.srcStageMask = before.stages;
            barrier.srcAccessMask = before.access;
            barrier.dstStageMask = after.stages;
            barrier.dstAccessMask = after.access;
            // The old layout comes from the tracked state, not from before.layout. If it is
            // VK_IMAGE_LAYOUT_UNDEFINED, the driver may discard the level's contents.
            barrier.oldLayout = use.layout;
            barrier.newLayout = after.layout;
            barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            barrier.image = image.handle();
            // Layers are not tracked separately, so the barrier takes in all of them, even when
            // the following command touches one.
            barrier.subresourceRange = {aspect_of(image.format()), mip, run_end - mip, 0, VK_REMAINING_ARRAY_LAYERS};
        }
        // This runs for skipped runs as well, so the levels remember their latest access. It must
        // follow the barrier, which is built from the old state.
        for (std::uint32_t level = mip; level < run_end; ++level) levels[level] = detail::UseState{access, after.layout};
        mip = run_end;
    }
    if (count == 0) return;
    auto dependency = vk_struct<VkDependencyInfo>(VK_STRUCTURE_TYPE_DEPENDENCY_INFO);
    dependency.imageMemoryBarrierCount = count;
    dependency.pImageMemoryBarriers = barriers.data();
    vkCmdPipelineBarrier2(commands_, &dependency);
}

// Moves the attachments into their layouts, starts dynamic rendering and sets a viewport and
// scissor that cover the render area. Other resources the pass reads should go through use before
// this call, because layout changes cannot be recorded inside a render pass.
void CommandRecorder::begin_rendering(const RenderingDesc& desc) {
    if (rendering_) vorrik_utils::panic("begin_rendering inside a render pass");
    constexpr std::size_t max_colors = 8;
    if (desc.colors.size() > max_colors) vorrik_utils::panic("more than {} colour attachments", max_colors);
    VkRenderingAttachmentInfo colors[max_colors];
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    for (std::size_t i = 0; i < desc.colors.size(); ++i) {
        const ColorAttachment& attachment = desc.colors[i];
        const Image image = attachment.view.image();
        // This moves every mip level of the image to the attachment layout, not just the level the
        // view shows.
        use(image, Access::color_attachment);
        colors[i] = vk_struct<VkRenderingAttachmentInfo>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
        colors[i].imageView = attachment.view.handle();
        colors[i].imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        // Without a clear value the old contents are loaded, so the image must already hold
        // something meaningful. With store off, the contents are undefined after the pass.
        colors[i].loadOp = attachment.clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
        colors[i].storeOp = attachment.store ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
        if (attachment.clear) colors[i].clearValue.color = *attachment.clear;
        // The size is that of the viewed level: a 1024x512 image seen from base mip 2 gives
        // 256x128. Each attachment overwrites the previous size, so the last one handled sets the
        // render area, and the others must be at least that large.
        width = mip_extent(image.width(), attachment.view.base_mip());
        height = mip_extent(image.height(), attachment.view.base_mip());
    }
    auto depth = vk_struct<VkRenderingAttachmentInfo>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
    if (desc.depth != nullptr) {
        const Image image = desc.depth->view.image();
        use(image, Access::depth_attachment);
        depth.imageView = desc.depth->view.handle();
        depth.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
        depth.loadOp = desc.depth->clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
        depth.storeOp = desc.depth->store ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
        if (desc.depth->clear) depth.clearValue.depthStencil = {*desc.depth->clear, 0};
        width = image.width();
        height = image.height();
    }
    // Width is still zero only if neither loop nor depth branch set it, so it doubles as the test
    // for a pass without attachments.
    if (width == 0) vorrik_utils::panic("begin_rendering without attachments");
    auto info = vk_struct<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO);
    info.renderArea = {{0, 0}, {width, height}};
    info.layerCount = 1;
    info.colorAttachmentCount = static_cast<std::uint32_t>(desc.colors.size());
    info.pColorAttachments = colors;
    info.pDepthAttachment = desc.depth != nullptr ? &depth : nullptr;
    vkCmdBeginRendering(commands_, &info);
    rendering_ = true;
    // Viewport and scissor are dynamic state and need values before the first draw. Callers can
    // narrow them afterwards.
    set_viewport(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    set_scissor(0, 0, width, height);
}

// Clears the flag that begin_rendering, the attachment clears and Frame's destructor check, so
// passes cannot nest or be closed twice.
void CommandRecorder::end_rendering() {
    if (!rendering_) vorrik_utils::panic("end_rendering outside a render pass");
    vkCmdEndRendering(commands_);
    rendering_ = false;
}

void CommandRecorder::set_viewport(float x, float y, float width, float height, float min_depth, float max_depth) {
    // A negative height makes clip-space y point up, as in the shaders we port.
    const VkViewport viewport{x, y + height, width, -height, min_depth, max_depth};
    vkCmdSetViewport(commands_, 0, 1, &viewport);
}

// Unlike the viewport, the scissor is not flipped: y counts framebuffer rows down from the top.
void CommandRecorder::set_scissor(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height) {
    const VkRect2D scissor{{x, y}, {width, height}};
    vkCmdSetScissor(commands_, 0, 1, &scissor);
}

// Returns false and binds nothing while the pipeline is not ready. The earlier pipeline, bind
// point and layout stay in force, so the caller must skip the draws or dispatches meant for this
// pipeline or they would run with the old one.
bool CommandRecorder::bind_pipeline(PipelineId pipeline) {
    PipelineCache& cache = context_->pipelines();
    if (cache.state(pipeline) != PipelineState::ready) return false;
    // Bind point and layout are remembered because bind_group and push_constants take them from
    // here. Groups and constants therefore have to be set after the pipeline they belong to.
    bind_point_ = cache.is_compute(pipeline) ? VK_PIPELINE_BIND_POINT_COMPUTE : VK_PIPELINE_BIND_POINT_GRAPHICS;
    layout_ = cache.layout(pipeline);
    vkCmdBindPipeline(commands_, bind_point_, cache.pipeline(pipeline));
    return true;
}

// Records no barrier: a buffer that was written earlier needs use with Access::vertex first.
void CommandRecorder::bind_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset) {
    const VkBuffer handle = buffer.handle();
    vkCmdBindVertexBuffers(commands_, slot, 1, &handle, &offset);
}

// Indices are read as 32-bit values, so 16-bit index data would be misread and the offset must be
// a multiple of four.
void CommandRecorder::bind_index_buffer(const Buffer& buffer, std::uint64_t offset) {
    vkCmdBindIndexBuffer(commands_, buffer.handle(), offset, VK_INDEX_TYPE_UINT32);
}

// The set must be compatible with the layout of the last pipeline bound. dynamic_offsets needs one
// entry for each dynamic descriptor in the set, in binding order.
void CommandRecorder::bind_group(std::uint32_t set, VkDescriptorSet group, std::span<const std::uint32_t> dynamic_offsets) {
    if (layout_ == VK_NULL_HANDLE) vorrik_utils::panic("bind_group before a pipeline is bound");
    vkCmdBindDescriptorSets(commands_, bind_point_, layout_, set, 1, &group,
                            static_cast<std::uint32_t>(dynamic_offsets.size()), dynamic_offsets.data());
}

// Vulkan requires offset and size to be multiples of four, and the range and stages must match
// what the bound layout declares.
void CommandRecorder::push_constants(VkShaderStageFlags stages, std::uint32_t offset, std::span<const std::byte> bytes) {
    if (layout_ == VK_NULL_HANDLE) vorrik_utils::panic("push_constants before a pipeline is bound");
    vkCmdPushConstants(commands_, layout_, stages, offset, static_cast<std::uint32_t>(bytes.size()), bytes.data());
}

void CommandRecorder::draw(std::uint32_t vertices, std::uint32_t instances, std::uint32_t first_vertex,
                           std::uint32_t first_instance) {
    vkCmdDraw(commands_, vertices, instances, first_vertex, first_instance);
}

void CommandRecorder::draw_indexed(std::uint32_t indices, std::uint32_t instances, std::uint32_t first_index,
                                   std::int32_t vertex_offset, std::uint32_t first_instance) {
    vkCmdDrawIndexed(commands_, indices, instances, first_index, vertex_offset, first_instance);
}

// Reads count draw commands from the buffer, the first at offset and the next ones stride bytes
// apart. The buffer needs use with Access::indirect before the pass begins if the GPU wrote it.
void CommandRecorder::draw_indexed_indirect(const Buffer& buffer, std::uint64_t offset, std::uint32_t count,
                                            std::uint32_t stride) {
    vkCmdDrawIndexedIndirect(commands_, buffer.handle(), offset, count, stride);
}

// The arguments count workgroups, not invocations: with a local size of 8x8, covering 64x64 pixels
// takes x = 8, y = 8, z = 1.
void CommandRecorder::dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) { vkCmdDispatch(commands_, x, y, z); }

void CommandRecorder::dispatch_indirect(const Buffer& buffer, std::uint64_t offset) {
    vkCmdDispatchIndirect(commands_, buffer.handle(), offset);
}

// The bounds are checked before use is called, so a rejected copy leaves the tracked accesses in
// step with what was recorded. A range that ends exactly at the buffer's end is accepted.
void CommandRecorder::copy_buffer(const Buffer& source, std::uint64_t source_offset, const Buffer& target,
                                  std::uint64_t target_offset, std::uint64_t size) {
    if (source_offset + size > source.size() || target_offset + size > target.size())
        throw GpuError(fmt::format("copy of {} bytes from \"{}\" at {} to \"{}\" at {} leaves a buffer", size,
                                   source.desc().label, source_offset, target.desc().label, target_offset));
    use(source, Access::copy_src);
    use(target, Access::copy_dst);
    const VkBufferCopy region{source_offset, target_offset, size};
    vkCmdCopyBuffer(commands_, source.handle(), target.handle(), 1, &region);
}

// Repeats the 32-bit value over the range, so offset must be a multiple of four, and size too
// unless it is VK_WHOLE_SIZE.
void CommandRecorder::fill_buffer(const Buffer& buffer, std::uint64_t offset, std::uint64_t size, std::uint32_t value) {
    use(buffer, Access::copy_dst);
    vkCmdFillBuffer(commands_, buffer.handle(), offset, size, value);
}

// Clears all mip levels and layers, and has to be recorded outside a render pass. Inside one,
// clear_attachment does the job for a rectangle.
void CommandRecorder::clear_image(const Image& image, const VkClearColorValue& value) {
    if (format_info(image.format()).depth) throw GpuError(fmt::format("clear of \"{}\": a depth image is cleared by its pass", image.desc().label));
    use(image, Access::copy_dst);
    const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, image.desc().mip_levels, 0, image.desc().layers};
    vkCmdClearColorImage(commands_, image.handle(), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &value, 1, &range);
}

namespace {

// Clears a rectangle of a bound attachment. This happens inside the pass, where the attachment
// already has its layout, so no use call is needed. The rectangle must lie within the render area,
// and one layer is cleared, in line with begin_rendering.
void clear_rect(VkCommandBuffer commands, const VkClearAttachment& clear, std::int32_t x, std::int32_t y, std::uint32_t width,
                std::uint32_t height) {
    VkClearRect rect{};
    rect.rect = {{x, y}, {width, height}};
    rect.layerCount = 1;
    vkCmdClearAttachments(commands, 1, &clear, 1, &rect);
}

}  // namespace

// The attachment number is an index into the colours given to begin_rendering, not an image
// handle.
void CommandRecorder::clear_attachment(std::uint32_t attachment, const VkClearColorValue& value, std::int32_t x, std::int32_t y,
                                       std::uint32_t width, std::uint32_t height) {
    if (!rendering_) vorrik_utils::panic("clear_attachment outside a render pass");
    VkClearAttachment clear{};
    clear.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    clear.colorAttachment = attachment;
    clear.clearValue.color = value;
    clear_rect(commands_, clear, x, y, width, height);
}

void CommandRecorder::clear_depth_attachment(float value, std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height) {
    if (!rendering_) vorrik_utils::panic("clear_depth_attachment outside a render pass");
    VkClearAttachment clear{};
    clear.aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;
    // The aspect mask names depth alone, so the stencil part of the clear value is not used.
    clear.clearValue.depthStencil.depth = value;
    clear_rect(commands_, clear, x, y, width, height);
}

void CommandRecorder::copy_image_to_buffer(const Image& image, std::uint32_t layer, const Buffer& buffer,
                                           std::uint64_t offset, std::uint32_t mip) {
    // The order of the tests matters: the size is computed only once layer and mip are known to
    // exist. Mip 1 of a 64x64 rgba8unorm image takes 32*32*4 = 4096 bytes, so at offset 256 the
    // buffer needs at least 4352.
    if (layer >= image.desc().layers || mip >= image.desc().mip_levels ||
        offset + layer_bytes(image.format(), mip_extent(image.width(), mip), mip_extent(image.height(), mip)) >
            buffer.size())
        throw GpuError(fmt::format("copy of image \"{}\" layer {} mip {} into buffer \"{}\" does not fit",
                                   image.desc().label, layer, mip, buffer.desc().label));
    use(image, Access::copy_src);
    use(buffer, Access::copy_dst);
    // The copy names a single level and layer, though use above moved every level of the image to
    // the transfer layout.
    const VkBufferImageCopy copy = layer_copy(image, layer, offset, mip);
    vkCmdCopyImageToBuffer(commands_, image.handle(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer.handle(), 1, &copy);
}

// Scales the first layer of mip 0 of the source onto the same part of the target; other levels and
// layers are not written. Linear filtering needs a source format that supports it, which leaves
// out depth formats.
void CommandRecorder::blit_image(const Image& source, const Image& target) {
    use(source, Access::copy_src);
    use(target, Access::copy_dst);
    VkImageBlit region{};
    region.srcSubresource = {aspect_of(source.format()), 0, 0, 1};
    // The first corner stays at zero, so these far corners span the full images. Differing sizes
    // make the blit stretch or shrink.
    region.srcOffsets[1] = {static_cast<std::int32_t>(source.width()), static_cast<std::int32_t>(source.height()), 1};
    region.dstSubresource = {aspect_of(target.format()), 0, 0, 1};
    region.dstOffsets[1] = {static_cast<std::int32_t>(target.width()), static_cast<std::int32_t>(target.height()), 1};
    vkCmdBlitImage(commands_, source.handle(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, target.handle(),
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region, VK_FILTER_LINEAR);
}

// The buffer data must be tightly packed, with no padding between rows, since layer_copy leaves
// the row length at zero.
void CommandRecorder::copy_buffer_to_image(const Buffer& buffer, std::uint64_t offset, const Image& image,
                                           std::uint32_t layer, std::uint32_t mip) {
    if (layer >= image.desc().layers || mip >= image.desc().mip_levels ||
        offset + layer_bytes(image.format(), mip_extent(image.width(), mip), mip_extent(image.height(), mip)) >
            buffer.size())
        throw GpuError(fmt::format("copy of buffer \"{}\" into image \"{}\" layer {} does not fit",
                                   buffer.desc().label, image.desc().label, layer));
    use(buffer, Access::copy_src);
    use(image, Access::copy_dst);
    const VkBufferImageCopy copy = layer_copy(image, layer, offset, mip);
    vkCmdCopyBufferToImage(commands_, buffer.handle(), image.handle(), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
}

// Copies all layers of one level without scaling or conversion, so format, layer count and level
// size must agree. Mip 1 of a 256x256 image fits mip 0 of a 128x128 one. The two must be different
// images: the second use call moves all levels of its image to the target layout, so the source
// could no longer be read as one.
void CommandRecorder::copy_image(const Image& source, std::uint32_t source_mip, const Image& target,
                                 std::uint32_t target_mip) {
    const std::uint32_t width = mip_extent(source.width(), source_mip);
    const std::uint32_t height = mip_extent(source.height(), source_mip);
    if (source_mip >= source.desc().mip_levels || target_mip >= target.desc().mip_levels ||
        source.desc().layers != target.desc().layers || source.format() != target.format() ||
        width != mip_extent(target.width(), target_mip) || height != mip_extent(target.height(), target_mip))
        throw GpuError(fmt::format("copy of image \"{}\" mip {} into image \"{}\" mip {}: the levels differ",
                                   source.desc().label, source_mip, target.desc().label, target_mip));
    use(source, Access::copy_src);
    use(target, Access::copy_dst);
    VkImageCopy region{};
    region.srcSubresource = {aspect_of(source.format()), source_mip, 0, source.desc().layers};
    region.dstSubresource = {aspect_of(target.format()), target_mip, 0, target.desc().layers};
    region.extent = {width, height, 1};
    vkCmdCopyImage(commands_, source.handle(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, target.handle(),
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
}

namespace {

// Starts from a full copy of mip 0 in layer 0 and narrows it to a band of rows, with width and
// depth unchanged. For block-compressed formats first_row must be a multiple of the block height.
VkBufferImageCopy rows_copy(const Image& image, std::uint32_t first_row, std::uint32_t row_count, std::uint64_t offset) {
    VkBufferImageCopy copy = layer_copy(image, 0, offset);
    copy.imageOffset = {0, static_cast<std::int32_t>(first_row), 0};
    copy.imageExtent.height = row_count;
    return copy;
}

}  // namespace

void CommandRecorder::copy_image_rows_to_buffer(const Image& image, std::uint32_t first_row, std::uint32_t row_count,
                                                const Buffer& buffer, std::uint64_t offset) {
    // Just the band has to fit in the buffer: 16 rows of a 256 pixel wide rgba8unorm image need
    // 256*16*4 = 16384 bytes after offset, whatever the image's height.
    if (row_count == 0 || first_row + row_count > image.height() ||
        offset + layer_bytes(image.format(), image.width(), row_count) > buffer.size())
        throw GpuError(fmt::format("copy of rows {}..{} of image \"{}\" into buffer \"{}\" does not fit", first_row,
                                   first_row + row_count, image.desc().label, buffer.desc().label));
    use(image, Access::copy_src);
    use(buffer, Access::copy_dst);
    const VkBufferImageCopy copy = rows_copy(image, first_row, row_count, offset);
    vkCmdCopyImageToBuffer(commands_, image.handle(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer.handle(), 1, &copy);
}

// The context keeps a pointer to the recorder inside this object, so the frame must stay at the
// same address while that pointer is in use. The frame takes the counter's old value as its index.
Frame::Frame(GpuContext& context, VkCommandBuffer commands)
    : context_(&context), recorder_(context, commands), index_(context.frames_++) {
    context.open_recorder_ = &recorder_;
}

Frame::~Frame() {
    if (!open_) return;
    // A frame dropped unsubmitted still runs: the uploads queued into it must reach their resources.
    try {
        // A command buffer cannot be finished inside a render pass, so a pass left open, for
        // example by an exception, is closed before submitting.
        if (recorder_.rendering()) recorder_.end_rendering();
        context_->submit(*this);
    } catch (const GpuError& error) {
        // An exception must not leave a destructor, so a failed submission is logged instead of
        // passed on.
        vorrik_log::error("render_platform::gpu", "frame {} dropped: {}", index_, error.what());
    }
}

void Frame::read_image(const Image& image, std::uint32_t layer, ImageReadCallback done) {
    read_image(image, layer, 0, std::move(done));
}

// Copies one level of one layer into a staging buffer and leaves the callback with the context.
// The data is not there when this returns, since the copy is merely recorded. It has to be called
// outside a render pass, as copies are not allowed inside one.
void Frame::read_image(const Image& image, std::uint32_t layer, std::uint32_t mip, ImageReadCallback done) {
    if (layer >= image.desc().layers)
        throw GpuError(fmt::format("read of image \"{}\" layer {}: it has {} layers", image.desc().label, layer,
                                   image.desc().layers));
    if (mip >= image.desc().mip_levels)
        throw GpuError(fmt::format("read of image \"{}\" mip {}: it has {} levels", image.desc().label, mip,
                                   image.desc().mip_levels));
    const std::uint32_t width = mip_extent(image.width(), mip);
    const std::uint32_t height = mip_extent(image.height(), mip);
    auto readback = std::make_unique<detail::PendingReadback>();
    // The staging buffer holds exactly the packed level, so the copy starts at offset 0 and rows
    // follow each other without padding.
    readback->staging = context_->create_buffer(
        {"image read-back", layer_bytes(image.format(), width, height), BufferUsage::copy_dst, MemoryLocation::readback});
    recorder_.copy_image_to_buffer(image, layer, readback->staging, 0, mip);
    // Waiting for the GPU to finish does not by itself make its writes visible to the CPU; this
    // barrier from the copy to the host does.
    recorder_.use(readback->staging, Access::host_read);
    readback->is_image = true;
    readback->image.width = width;
    readback->image.height = height;
    readback->image.format = image.format();
    readback->image_done = std::move(done);
    // Ownership moves to the context, which keeps the staging buffer alive beyond this call. The
    // fields must be filled in before this point, as readback is empty afterwards.
    context_->add_readback(std::move(readback));
}

// Works like read_image but copies a byte range. A size of zero is refused because Vulkan allows
// neither empty buffers nor empty copies.
void Frame::read_buffer(const Buffer& buffer, std::uint64_t offset, std::uint64_t size, BufferReadCallback done) {
    if (size == 0 || offset + size > buffer.size())
        throw GpuError(fmt::format("read of {} bytes at {} from buffer \"{}\" of {} bytes", size, offset,
                                   buffer.desc().label, buffer.size()));
    auto readback = std::make_unique<detail::PendingReadback>();
    readback->staging = context_->create_buffer({"buffer read-back", size, BufferUsage::copy_dst, MemoryLocation::readback});
    recorder_.copy_buffer(buffer, offset, readback->staging, 0, size);
    recorder_.use(readback->staging, Access::host_read);
    readback->buffer_done = std::move(done);
    context_->add_readback(std::move(readback));
}

}  // namespace render_platform::gpu
