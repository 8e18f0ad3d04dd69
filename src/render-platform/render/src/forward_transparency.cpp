// Blended meshes beyond sorting by their centres: the per-pixel fragment
// lists of order-independent transparency and their resolve, and the copy
// of the opaque colour that transmissive meshes see through.

#include "forward_common.hpp"
#include "forward_renderer.hpp"

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/fullscreen.hpp>

#include <render_platform/app/entity.hpp>

#include <vorrik_log/log.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace render_platform::render::detail {
namespace {

// The most layers a view keeps per pixel; fragment_lists.glsl's node size.
constexpr std::int32_t kMaxLayers = 32;
constexpr std::uint64_t kNodeBytes = 16;

}  // namespace

// Sizes and creates what the camera's fragment lists need and stores it in
// `prepared.fragment_lists`; a camera without the settings leaves that empty, which the other
// steps take as "no lists". The images and buffers live in the camera's `depths_` entry, so they
// carry over between frames. The target and main colour must be set already, as size and format
// come from them.
void ForwardRenderer::prepare_fragment_lists(app::World& world, PreparedView& prepared) {
    const auto* settings = world.get<OrderIndependentTransparencySettings>(prepared.view.entity);
    if (settings == nullptr) return;
    DepthTarget& own = depths_[prepared.view.entity.to_bits()];
    const std::uint32_t width = prepared.target.width(), height = prepared.target.height();
    FragmentLists lists;
    lists.heads = view_image(own.fragment_heads, "fragment_heads", gpu::Format::r32_uint, gpu::ImageUsage::storage | gpu::ImageUsage::copy_dst,
                             width, height);
    // A NaN, infinite, zero or negative average falls back to the settings' default, so the size
    // computed from it below is never NaN or negative.
    const float average = std::isfinite(settings->fragments_per_pixel_average) && settings->fragments_per_pixel_average > 0.0f
                              ? settings->fragments_per_pixel_average
                              : OrderIndependentTransparencySettings{}.fragments_per_pixel_average;
    // Node indices are 32-bit and the last one marks a list's end.
    const std::uint64_t most = std::min<std::uint64_t>(context_->limits().max_storage_buffer_range / kNodeBytes, 0xfffffffeu);
    // Computed in double, because a float cannot hold every pixel count exactly. A 1920 by 1080
    // target with an average of 4 gives 8294400 nodes, or 132710400 bytes.
    const auto sized = static_cast<std::uint64_t>(std::ceil(static_cast<double>(average) * width * height));
    // `fragments_needed` is the highest count an earlier overflow reported, so a buffer that was
    // once too small stays grown. The lower bound of 1 avoids an empty buffer, and the upper bound
    // keeps the whole buffer bindable as one storage range.
    const std::uint64_t capacity = std::clamp<std::uint64_t>(std::max(sized, own.fragments_needed), 1, most);
    // Any change of capacity, up or down, replaces the buffer. Its old contents need not survive,
    // as the lists are rebuilt from empty heads.
    if (!own.fragment_nodes || own.fragment_nodes.size() != capacity * kNodeBytes) {
        own.fragment_nodes = context_->create_buffer({"fragment_nodes", capacity * kNodeBytes, gpu::BufferUsage::storage});
    }
    // The counter is one 32-bit value whatever the view's size, so it and its host-readable copy
    // are created once per camera.
    if (!own.fragment_count) {
        own.fragment_count = context_->create_buffer({"fragment_count", 4, gpu::BufferUsage::storage});
        own.fragment_count_read = context_->create_buffer({"fragment_count_read", 4, gpu::BufferUsage::none, gpu::MemoryLocation::readback});
    }
    lists.nodes = own.fragment_nodes;
    lists.count = own.fragment_count;
    lists.count_read = own.fragment_count_read;
    lists.capacity = static_cast<std::uint32_t>(capacity);
    // A setting of 0 or less becomes 1 layer and one of 100 becomes 32.
    lists.layer_count = std::clamp(settings->layer_count, 1, kMaxLayers);
    lists.alpha_threshold = std::isnan(settings->alpha_threshold) ? 0.0f : settings->alpha_threshold;
    // The layer count is compiled into the shader as a define and the colour format is fixed in
    // the pipeline, so each pair needs its own pipeline; cameras with the same pair share it.
    const auto key = std::pair(prepared.color().format(), lists.layer_count);
    if (const auto found = resolve_pipelines_.find(key); found != resolve_pipelines_.end()) {
        lists.resolve = found->second;
    } else {
        const std::vector<gpu::ShaderDefine> defines = {{"LAYER_COUNT", std::to_string(lists.layer_count)}};
        gpu::GraphicsPipelineDesc desc = fullscreen_pipeline(
            "fragment_resolve", {"render/fragment_resolve.frag", gpu::ShaderStage::fragment, defines}, key.first, transparency_layout_);
        // The resolve finds its lists in set 3, so the three lower layouts must be listed to put
        // the transparency layout at that index.
        desc.layout.sets = {view_layout_, draw_layout_, material_layout_, transparency_layout_};
        // Blends the resolved colour over the opaque image already in the attachment instead of
        // replacing it.
        desc.color_targets[0].blend = gpu::BlendMode::premultiplied;
        // Drawn in the pass that keeps the view's depth for the overlays.
        desc.depth = gpu::DepthState{gpu::Format::d32_float, false, false, VK_COMPARE_OP_ALWAYS};
        lists.resolve = context_->pipelines().queue(std::move(desc));
        resolve_pipelines_.emplace(key, lists.resolve);
    }
    prepared.fragment_lists = std::move(lists);
}

