#pragma once

// One frame's recording. Passes are recorded in the order they are added,
// each between debug labels; `CommandRecorder::use` is the barrier helper:
// it turns the change from a resource's previous use into a barrier (an
// image's use is tracked per mip level).

#include "render_platform/gpu/context.hpp"
#include "render_platform/gpu/pipeline.hpp"
#include "render_platform/gpu/resources.hpp"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace render_platform::gpu {

class BindGroup;

/// A colour attachment of a pass: its view, cleared or loaded, stored or dropped.
struct ColorAttachment {
    ImageView view;
    std::optional<VkClearColorValue> clear;  // none: load
    /// Whether what the pass drew is kept.
    bool store = true;
};

/// The depth attachment of a pass: its view, cleared or loaded, stored or dropped.
struct DepthAttachment {
    ImageView view;
    std::optional<float> clear;  // none: load
    /// Whether what the pass drew is kept.
    bool store = true;
};

/// The attachments of `CommandRecorder::begin_rendering`.
struct RenderingDesc {
    /// In the order of the pipeline's colour targets.
    std::span<const ColorAttachment> colors;
    /// Null: no depth attachment.
    const DepthAttachment* depth = nullptr;
};

/// Records the commands of one frame's passes into its command buffer.
class CommandRecorder {
public:
    /// Records into `commands`, a command buffer of `context`.
    CommandRecorder(GpuContext& context, VkCommandBuffer commands) : context_(&context), commands_(commands) {}

    /// The command buffer, for commands recorded by hand (after `use` for their resources).
    VkCommandBuffer handle() const noexcept { return commands_; }

    /// Barrier helper: makes the next commands' `access` wait for the resource's previous use.
    void use(const Buffer& buffer, Access access);
    /// The same for every mip level of an image.
    void use(const Image& image, Access access);
    /// The same for `mip_count` mip levels from `base_mip` alone (every layer), so that a
    /// pass may read one level of an image while it writes others.
    void use(const Image& image, std::uint32_t base_mip, std::uint32_t mip_count, Access access);

    /// Begins dynamic rendering into the attachments (moved to attachment layouts) and sets
    /// the viewport and scissor to the whole target. Clip space has y up and depth 0..1.
    void begin_rendering(const RenderingDesc& desc);
    /// Ends the pass `begin_rendering` began.
    void end_rendering();
    /// A viewport in target pixels (origin top left).
    void set_viewport(float x, float y, float width, float height, float min_depth = 0.0f, float max_depth = 1.0f);
    /// The scissor rectangle in target pixels (origin top left).
    void set_scissor(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height);

    /// Binds a ready pipeline; false (nothing bound) while it is pending or failed.
    bool bind_pipeline(PipelineId pipeline);
    /// The vertex buffer read by the pipeline's binding `slot`.
    void bind_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset = 0);
    /// The index buffer, of 32-bit indices.
    void bind_index_buffer(const Buffer& buffer, std::uint64_t offset = 0);
    /// Binds `group` as set `set` of the bound pipeline, with one offset per dynamic buffer binding.
    void bind_group(std::uint32_t set, VkDescriptorSet group, std::span<const std::uint32_t> dynamic_offsets = {});
    /// Writes push constants of the bound pipeline's layout.
    void push_constants(VkShaderStageFlags stages, std::uint32_t offset, std::span<const std::byte> bytes);
    /// Draws `vertices` vertices, `instances` times.
    void draw(std::uint32_t vertices, std::uint32_t instances = 1, std::uint32_t first_vertex = 0,
              std::uint32_t first_instance = 0);
    /// Draws `indices` indices of the bound index buffer, `instances` times.
    void draw_indexed(std::uint32_t indices, std::uint32_t instances = 1, std::uint32_t first_index = 0,
                      std::int32_t vertex_offset = 0, std::uint32_t first_instance = 0);
    /// Draws `count` indexed draws whose parameters `buffer` holds, `stride` bytes apart.
    void draw_indexed_indirect(const Buffer& buffer, std::uint64_t offset, std::uint32_t count, std::uint32_t stride);
    /// Dispatches the bound compute pipeline over `x` by `y` by `z` workgroups.
    void dispatch(std::uint32_t x, std::uint32_t y = 1, std::uint32_t z = 1);
    /// Dispatches with the workgroup counts `buffer` holds at `offset`.
    void dispatch_indirect(const Buffer& buffer, std::uint64_t offset);

    /// Copies `size` bytes between two buffers.
    void copy_buffer(const Buffer& source, std::uint64_t source_offset, const Buffer& target,
                     std::uint64_t target_offset, std::uint64_t size);
    /// Fills `size` bytes of `buffer` with the 32-bit `value`.
    void fill_buffer(const Buffer& buffer, std::uint64_t offset, std::uint64_t size, std::uint32_t value);
    /// Clears every level and layer of a colour image to `value`, outside a pass.
    void clear_image(const Image& image, const VkClearColorValue& value);
    /// Clears a rectangle of colour attachment `attachment` of the open pass to `value`.
    void clear_attachment(std::uint32_t attachment, const VkClearColorValue& value, std::int32_t x, std::int32_t y, std::uint32_t width,
                          std::uint32_t height);
    /// Clears a rectangle of the open pass's depth attachment to `value`.
    void clear_depth_attachment(float value, std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height);
    /// Copies one mip level of one layer into tightly packed rows at `offset`.
    void copy_image_to_buffer(const Image& image, std::uint32_t layer, const Buffer& buffer, std::uint64_t offset,
                              std::uint32_t mip = 0);
    /// Mip 0 of layer 0 of `source` scaled onto the whole of `target` (linear filter), formats converted.
    void blit_image(const Image& source, const Image& target);
    /// Writes tightly packed rows at `offset` of `buffer` into one mip level of one layer.
    void copy_buffer_to_image(const Buffer& buffer, std::uint64_t offset, const Image& image, std::uint32_t layer,
                              std::uint32_t mip = 0);
    /// Copies every layer of one mip level into a level of the same size of an image of the same format.
    void copy_image(const Image& source, std::uint32_t source_mip, const Image& target, std::uint32_t target_mip);
    /// Rows `first_row` .. `first_row + row_count` of layer 0, tightly packed.
    void copy_image_rows_to_buffer(const Image& image, std::uint32_t first_row, std::uint32_t row_count, const Buffer& buffer,
                                   std::uint64_t offset);

    /// Whether a pass begun with `begin_rendering` is open.
    bool rendering() const noexcept { return rendering_; }

