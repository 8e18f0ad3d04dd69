/*
 * Renders one device's share of a frame's views, in two phases. The prepare phase plans each view,
 * picks its images, queues pipelines, uploads the frame's records and makes the descriptor sets;
 * the draw phase then only records from those plans, submits and waits. A plan's null image
 * pointers switch off the stages that need them. On a band shard the drawn rows end up in mapped
 * buffers, which band_bytes exposes once draw has returned. Both phases must be given the same
 * FrameWork, because plans and meshes are matched to its views and items by index.
 */
#include "shard_renderer.hpp"

#include "shader_library.hpp"

#include <basic_render/resolve.hpp>

#include <render_platform/render/render_device.hpp>

#include <render_platform/gpu/ensure_image.hpp>
#include <render_platform/gpu/upload_buffer.hpp>

#include <algorithm>
#include <optional>
#include <tuple>

namespace basic_render::detail {
namespace gpu = render_platform::gpu;
namespace rr = render_platform::render;
namespace app = render_platform::app;
using overrides::CameraRenderMode;

namespace {

constexpr VkShaderStageFlags kVertexFragment = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
constexpr const char* kBatchShader = "basic_render/batch_render.glsl";

// The other formats read back here, the 8-bit colour, 32-bit float and depth ones, take four bytes
// a texel.
std::uint32_t texel_bytes(gpu::Format format) { return format == gpu::Format::rgba16_float ? 8u : 4u; }

}  // namespace

// Splits the tile rows so that each band ends where the next begins, with no gap or overlap. With
// 7 rows and 3 shards the bands are rows 0-2, 2-4 and 4-7, ends exclusive. The product is taken in
// 64 bits so that it cannot wrap before the division.
Band band_of(const ViewWork& view, std::uint32_t shard, std::uint32_t shards) noexcept {
    Band band;
    band.first_tile_row = static_cast<std::uint32_t>(std::uint64_t{view.rows} * shard / shards);
    band.end_tile_row = static_cast<std::uint32_t>(std::uint64_t{view.rows} * (shard + 1) / shards);
    const std::uint32_t tile_height = view.tile_size.second;
    // The last band runs to the view's full height, so pixel rows below the last whole tile still
    // belong to a shard. With tiles 32 high and a view of 230 rows, the three bands above cover
    // pixels 0-64, 64-128 and 128-230.
    band.first_pixel_row = shard == 0 ? 0 : std::min(view.height, band.first_tile_row * tile_height);
    band.end_pixel_row = shard + 1 == shards ? view.height : std::min(view.height, band.end_tile_row * tile_height);
    return band;
}

// Orders keys field by field for the pipeline map. A field that changes the pipeline but is
// missing from the tuple would make two different pipelines share one entry.
bool ShardRenderer::PipelineKey::operator<(const PipelineKey& other) const {
    const auto tie = [](const PipelineKey& k) {
        return std::make_tuple(k.key.mesh_key, k.key.material_key, static_cast<int>(k.key.mode), k.key.batched, static_cast<int>(k.format));
    };
    return tie(*this) < tie(other);
}

// The context parameter has been moved from by the time tile_draws_ is built, so that member is
// given context_, which is declared earlier and therefore already set.
ShardRenderer::ShardRenderer(std::shared_ptr<gpu::GpuContext> context, bool direct, std::uint32_t band, std::uint32_t bands)
    : context_(std::move(context)), direct_(direct), band_(band), bands_(bands), tile_draws_(context_) {
    // A direct shard has no assets of its own: prepare points assets_ at the store it is passed.
    if (!direct_) own_assets_ = std::make_unique<rr::RenderAssets>(context_);
    add_shaders(context_->shaders().library());
    gpu::BindingCache& bindings = context_->bindings();
    const auto single = [&](gpu::BindingType type, VkShaderStageFlags stages) {
        const gpu::BindingLayoutEntry entry{0, type, stages, 1};
        return bindings.layout(std::span(&entry, 1));
    };
    view_layout_ = single(gpu::BindingType::dynamic_uniform_buffer, kVertexFragment);
    draw_layout_ = single(gpu::BindingType::storage_buffer, kVertexFragment);
    // Pipeline layouts list their sets by position, so an unused set number still needs a layout
    // to hold its place.
    empty_layout_ = bindings.layout({});
    segmentation_layout_ = single(gpu::BindingType::dynamic_uniform_buffer, VK_SHADER_STAGE_FRAGMENT_BIT);
    batch_view_layout_ = single(gpu::BindingType::dynamic_uniform_buffer, kVertexFragment);
    batch_mesh_layout_ = single(gpu::BindingType::dynamic_uniform_buffer, VK_SHADER_STAGE_VERTEX_BIT);
    const gpu::BindingLayoutEntry depth_entries[] = {{0, gpu::BindingType::sampled_image, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
                                                     {1, gpu::BindingType::sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1}};
    depth_texture_layout_ = bindings.layout(depth_entries);
    sampler_ = context_->create_sampler(resolve::nearest_sampler());
}

// Returns the cached pipeline or queues a new one. The prepare phase calls it for each item it
// will draw, so the calls made while recording find their entry and queue nothing.
gpu::PipelineId ShardRenderer::pipeline(const overrides::OverrideMaterialPipelineKey& key, gpu::Format format) {
    const PipelineKey full{key, format};
    if (const auto found = pipelines_.find(full); found != pipelines_.end()) return found->second;
    gpu::GraphicsPipelineDesc desc;
    desc.label = key.batched ? "Batch Override Pipeline" : "Override Pipeline";
    const bool tangents = (key.mesh_key & overrides::MESH_KEY_TANGENTS) != 0;
    // The three attributes take 12 + 12 + 8 = 32 bytes. A mesh with tangents has 16 more bytes per
    // vertex, which the 48-byte stride steps over without reading them.
    desc.vertex_buffers = {{tangents ? 48u : 32u, false,
                            {{0, gpu::VertexFormat::float32x3, 0}, {1, gpu::VertexFormat::float32x3, 12}, {2, gpu::VertexFormat::float32x2, 24}}}};
    desc.vertex = {kBatchShader, gpu::ShaderStage::vertex, {{"VERTEX_STAGE"}}};
    const bool double_sided = (key.mesh_key & overrides::MESH_KEY_DOUBLE_SIDED) != 0;
    desc.cull = double_sided ? VK_CULL_MODE_NONE : VK_CULL_MODE_BACK_BIT;
    desc.depth = gpu::DepthState{};
    // Set 3 is the one set that varies with the mode; record_meshes must bind a matching set
    // there, the segmentation one or the empty one.
    gpu::BindGroupLayout mode_layout = empty_layout_;
    switch (key.mode) {
        case CameraRenderMode::Segmentation: {
            mode_layout = segmentation_layout_;
            desc.fragment = gpu::ShaderSource{"basic_render/segmentation.glsl", gpu::ShaderStage::fragment, {}};
            gpu::ColorTarget target{gpu::Format::r32_uint};
            target.write_mask = VK_COLOR_COMPONENT_R_BIT;
            desc.color_targets = {target};
            break;
        }
        // With no fragment stage and no colour target, this mode writes the depth image alone.
        case CameraRenderMode::Depth:
            break;
        case CameraRenderMode::Rgb:
        case CameraRenderMode::RgbDepth: {
            std::vector<gpu::ShaderDefine> defines{{"FRAGMENT_STAGE"}};
            // The hardware does not convert to sRGB when it writes to a unorm target, so the
            // shader variant for this format has the encoding compiled in.
            if (format == gpu::Format::rgba8_unorm) defines.push_back({"SRGB_ENCODE"});
            if (double_sided) defines.push_back({"DOUBLE_SIDED"});
            if ((key.mesh_key & overrides::MESH_KEY_MAY_DISCARD) != 0) defines.push_back({"ALPHA_MASK"});
            desc.fragment = gpu::ShaderSource{kBatchShader, gpu::ShaderStage::fragment, std::move(defines)};
            desc.color_targets = {gpu::ColorTarget{format}};
            break;
        }
    }
    // The position in this list is the set number that record_meshes binds to, so the two must
    // change together.
    desc.layout.sets = {view_layout_, draw_layout_, empty_layout_, mode_layout, batch_view_layout_,
                        batch_mesh_layout_};
    const gpu::PipelineId id = context_->pipelines().queue(std::move(desc));
    pipelines_.emplace(full, id);
    return id;
}

gpu::Image& ShardRenderer::image(gpu::Image& slot, const char* label, std::uint32_t width, std::uint32_t height, gpu::Format format,
                                 gpu::ImageUsage usage) {
    return gpu::ensure_image(*context_, slot, label, width, height, format, usage);
}

void ShardRenderer::upload(gpu::Buffer& buffer, std::span<const std::byte> bytes, gpu::BufferUsage usage, const char* label) {
    gpu::upload_buffer(*context_, buffer, bytes, usage, label);
}

// Fills in the plan's image pointers. One left null, for want of a target or of an image in the
// store, makes the later stages skip that output.
void ShardRenderer::make_images(const ViewWork& view, ViewPlan& plan, rr::RenderAssets& store, const app::Assets<rr::Image>& images) {
    ViewState& state = *plan.state;
    // The depth image is the shard's own even on the direct one. It is sampled by the depth
    // conversion, and copied from when a band shard reads device depth back.
    image(state.depth, "override_view_depth_texture", view.width, view.height, gpu::Format::d32_float,
          gpu::ImageUsage::depth_attachment | gpu::ImageUsage::sampled | gpu::ImageUsage::copy_src);
    const std::uint32_t band_rows = plan.band.end_pixel_row - plan.band.first_pixel_row;
    const auto readback = [&](gpu::Buffer& buffer, gpu::Format format, const char* label) {
        // Only the band's rows are stored: 640 pixels by 128 rows of an 8-byte format need 655,360
        // bytes.
        const std::uint64_t size = std::uint64_t{view.width} * band_rows * texel_bytes(format);
        // A buffer that is large enough is kept, so it can be longer than this frame's band;
        // readers must work out the length from the band and not from the buffer's size.
        if (!buffer || buffer.size() < size) buffer = context_->create_buffer({label, size, gpu::BufferUsage::copy_dst, gpu::MemoryLocation::readback});
    };
    if (direct_) {
        plan.color = view.draws_color() && view.target ? store.image(images, *view.target) : nullptr;
        plan.linear_depth = view.converts_depth() && view.depth_target ? store.image(images, *view.depth_target) : nullptr;
    } else {
        // Sampling is not among the usages, as a band shard only renders to these images and
        // copies rows out of them.
        const gpu::ImageUsage usage = gpu::ImageUsage::color_attachment | gpu::ImageUsage::copy_src;
        if (view.draws_color() && view.target) {
            plan.color = &image(state.color, "override_target", view.width, view.height, view.target_format, usage);
            readback(state.color_readback, view.target_format, "override_target_band");
        }
        if (view.converts_depth() && view.depth_target) {
            plan.linear_depth = &image(state.linear_depth, "override_depth_target", view.width, view.height, gpu::Format::r32_float, usage);
            readback(state.depth_readback, gpu::Format::r32_float, "override_depth_target_band");
        }
        // The post-resolve of a depth view reads the device depth, on the main device.
        if (view.mode == CameraRenderMode::Depth) {
            plan.reads_device_depth = true;
            readback(state.device_depth_readback, gpu::Format::d32_float, "override_view_depth_band");
        }
    }
}

// The order matters: asset events are applied before meshes are looked up, all views are planned
// before the queued pipelines are processed, and buffers are uploaded before descriptor sets are
// made over them.
void ShardRenderer::prepare(app::World& world, const FrameWork& work, rr::RenderAssets& store) {
    assets_ = direct_ ? &store : own_assets_.get();
    assets_->apply_events(world);
    const auto* meshes = world.get_resource<app::Assets<rr::Mesh>>();
    const auto* images = world.get_resource<app::Assets<rr::Image>>();
    // States are unmarked here, marked again as views are planned and swept after the loop, so a
    // camera that is no longer drawn on this shard gives up its images and buffers.
    for (auto& [camera, state] : states_) state.used = false;
    plans_.assign(work.views.size(), ViewPlan{});
    meshes_.clear();
    tile_draws_.begin(world);
    bool any = false;
    for (std::size_t v = 0; v < work.views.size(); ++v) {
        const ViewWork& view = work.views[v];
        ViewPlan& plan = plans_[v];
        plan.first_mesh = meshes_.size();
        // A lone direct shard draws every view; with more bands it draws just the unbatched ones,
        // and the batched ones go to the band shards.
        plan.drawn = direct_ ? (!view.batched || bands_ == 1) : view.batched;
        plan.band = plan.drawn && view.batched ? band_of(view, band_, bands_) : Band{0, view.rows, 0, view.height};
        // With fewer tile rows than shards some bands are empty: 2 rows over 3 shards give shard 0
        // the rows 0 to 0, so it skips the view.
        if (plan.band.end_pixel_row <= plan.band.first_pixel_row || meshes == nullptr || images == nullptr) plan.drawn = false;
        if (!plan.drawn) continue;
        // The plan can keep a pointer to this entry because an unordered_map does not move its
        // elements when it grows or when others are erased.
        ViewState& state = states_[view.camera.to_bits()];
        state.used = true;
        plan.state = &state;
        make_images(view, plan, store, *images);
        // This must be the same choice as in record_meshes, or the lookup there would miss and
        // queue a pipeline after the queue was processed.
        const gpu::Format format = view.mode == CameraRenderMode::Segmentation ? gpu::Format::r32_uint : view.target_format;
        for (const ItemWork& item : view.items) {
            // A null result is stored too, so that entry k from first_mesh on still belongs to
            // item k of the view; recording skips the nulls.
            meshes_.push_back(assets_->mesh(*meshes, item.mesh));
            pipeline(item.key, format);
        }
        if (plan.color != nullptr) tile_draws_.add_view(world, v, view, plan.band, view_layout_);
        // The conversion pipeline depends on nothing in the view, so one is queued for the shard's
        // lifetime, and zero means not queued yet.
        if (view.converts_depth() && conversion_ == 0) {
            gpu::GraphicsPipelineDesc desc;
            desc.label = "Override Depth Conversion Pipeline";
            desc.vertex = {"basic_render/fullscreen.glsl", gpu::ShaderStage::vertex, {}};
            desc.fragment = gpu::ShaderSource{"basic_render/depth.glsl", gpu::ShaderStage::fragment, {}};
            desc.cull = VK_CULL_MODE_NONE;
            desc.color_targets = {gpu::ColorTarget{gpu::Format::r32_float}};
            desc.layout.sets = {depth_texture_layout_};
            // The size matches the four floats of projection_rows pushed by
            // record_depth_conversion.
            desc.layout.push_constants = {{VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(Eigen::Vector4f)}};
            conversion_ = context_->pipelines().queue(std::move(desc));
        }
        any = true;
    }
    std::erase_if(states_, [](const auto& entry) { return !entry.second.used; });
    // Nothing is drawn, so the buffers and sets keep their earlier state; draw tests the same
    // plans and returns before using them.
    if (!any) return;
    context_->pipelines().process();

    upload(gpu_view_buffer_, work.gpu_views.bytes(), gpu::BufferUsage::uniform, "override_views");
    upload(draw_buffer_, std::as_bytes(std::span(work.draw_records)), gpu::BufferUsage::storage, "override_draws");
    upload(batch_view_buffer_, work.batch_views.bytes(), gpu::BufferUsage::uniform, "batch_view_uniform");
    upload(batch_mesh_buffer_, work.batch_meshes.bytes(), gpu::BufferUsage::uniform, "batch_mesh_uniform");
    upload(segmentation_buffer_, work.segmentation.bytes, gpu::BufferUsage::uniform, "Segmentation Uniform");
    gpu::BindingCache& bindings = context_->bindings();
    // Returns a null set when the frame has no such records, which the recording code tests for
    // before it binds. For the dynamic uniform buffers the size is that of one record, since the
    // offset given at bind time picks which one; the storage buffer is bound over all its records.
    const auto set = [&](const gpu::BindGroupLayout& layout, const gpu::Buffer& buffer, std::uint64_t size, bool present) -> VkDescriptorSet {
        if (!present || !buffer) return VK_NULL_HANDLE;
        const gpu::BindingResource resource{0, gpu::BufferBinding{buffer, 0, size}};
        return bindings.group(layout, std::span(&resource, 1));
    };
    view_set_ = set(view_layout_, gpu_view_buffer_, sizeof(rr::GpuView), !work.gpu_views.bytes().empty());
    draw_set_ = set(draw_layout_, draw_buffer_, work.draw_records.size() * sizeof(rr::GpuDraw), !work.draw_records.empty());
    batch_view_set_ = set(batch_view_layout_, batch_view_buffer_, sizeof(BatchViewRecord), !work.batch_views.bytes().empty());
    batch_mesh_set_ = set(batch_mesh_layout_, batch_mesh_buffer_, sizeof(BatchMeshRecord), !work.batch_meshes.bytes().empty());
    segmentation_set_ = set(segmentation_layout_, segmentation_buffer_, sizeof(std::uint32_t), !work.segmentation.bytes.empty());
    empty_set_ = bindings.group(empty_layout_, {});
}

void ShardRenderer::draw(const FrameWork& work) {
    if (std::none_of(plans_.begin(), plans_.end(), [](const ViewPlan& plan) { return plan.drawn; })) return;
    gpu::Frame frame = context_->begin_frame();
    for (std::size_t v = 0; v < work.views.size(); ++v) {
        if (!plans_[v].drawn) continue;
        frame.add_pass("Override Pass", [&](gpu::CommandRecorder& commands) { record_view(commands, work, v, plans_[v]); });
    }
    // The wait comes after the submit so that the read-back rows are complete when the caller asks
    // band_bytes for them.
    context_->submit(frame);
    context_->poll(true);
}

void ShardRenderer::record_view(gpu::CommandRecorder& commands, const FrameWork& work, std::size_t index, const ViewPlan& plan) {
    const ViewWork& view = work.views[index];
    // The meshes and the tile draws over them, then the linear depth made
    // from their depth, then (on a band shard) the band read back.
    record_draws(commands, work, index, plan);
    if (view.converts_depth() && plan.linear_depth != nullptr) record_depth_conversion(commands, view, plan);
    if (!direct_) record_band_readback(commands, plan);
}

// These clears act on the attachments of the open rendering, so callers must be between
// begin_rendering and end_rendering. Colour clears to zeros and depth to 0.0, the same values the
// direct shard uses for its whole-image clears.
void ShardRenderer::clear_band(gpu::CommandRecorder& commands, const ViewWork& view, const Band& band, bool color, bool depth) const {
    // A band shard clears only its rows; the rest of its images is never read.
    const auto y = static_cast<std::int32_t>(band.first_pixel_row);
    const std::uint32_t rows = band.end_pixel_row - band.first_pixel_row;
    if (color) commands.clear_attachment(0, VkClearColorValue{}, 0, y, view.width, rows);
    if (depth) commands.clear_depth_attachment(0.0f, 0, y, view.width, rows);
}

void ShardRenderer::record_draws(gpu::CommandRecorder& commands, const FrameWork& work, std::size_t index, const ViewPlan& plan) {
    const ViewWork& view = work.views[index];
    const gpu::Image& depth = plan.state->depth;
    commands.use(depth, gpu::Access::depth_attachment);
    gpu::ColorAttachment color;
    const bool has_color = plan.color != nullptr;
    if (has_color) {
        commands.use(*plan.color, gpu::Access::color_attachment);
        color.view = plan.color->view();
        // The direct shard clears the whole attachment as rendering begins; a band shard leaves it
        // unset and clears its own rows once rendering is open.
        if (direct_) color.clear = VkClearColorValue{};
    }
    gpu::DepthAttachment depth_attachment;
    depth_attachment.view = depth.view();
    if (direct_) depth_attachment.clear = 0.0f;
    commands.begin_rendering({has_color ? std::span(&color, 1) : std::span<const gpu::ColorAttachment>(), &depth_attachment});
    if (!direct_) clear_band(commands, view, plan.band, has_color, true);
    // A missing set skips the meshes alone: the clears above have been recorded, and the tile
    // draws below still follow.
    const bool sets_ready =
        view_set_ != VK_NULL_HANDLE && draw_set_ != VK_NULL_HANDLE && batch_view_set_ != VK_NULL_HANDLE && batch_mesh_set_ != VK_NULL_HANDLE;
    // A view that should draw colour but has no image skips its meshes, because their pipelines
    // declare a colour target that this rendering lacks.
    if (sets_ready && (has_color || !view.draws_color())) {
        // Turns tile rows into tile indices, clamped because the last row may be partly filled.
        // With 10 tiles in 4 columns and 3 rows on 2 shards, shard 0 has row 0 and tiles 0-4, and
        // shard 1 has rows 1-3 and tiles 4-10, ends exclusive.
        const std::uint32_t first = std::min(view.count, plan.band.first_tile_row * view.columns);
        const std::uint32_t end = std::min(view.count, plan.band.end_tile_row * view.columns);
        record_meshes(commands, work, view, plan, first, end);
    }
    // The condition mirrors the one in prepare, which adds a view to tile_draws_ only when it has
    // a colour image.
    if (has_color) tile_draws_.record(commands, index, view, view_set_);
    commands.end_rendering();
}

// Loops over items outside and tiles inside, so the pipeline and the mesh's buffers are bound once
// per item while just the viewport, scissor and dynamic offsets change from tile to tile.
void ShardRenderer::record_meshes(gpu::CommandRecorder& commands, const FrameWork& work, const ViewWork& view, const ViewPlan& plan,
                                  std::uint32_t from, std::uint32_t to) {
    // A shard whose band holds none of the view's tiles has no tile record to bind.
    if (from >= to) return;
    const std::span<const rr::GpuMesh* const> view_meshes(meshes_.data() + plan.first_mesh, view.items.size());
    const gpu::Format format = view.mode == CameraRenderMode::Segmentation ? gpu::Format::r32_uint : view.target_format;
    const bool segmented = view.mode == CameraRenderMode::Segmentation;
    if (segmented && segmentation_set_ == VK_NULL_HANDLE) return;
    for (std::size_t k = 0; k < view.items.size(); ++k) {
        const ItemWork& item = view.items[k];
        const rr::GpuMesh* mesh = view_meshes[k];
        if (mesh == nullptr) continue;
        // An item whose pipeline cannot be bound is left out of this frame, and the remaining
        // items are still drawn.
        if (!commands.bind_pipeline(pipeline(item.key, format))) continue;
        // Set 0 follows the tile's lights; tiles sharing them share the binding.
        std::optional<std::uint32_t> bound_view;
        const auto bind_view = [&](std::uint32_t tile) {
            const std::uint32_t offset = view.gpu_view_offset(tile);
            if (bound_view == offset) return;
            bound_view = offset;
            const std::uint32_t offsets[] = {offset};
            commands.bind_group(0, view_set_, offsets);
        };
        bind_view(from);
        commands.bind_group(1, draw_set_);
        commands.bind_group(2, empty_set_);
        if (segmented) {
            const std::uint32_t offset[] = {item.segmentation_offset};
            commands.bind_group(3, segmentation_set_, offset);
        } else {
            commands.bind_group(3, empty_set_);
        }
        commands.bind_vertex_buffer(0, mesh->vertices);
        commands.bind_index_buffer(mesh->indices);
        // An item may have mesh records for fewer tiles than the view has; going past its count
        // would pick up offsets that are not its own. If the count is at or below the first tile,
        // nothing is drawn.
        const std::uint32_t limit = std::min(to, item.mesh_record_count);
        for (std::uint32_t i = from; i < limit; ++i) {
            bind_view(i);
            const auto [x, y] = view.tiles[i];
            commands.set_viewport(static_cast<float>(x), static_cast<float>(y), static_cast<float>(view.tile_size.first),
                                  static_cast<float>(view.tile_size.second));
            // The viewport places the tile but does not by itself cut off what a clear or wide
            // primitive touches outside it; the scissor keeps fragments out of the neighbouring
            // tiles.
            commands.set_scissor(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), view.tile_size.first, view.tile_size.second);
            // Both tables hold byte offsets for the whole frame, so the tile index is added to the
            // view's or the item's first entry.
            const std::uint32_t view_record[] = {work.view_offsets[view.first_view_record + i]};
            const std::uint32_t mesh_record[] = {work.mesh_offsets[item.first_mesh_record + i]};
            commands.bind_group(4, batch_view_set_, view_record);
            commands.bind_group(5, batch_mesh_set_, mesh_record);
            // The draw record's index travels as the first instance, which a vertex shader sees in
            // its instance index, so set 1 need not be bound again for each item's record.
            commands.draw_indexed(mesh->index_count, 1, 0, 0, item.draw_record);
        }
    }
}

void ShardRenderer::record_depth_conversion(gpu::CommandRecorder& commands, const ViewWork& view, const ViewPlan& plan) {
    const gpu::Image& depth = plan.state->depth;
    // The depth image was an attachment until now; it has to change to sampled use before this
    // second rendering reads it.
    commands.use(depth, gpu::Access::sampled);
    commands.use(*plan.linear_depth, gpu::Access::color_attachment);
    gpu::ColorAttachment linear;
    linear.view = plan.linear_depth->view();
    if (direct_) linear.clear = VkClearColorValue{};
    commands.begin_rendering({std::span(&linear, 1), nullptr});
    if (!direct_) {
        clear_band(commands, view, plan.band, true, false);
        // The triangle covers the whole view, so the scissor holds its writes to the band's rows.
        commands.set_scissor(0, static_cast<std::int32_t>(plan.band.first_pixel_row), view.width, plan.band.end_pixel_row - plan.band.first_pixel_row);
    }
    if (commands.bind_pipeline(conversion_)) {
        const gpu::BindingResource resources[] = {{0, depth.view()}, {1, sampler_}};
        commands.bind_group(0, context_->bindings().group(depth_texture_layout_, resources));
        commands.push_constants(VK_SHADER_STAGE_FRAGMENT_BIT, 0, std::as_bytes(std::span(view.projection_rows.data(), 4)));
        // Three vertices with no vertex buffer bound: the vertex shader makes the covering
        // triangle itself.
        commands.draw(3);
    }
    commands.end_rendering();
}

// Copies start at offset 0 of each buffer, so its first byte is the band's first row and not the
// view's. The host_read uses come after the copies to make the written bytes visible to the CPU.
void ShardRenderer::record_band_readback(gpu::CommandRecorder& commands, const ViewPlan& plan) {
    const std::uint32_t first = plan.band.first_pixel_row, rows = plan.band.end_pixel_row - plan.band.first_pixel_row;
    if (plan.color != nullptr) commands.copy_image_rows_to_buffer(*plan.color, first, rows, plan.state->color_readback, 0);
    if (plan.linear_depth != nullptr) commands.copy_image_rows_to_buffer(*plan.linear_depth, first, rows, plan.state->depth_readback, 0);
    if (plan.reads_device_depth) {
        commands.copy_image_rows_to_buffer(plan.state->depth, first, rows, plan.state->device_depth_readback, 0);
        commands.use(plan.state->device_depth_readback, gpu::Access::host_read);
    }
    if (plan.color != nullptr) commands.use(plan.state->color_readback, gpu::Access::host_read);
    if (plan.linear_depth != nullptr) commands.use(plan.state->depth_readback, gpu::Access::host_read);
}

// Yields empty spans for an index out of range, a view not drawn here or a direct shard. The spans
// point into mapped buffers owned by the view's state, so they must be used before the next
// prepare, which may replace or drop those buffers.
ShardRenderer::BandBytes ShardRenderer::band_bytes(std::size_t index) const {
    BandBytes bytes;
    if (index >= plans_.size() || !plans_[index].drawn || direct_) return bytes;
    const ViewPlan& plan = plans_[index];
    bytes.band = plan.band;
    const auto span_of = [&](const gpu::Buffer& buffer, const gpu::Image* image) {
        if (image == nullptr || !buffer) return std::span<const std::byte>();
        const std::uint64_t size = std::uint64_t{image->width()} * (plan.band.end_pixel_row - plan.band.first_pixel_row) * texel_bytes(image->format());
        return std::span<const std::byte>(buffer.mapped().data(), size);
    };
    bytes.color = span_of(plan.state->color_readback, plan.color);
    bytes.linear_depth = span_of(plan.state->depth_readback, plan.linear_depth);
    // The depth image exists for each drawn view, so the flag, and not a null image, tells whether
    // it was read back.
    if (plan.reads_device_depth) bytes.device_depth = span_of(plan.state->device_depth_readback, &plan.state->depth);
    return bytes;
}

// Gives null for a camera without a state on this shard. The pointer refers into states_ and lasts
// until a prepare that no longer draws the camera.
const gpu::Image* ShardRenderer::override_depth(app::Entity camera) const {
    const auto found = states_.find(camera.to_bits());
    return found == states_.end() ? nullptr : &found->second.depth;
}

}  // namespace basic_render::detail