// Gives the view an image for its opaque colour only if one of its items is transmissive. It reads
// the view's range of `items_`, so the items must be gathered first; an empty range leaves the
// copy unset.
void ForwardRenderer::prepare_opaque_copy(PreparedView& prepared) {
    const auto first = items_.begin() + static_cast<std::ptrdiff_t>(prepared.first_item);
    if (std::none_of(first, first + static_cast<std::ptrdiff_t>(prepared.item_count), [](const DrawItem& item) { return item.transmissive; })) {
        return;
    }
    DepthTarget& own = depths_[prepared.view.entity.to_bits()];
    const gpu::Image& color = prepared.color();
    prepared.opaque_copy = view_image(own.opaque_copy, "camera_opaque_copy", color.format(), gpu::ImageUsage::sampled | gpu::ImageUsage::copy_dst,
                                      color.width(), color.height());
}

// Runs after both prepare steps, since it binds what they left in `prepared`. The layout has four
// bindings and a view may have only lists or only an opaque copy, so placeholders and the white
// image fill the rest.
void ForwardRenderer::bind_transparency(PreparedView& prepared) {
    if (!prepared.fragment_lists && !prepared.opaque_copy) return;
    // Made when first needed: views without blended meshes spend no memory on them.
    if (!placeholder_heads_) {
        gpu::ImageDesc heads;
        heads.label = "placeholder_fragment_heads";
        heads.format = gpu::Format::r32_uint;
        heads.usage = gpu::ImageUsage::storage;
        placeholder_heads_ = context_->create_image(heads);
        placeholder_buffer_ = context_->create_buffer({"placeholder_fragment_buffer", 16, gpu::BufferUsage::storage});
    }
    const FragmentLists* lists = prepared.fragment_lists ? &*prepared.fragment_lists : nullptr;
    const gpu::BindingResource bindings[] = {
        {0, lists != nullptr ? lists->heads.view() : placeholder_heads_.view()},
        {1, gpu::BufferBinding{lists != nullptr ? lists->nodes : placeholder_buffer_}},
        {2, gpu::BufferBinding{lists != nullptr ? lists->count : placeholder_buffer_}},
        {3, gpu::ImageSampler{prepared.opaque_copy ? prepared.opaque_copy->view() : white_.view(), environment_sampler_}},
    };
    prepared.transparency_set = context_->bindings().group(transparency_layout_, bindings);
}