private:
    GpuContext* context_;
    VkCommandBuffer commands_;
    VkPipelineLayout layout_ = VK_NULL_HANDLE;
    VkPipelineBindPoint bind_point_ = VK_PIPELINE_BIND_POINT_GRAPHICS;
    bool rendering_ = false;
};

/// Called after the frame's work finished, with the bytes or the failure.
using ImageReadCallback = std::function<void(Outcome<ImageData>)>;
/// Called after the frame's work finished, with the bytes or the failure.
using BufferReadCallback = std::function<void(Outcome<std::vector<std::byte>>)>;

/// One frame being recorded: its passes, in the order added, and its read-backs.
class Frame {
public:
    /// Begun by `GpuContext::begin_frame`.
    Frame(GpuContext& context, VkCommandBuffer commands);
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    /// A frame dropped unsubmitted is submitted still, so that its uploads reach their resources.
    ~Frame();

    /// Records one pass now, after the passes added before it.
    template <class F>
    void add_pass(std::string_view name, F&& record) {
        context_->begin_label(recorder_.handle(), name);
        try {
            record(recorder_);
        } catch (...) {
            if (recorder_.rendering()) recorder_.end_rendering();
            context_->end_label(recorder_.handle());
            throw;
        }
        context_->end_label(recorder_.handle());
        ++passes_;
    }

    /// The recorder, for commands outside a pass.
    CommandRecorder& commands() noexcept { return recorder_; }
    /// How many passes were recorded.
    std::uint32_t pass_count() const noexcept { return passes_; }
    /// The frame's number among the context's frames.
    std::uint64_t index() const noexcept { return index_; }

    /// Copies one layer of `image` when the frame's commands reach this point; `done` runs in
    /// `poll` once the frame finished.
    void read_image(const Image& image, std::uint32_t layer, ImageReadCallback done);
    /// The same for mip level `mip` of the layer.
    void read_image(const Image& image, std::uint32_t layer, std::uint32_t mip, ImageReadCallback done);
    /// Copies `size` bytes of `buffer` from `offset`; `done` runs in `poll` once the frame finished.
    void read_buffer(const Buffer& buffer, std::uint64_t offset, std::uint64_t size, BufferReadCallback done);

private:
    friend class GpuContext;
    GpuContext* context_;
    CommandRecorder recorder_;
    std::uint64_t index_ = 0;
    std::uint32_t passes_ = 0;
    bool open_ = true;
};

namespace detail {

struct PendingReadback {
    std::uint64_t value = 0;  // filled at submission
    Buffer staging;
    ImageData image;  // width, height and format of an image read; bytes filled on completion
    bool is_image = false;
    ImageReadCallback image_done;
    BufferReadCallback buffer_done;
};

}  // namespace detail

}  // namespace render_platform::gpu
