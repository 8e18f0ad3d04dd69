// The fragment lists of order-independent transparency and their resolve,
// and the copy of the opaque colour that transmissive meshes see through.

#include "transparency_pass.hpp"

#include "forward_common.hpp"

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/fullscreen.hpp>

#include <render_platform/gpu/ensure_image.hpp>
#include <render_platform/gpu/white_image.hpp>

#include <vorrik_log/log.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace render_platform::render::detail {
namespace {

// The most layers a view keeps per pixel; fragment_lists.glsl's node size.
constexpr std::int32_t kMaxLayers = 32;
constexpr std::uint64_t kNodeBytes = 16;

}  // namespace

TransparencyPass::TransparencyPass(std::shared_ptr<gpu::GpuContext> context, gpu::BindGroupLayout view_layout,
                                   gpu::BindGroupLayout draw_layout, gpu::BindGroupLayout material_layout)
    : context_(std::move(context)),
      view_layout_(std::move(view_layout)),
      draw_layout_(std::move(draw_layout)),
      material_layout_(std::move(material_layout)) {
    // The binding numbers have to match the array in bind(): list heads, nodes, fragment count,
    // then the opaque copy. One layout serves both the lists and the copy, so a view that uses
    // only one of them still fills all four.
    const gpu::BindingLayoutEntry entries[] = {
        {0, gpu::BindingType::storage_image, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {1, gpu::BindingType::storage_buffer, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {2, gpu::BindingType::storage_buffer, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {3, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
    };
    layout_ = context_->bindings().layout(entries);
    sampler_ = context_->create_sampler(gpu::SamplerDesc{});
}

// Clears the used flag on what is kept rather than dropping it. view() and keep() raise the flag
// again during the frame, and end_frame() erases the entries where it is still down.
void TransparencyPass::begin_frame() {
    views_.clear();
    for (auto& [camera, kept] : kept_) kept.used = false;
}

// Finds the camera's entry or adds one, so lists and an opaque copy prepared for the same camera
// share one entry and one descriptor set. The returned reference lasts only until the next camera
// is added, as the vector may then move its elements.
TransparencyPass::View& TransparencyPass::view(app::Entity camera) {
    if (const auto found = std::find_if(views_.begin(), views_.end(), [&](const View& v) { return v.camera == camera; }); found != views_.end()) {
        return *found;
    }
    // The address is stored in the view. It stays valid while other cameras are added, because an
    // unordered_map does not move its elements on rehashing, and setting used keeps end_frame()
    // from erasing it.
    Kept& kept = kept_[camera.to_bits()];
    kept.used = true;
    return views_.emplace_back(View{camera, &kept});
}

const TransparencyPass::View* TransparencyPass::find(app::Entity camera) const {
    const auto found = std::find_if(views_.begin(), views_.end(), [&](const View& v) { return v.camera == camera; });
    return found == views_.end() ? nullptr : &*found;
}

bool TransparencyPass::prepare_lists(const app::World& world, app::Entity camera, std::uint32_t width, std::uint32_t height,
                                     gpu::Format format) {
    const auto* settings = world.get<OrderIndependentTransparencySettings>(camera);
    if (settings == nullptr) return false;
    View& out = view(camera);
    Kept& kept = *out.kept;
    // copy_dst is there for clear_lists(), which clears this image with a transfer command;
    // shaders reach it as storage.
    gpu::ensure_image(*context_, kept.heads, "fragment_heads", width, height, gpu::Format::r32_uint,
                      gpu::ImageUsage::storage | gpu::ImageUsage::copy_dst);
    // A NaN, infinite, zero or negative average falls back to the default of the settings, so the
    // size computed below never starts from one of these.
    const float average = std::isfinite(settings->fragments_per_pixel_average) && settings->fragments_per_pixel_average > 0.0f
                              ? settings->fragments_per_pixel_average
                              : OrderIndependentTransparencySettings{}.fragments_per_pixel_average;
    // Node indices are 32-bit and the last one marks a list's end.
    const std::uint64_t most = std::min<std::uint64_t>(context_->limits().max_storage_buffer_range / kNodeBytes, 0xfffffffeu);
    // Computed in double because a float holds whole numbers exactly only up to 16,777,216. An
    // average of 2.5 at 3840 × 2160 already gives 20,736,000 nodes, or 331,776,000 bytes.
    const auto sized = static_cast<std::uint64_t>(std::ceil(static_cast<double>(average) * width * height));
    // fragments_needed carries the demand of earlier overflowing frames, so the buffer does not
    // shrink back to the average after growing. The lower bound of 1 avoids an empty buffer; the
    // upper bound wins over any demand, so a view at the device limit can go on dropping
    // fragments.
    const std::uint64_t capacity = std::clamp<std::uint64_t>(std::max(sized, kept.fragments_needed), 1, most);
    if (!kept.nodes || kept.nodes.size() != capacity * kNodeBytes) {
        kept.nodes = context_->create_buffer({"fragment_nodes", capacity * kNodeBytes, gpu::BufferUsage::storage});
    }
    // The counter is one 32-bit value whatever the target's size, so it is made once and outlives
    // every resize of the nodes. The second buffer is its host-readable copy, filled in resolve()
    // and read in check_overflow().
    if (!kept.count) {
        kept.count = context_->create_buffer({"fragment_count", 4, gpu::BufferUsage::storage});
        kept.count_read = context_->create_buffer({"fragment_count_read", 4, gpu::BufferUsage::none, gpu::MemoryLocation::readback});
    }
    out.lists = true;
    out.capacity = static_cast<std::uint32_t>(capacity);
    // Every comparison with NaN is false, so a NaN threshold is replaced by 0 before it reaches
    // the shaders.
    out.alpha_threshold = std::isnan(settings->alpha_threshold) ? 0.0f : settings->alpha_threshold;
    out.resolve = resolve_pipeline(format, std::clamp(settings->layer_count, 1, kMaxLayers));
    return true;
}

// The layer count is compiled into the shader as a define, so each pair of colour format and
// clamped count has its own pipeline. Cameras with equal pairs share one, and the cache is not
// emptied between frames.
gpu::PipelineId TransparencyPass::resolve_pipeline(gpu::Format format, std::int32_t layer_count) {
    const auto key = std::pair(format, layer_count);
    if (const auto found = resolve_pipelines_.find(key); found != resolve_pipelines_.end()) return found->second;
    const std::vector<gpu::ShaderDefine> defines = {{"LAYER_COUNT", std::to_string(layer_count)}};
    gpu::GraphicsPipelineDesc desc =
        fullscreen_pipeline("fragment_resolve", {"render/fragment_resolve.frag", gpu::ShaderStage::fragment, defines}, format, layout_);
    desc.layout.sets = {view_layout_, draw_layout_, material_layout_, layout_};
    // The shader's colour is taken as already multiplied by its alpha, so the blend adds it to the
    // attenuated background without scaling it again.
    desc.color_targets[0].blend = gpu::BlendMode::premultiplied;
    // Drawn in the pass that keeps the view's depth for the overlays.
    desc.depth = gpu::DepthState{gpu::Format::d32_float, false, false, VK_COMPARE_OP_ALWAYS};
    const gpu::PipelineId id = context_->pipelines().queue(std::move(desc));
    resolve_pipelines_.emplace(key, id);
    return id;
}

// Takes size and format from the colour itself, so copy_opaque() can copy texel for texel without
// scaling or conversion. Call it before bind(), which decides between the copy and the
// placeholder.
void TransparencyPass::prepare_opaque_copy(app::Entity camera, const gpu::Image& color) {
    View& out = view(camera);
    gpu::ensure_image(*context_, out.kept->opaque_copy, "camera_opaque_copy", color.width(), color.height(), color.format(),
                      gpu::ImageUsage::sampled | gpu::ImageUsage::copy_dst);
    out.opaque_copy = true;
}

// Does nothing for a camera with no kept resources. It adds no view either, so bound() still
// returns nothing for a camera that was only kept.
void TransparencyPass::keep(app::Entity camera) {
    if (const auto found = kept_.find(camera.to_bits()); found != kept_.end()) found->second.used = true;
}

// Runs after all prepare calls of the frame, since it reads the flags and images they set, and
// before anything draws with bound(). The sets are made anew each frame because a resize may have
// replaced the images or buffers behind them.
void TransparencyPass::bind() {
    if (views_.empty()) return;
    // Made when first needed: views without blended meshes spend no memory on them.
    if (!placeholder_heads_) {
        gpu::ImageDesc heads;
        heads.label = "placeholder_fragment_heads";
        heads.format = gpu::Format::r32_uint;
        heads.usage = gpu::ImageUsage::storage;
        placeholder_heads_ = context_->create_image(heads);
        placeholder_buffer_ = context_->create_buffer({"placeholder_fragment_buffer", 16, gpu::BufferUsage::storage});
        white_ = gpu::white_image(*context_, "placeholder_opaque_copy");
    }
    for (View& v : views_) {
        const Kept& kept = *v.kept;
        const gpu::BindingResource bindings[] = {
            {0, v.lists ? kept.heads.view() : placeholder_heads_.view()},
            {1, gpu::BufferBinding{v.lists ? kept.nodes : placeholder_buffer_}},
            {2, gpu::BufferBinding{v.lists ? kept.count : placeholder_buffer_}},
            {3, gpu::ImageSampler{v.opaque_copy ? kept.opaque_copy.view() : white_.view(), sampler_}},
        };
        v.set = context_->bindings().group(layout_, bindings);
    }
}

// Without a threshold the camera has only an opaque copy, which tells the caller that no fragment
// lists are in use. The set is null until bind() has run.
std::optional<TransparencyPass::Bound> TransparencyPass::bound(app::Entity camera) const {
    const View* v = find(camera);
    if (v == nullptr) return std::nullopt;
    return Bound{v->set, v->lists ? std::optional(v->alpha_threshold) : std::nullopt};
}

// The camera must have been prepared with prepare_lists() this frame, as the lookup is not checked
// for null.
void TransparencyPass::clear_lists(gpu::CommandRecorder& commands, app::Entity camera) const {
    const Kept& kept = *find(camera)->kept;
    VkClearColorValue end{};
    // All bits set is the end marker, so every pixel starts with an empty list. The nodes need no
    // clearing: no head leads to the old ones, and with the count back at 0 they are overwritten
    // from the start.
    end.uint32[0] = 0xffffffffu;
    commands.clear_image(kept.heads, end);
    commands.fill_buffer(kept.count, 0, 4, 0);
    commands.use(kept.heads, gpu::Access::storage_write);
    commands.use(kept.nodes, gpu::Access::storage_write);
    commands.use(kept.count, gpu::Access::storage_write);
}

// Needs prepare_opaque_copy() earlier in the frame. The colour is left in its copy source state,
// so whoever draws to it next must declare that use; the copy is left ready for sampling.
void TransparencyPass::copy_opaque(gpu::CommandRecorder& commands, app::Entity camera, const gpu::Image& color) const {
    const gpu::Image& copy = find(camera)->kept->opaque_copy;
    commands.use(color, gpu::Access::copy_src);
    commands.use(copy, gpu::Access::copy_dst);
    commands.copy_image(color, 0, copy, 0);
    commands.use(copy, gpu::Access::sampled);
}

void TransparencyPass::resolve(gpu::CommandRecorder& commands, const ExtractedView& view, const gpu::Image& color,
                               const gpu::DepthAttachment& depth) const {
    const View& v = *find(view.entity);
    const Kept& kept = *v.kept;
    // Moves the lists from shader writes to shader reads, so the resolve sees every fragment the
    // blended meshes appended.
    commands.use(kept.heads, gpu::Access::storage_read);
    commands.use(kept.nodes, gpu::Access::storage_read);
    // Recorded before begin_rendering() because Vulkan allows no buffer copies inside a rendering
    // pass.
    commands.copy_buffer(kept.count, 0, kept.count_read, 0, 4);
    commands.use(kept.count_read, gpu::Access::host_read);
    commands.use(color, gpu::Access::color_attachment);
    const gpu::ColorAttachment attachment{color.view(), std::nullopt};
    commands.begin_rendering({std::span(&attachment, 1), &depth});
    set_fullscreen_rect(commands, view);
    // If the pipeline cannot be bound, nothing is blended, but the pass has begun and stays open,
    // so the caller ends it in both cases.
    if (!commands.bind_pipeline(v.resolve)) return;
    commands.bind_group(3, v.set);
    commands.draw(3);
}

// Reads host memory that the GPU fills, so the frame's commands must have finished. The counter
// goes on past the capacity, which is how the demand is known: with room for 1,000 and 1,300
// asked, 300 were dropped and the next prepare_lists() asks for at least 1,300.
void TransparencyPass::check_overflow() {
    for (const View& v : views_) {
        if (!v.lists) continue;
        Kept& kept = *v.kept;
        std::uint32_t asked = 0;
        std::memcpy(&asked, kept.count_read.mapped().data(), sizeof(asked));
        if (asked <= v.capacity) continue;
        kept.fragments_needed = std::max<std::uint64_t>(kept.fragments_needed, asked);
        if (kept.overflow_logged) continue;
        kept.overflow_logged = true;
        vorrik_log::warn(kLogTarget,
                         "order-independent transparency of camera {} dropped {} of {} fragments: its fragment buffer holds {}; it grows for the "
                         "next frame",
                         app::debug_string(v.camera), asked - v.capacity, asked, v.capacity);
    }
}

// A dropped camera also loses its recorded demand and its logged flag, so if it comes back it
// starts from the average size and may warn again.
void TransparencyPass::end_frame() {
    std::erase_if(kept_, [](const auto& entry) { return !entry.second.used; });
}

}  // namespace render_platform::render::detail