// Empties the lists before the view's blended meshes append to them. Resetting heads and counter
// is enough: old nodes stay in the buffer, but no head leads to them. It must be recorded outside
// a rendering pass, where Vulkan does not allow image clears or buffer fills.
void ForwardRenderer::clear_fragment_lists(gpu::CommandRecorder& commands, const FragmentLists& lists) const {
    commands.use(lists.heads, gpu::Access::copy_dst);
    VkClearColorValue end{};
    // The end marker can never be a real index, because capacity is capped at 0xfffffffe and the
    // highest index is therefore 0xfffffffd.
    end.uint32[0] = 0xffffffffu;
    const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdClearColorImage(commands.handle(), lists.heads.handle(), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &end, 1, &range);
    commands.fill_buffer(lists.count, 0, 4, 0);
    commands.use(lists.heads, gpu::Access::storage_write);
    commands.use(lists.nodes, gpu::Access::storage_write);
    commands.use(lists.count, gpu::Access::storage_write);
}

// Needs `prepared.opaque_copy` set, and runs between passes, once the opaque meshes are drawn and
// before the transmissive ones sample the copy. The view's colour is left as a copy source, so the
// next pass has to put it back into attachment use.
void ForwardRenderer::copy_opaque(gpu::CommandRecorder& commands, const PreparedView& prepared) {
    const gpu::Image& color = prepared.color();
    commands.use(color, gpu::Access::copy_src);
    commands.use(*prepared.opaque_copy, gpu::Access::copy_dst);
    commands.copy_image(color, 0, *prepared.opaque_copy, 0);
    commands.use(*prepared.opaque_copy, gpu::Access::sampled);
}

// Composites the lists over the view's colour. The pass it begins is left open on both ways out,
// also when the pipeline cannot be bound, so the caller can go on drawing in it and has to end it.
void ForwardRenderer::resolve_fragment_lists(gpu::CommandRecorder& commands, const PreparedView& prepared,
                                             const gpu::DepthAttachment& depth) const {
    const FragmentLists& lists = *prepared.fragment_lists;
    commands.use(lists.heads, gpu::Access::storage_read);
    commands.use(lists.nodes, gpu::Access::storage_read);
    // The counter is copied out before the pass begins, since transfers cannot be recorded inside
    // one; `check_fragment_overflow` reads the copy on the host.
    commands.copy_buffer(lists.count, 0, lists.count_read, 0, 4);
    commands.use(lists.count_read, gpu::Access::host_read);
    begin_color(commands, prepared, prepared.color(), false, &depth);
    set_view_rect(commands, prepared.view);
    if (!commands.bind_pipeline(lists.resolve)) return;
    commands.bind_group(3, prepared.transparency_set);
    commands.draw(3);
}

// Compares the fragments each view asked for with the room it had. It may run only after the GPU
// has finished the frame, as it reads the mapped counter copy directly. With a capacity of 1000
// and 1300 asked, 300 were dropped and the next `prepare_fragment_lists` makes room for at least
// 1300, within the device limit.
void ForwardRenderer::check_fragment_overflow() {
    for (const PreparedView& prepared : prepared_) {
        if (!prepared.fragment_lists) continue;
        const FragmentLists& lists = *prepared.fragment_lists;
        std::uint32_t asked = 0;
        std::memcpy(&asked, lists.count_read.mapped().data(), sizeof(asked));
        if (asked <= lists.capacity) continue;
        DepthTarget& own = depths_[prepared.view.entity.to_bits()];
        own.fragments_needed = std::max<std::uint64_t>(own.fragments_needed, asked);
        // The new need is recorded before this check, so the buffer keeps growing on later
        // overflows while the warning appears once per camera entry.
        if (own.overflow_logged) continue;
        own.overflow_logged = true;
        vorrik_log::warn(kLogTarget,
                         "order-independent transparency of camera {} dropped {} of {} fragments: its fragment buffer holds {}; it grows for the "
                         "next frame",
                         app::debug_string(prepared.view.entity), asked - lists.capacity, asked, lists.capacity);
    }
}

}  // namespace render_platform::render::detail
