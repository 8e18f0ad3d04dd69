/*
 * Carries each camera's settings to the uniform records and GPU resources that its bind groups are
 * made from. The steps share SsgiViews, a map keyed by entity bits: syncing adds and drops
 * entries, extraction fills in the settings, and the prepare steps derive offsets, records,
 * textures and buffers from them. Syncing must precede extraction, which panics on an unknown
 * entity, and extraction must precede the prepare steps. A view without settings stays in the map
 * but loses its offsets and resources.
 */
#include <render_toolkit/ssgi/frame_preparation.hpp>

#include <render_toolkit/ssgi/pipelines.hpp>
#include <render_toolkit/ssgi/sample_data.hpp>

#include <render_platform/app/commands.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/render_device.hpp>
#include <render_platform/render/views.hpp>

#include <vorrik_log/log.hpp>
#include <vorrik_utils/error.hpp>

#include <algorithm>
#include <span>
#include <string>

namespace render_toolkit::ssgi {
namespace app = render_platform::app;
namespace render = render_platform::render;

namespace {

using gpu::ImageUsage;

// Rounds up: 1366 over 4 is 1369 / 4 = 342. `b` must not be zero, and a + b - 1 must fit in 32
// bits.
std::uint32_t ceil_div(std::uint32_t a, std::uint32_t b) noexcept { return (a + b - 1) / b; }

// A multiple of 64 halves without remainder through all seven pyramid mips, six halvings: 1080
// becomes 17 * 64 = 1088, and its mip 6 is 17 high. The lower bound of 64 still leaves one texel
// there.
std::uint32_t padded(std::uint32_t extent) noexcept { return std::max(64u, ceil_div(extent, 64) * 64); }

gpu::ImageDesc texture(std::string_view label, const Size2& size, gpu::Format format, ImageUsage usage, std::uint32_t mips = 1) {
    gpu::ImageDesc desc;
    desc.label = std::string(label);
    desc.width = size.x();
    desc.height = size.y();
    desc.mip_levels = mips;
    desc.format = format;
    desc.usage = usage;
    return desc;
}

gpu::BufferDesc buffer(std::string_view label, std::uint64_t size, gpu::BufferUsage usage) {
    gpu::BufferDesc desc;
    desc.label = std::string(label);
    desc.size = size;
    desc.usage = usage;
    return desc;
}

// Decides whether last frame's image can stand in for a new one, so usage and format count as much
// as the extent. A field added to the descriptions above has to be compared here too, or a change
// of it would go unnoticed.
bool same_image(const gpu::ImageDesc& a, const gpu::ImageDesc& b) noexcept {
    return a.label == b.label && a.width == b.width && a.height == b.height && a.layers == b.layers && a.mip_levels == b.mip_levels &&
           a.format == b.format && a.kind == b.kind && a.usage == b.usage;
}

// A camera's viewport and target sizes; none without a target image or
// with an empty viewport.
std::optional<SsgiViewSizes> camera_sizes(const app::World& world, app::Entity entity, std::uint32_t resolution_scale) {
    const auto* camera = world.get<render::Camera>(entity);
    if (camera == nullptr) return std::nullopt;
    const auto target = render::target_size(world, camera->target);
    if (!target) return std::nullopt;
    const Size2 target_size((*target)[0], (*target)[1]);
    // Just the size is taken from the viewport; its position reaches the passes separately, as the
    // origin in the view record.
    const Size2 viewport = camera->viewport ? camera->viewport->physical_size : target_size;
    // Zero extents must end here: size_record divides by them, and Vulkan allows no image without
    // width or height.
    if (viewport.x() == 0 || viewport.y() == 0 || target_size.x() == 0 || target_size.y() == 0) return std::nullopt;
    return ssgi_view_sizes(viewport, target_size, resolution_scale);
}

// Size and reciprocal, so that 1920 by 1080 gives 1920, 1080, 1/1920 and 1/1080. Both extents must
// be nonzero.
Eigen::Vector4f size_record(const Size2& size) noexcept {
    const float w = static_cast<float>(size.x());
    const float h = static_cast<float>(size.y());
    return {w, h, 1.0f / w, 1.0f / h};
}

gpu::GpuContext* render_context(app::World& world) {
    const auto* device = world.get_resource<render::RenderDevice>();
    return device != nullptr ? device->context.get() : nullptr;
}

}  // namespace

// `s` must not be zero. A 1366 by 768 viewport at scale 4 is traced at 342 by 192, the partial
// last column counted as a whole one, and gets a 1408 by 768 pyramid.
SsgiViewSizes ssgi_view_sizes(const Size2& viewport, const Size2& target, std::uint32_t s) noexcept {
    SsgiViewSizes sizes;
    sizes.viewport = viewport;
    sizes.target = target;
    sizes.traced = Size2(std::max(1u, ceil_div(viewport.x(), s)), std::max(1u, ceil_div(viewport.y(), s)));
    sizes.pyramid = Size2(padded(viewport.x()), padded(viewport.y()));
    return sizes;
}

// prepare_resources stores the images by their position in this list, so the order has to match
// SsgiTexture. Textures of the traced size depend on the resolution scale, the others on the
// viewport or target alone.
std::array<gpu::ImageDesc, kSsgiTextureCount> ssgi_texture_descs(const SsgiViewSizes& sizes, gpu::Format pyramid) {
    constexpr gpu::Format kRgba16 = gpu::Format::rgba16_float;
    constexpr gpu::Format kR16 = gpu::Format::r16_float;
    const ImageUsage bound = ImageUsage::sampled | ImageUsage::storage;
    // The histories below carry copy_dst and their sources copy_src, so a result can be copied
    // into its history for the next frame.
    const ImageUsage copied_from = ImageUsage::copy_src | bound;
    const Size2& v = sizes.viewport;
    const Size2& s = sizes.traced;
    const Size2& t = sizes.target;
    return {{
        texture("hierarchical_depth_texture", sizes.pyramid, pyramid, copied_from, kDepthPyramidMips),
        texture("hierarchical_normal_texture", v, kRgba16, bound),
        texture("ssgi_temp_texture", v, kRgba16, copied_from),
        texture("ssgi_reflection_texture", v, kRgba16, copied_from),
        texture("ssgi_reflection_pdf_texture", s, kRgba16, bound),
        texture("ssgi_noisy_texture", s, kRgba16, copied_from),
        texture("ssgi_reflection_noisy_texture", s, kRgba16, copied_from),
        texture("ssgi_prev_indirect_texture", v, kRgba16, ImageUsage::copy_dst | bound),
        texture("ssgi_prev_reflection_texture", v, kRgba16, ImageUsage::copy_dst | bound),
        texture("ssgi_radiance_texture", v, kRgba16, copied_from),
        texture("ssgi_texture", t, kRgba16, bound),
        texture("ssgi_prev_radiance_texture", t, kRgba16, bound | ImageUsage::color_attachment),
        texture("ssao_texture", t, kR16, bound),
        texture("surface_tags_texture", v, kR16, bound),
        texture("ssgi_surface_guide_texture", v, gpu::Format::rgba32_uint, bound),
    }};
}

std::array<gpu::BufferDesc, kSsgiBufferCount> ssgi_buffer_descs(const SsgiViewSizes& sizes) {
    // Widened before multiplying, so that large viewports cannot wrap around in 32 bits. 1920 by
    // 1080 gives 2,073,600 pixels, hence 8,294,400 bytes for each per-pixel buffer.
    const std::uint64_t pixels = std::uint64_t{sizes.viewport.x()} * sizes.viewport.y();
    // Tiles are 8 by 8 pixels, with partial ones at the edges counted: 1920 by 1080 has 240 * 135
    // = 32,400, and 1366 pixels across need 171.
    const std::uint64_t tiles = std::uint64_t{ceil_div(sizes.viewport.x(), 8)} * ceil_div(sizes.viewport.y(), 8);
    using U = gpu::BufferUsage;
    return {{
        buffer("extract_tags_buffer", pixels * 4, U::storage),
        buffer("ray_list_buffer", pixels * 4, U::storage),
        buffer("denoise_tile_list_buffer", tiles * 4, U::storage),
        buffer("ray_counter_buffer", 12, U::storage | U::copy_dst),
        buffer("indirect_args_buffer", 36, U::storage | U::indirect),
    }};
}

// Reuses at two levels: the whole set when sizes and pyramid format match, otherwise image by
// image and buffer by buffer. A change of resolution scale alone replaces the traced-size textures
// and keeps the viewport-size histories, so accumulated results survive it.
ScreenSpaceGiResources prepare_resources(gpu::GpuContext& context, const SsgiViewSizes& sizes, gpu::Format pyramid,
                                         const ScreenSpaceGiResources* previous) {
    // Unchanged sizes keep everything, without building a descriptor.
    if (previous != nullptr && previous->sizes == sizes && previous->texture(SsgiTexture::hierarchical_depth).format() == pyramid) {
        return *previous;
    }
    ScreenSpaceGiResources resources;
    resources.sizes = sizes;
    const auto textures = ssgi_texture_descs(sizes, pyramid);
    for (std::size_t i = 0; i < kSsgiTextureCount; ++i) {
        const bool keep = previous != nullptr && previous->textures[i] && same_image(previous->textures[i].desc(), textures[i]);
        resources.textures[i] = keep ? previous->textures[i] : context.create_image(textures[i]);
    }
    const auto buffers = ssgi_buffer_descs(sizes);
    for (std::size_t i = 0; i < kSsgiBufferCount; ++i) {
        // Size is enough to compare, because the usage of a buffer at a given index is the same
        // for all sizes.
        const bool keep = previous != nullptr && previous->buffers[i] && previous->buffers[i].size() == buffers[i].size;
        resources.buffers[i] = keep ? previous->buffers[i] : context.create_buffer(buffers[i]);
    }
    return resources;
}

// `alignment` has to satisfy the device's minimum uniform offset alignment, since the offsets that
// push returns are bound as dynamic offsets.
DynamicUniformRecords::DynamicUniformRecords(std::string_view label, std::uint64_t record_size, std::uint64_t alignment)
    : label_(label), writer_(record_size, alignment) {}

// Call once per frame after the last push. The buffer grows but never shrinks, and growing
// replaces it, so handles to it must be fetched after this call.
void DynamicUniformRecords::upload(gpu::GpuContext& context) {
    const std::span<const std::byte> bytes = writer_.bytes();
    // With nothing pushed the previous buffer stays as it is; before the first record there is no
    // buffer at all.
    if (bytes.empty()) return;
    if (!buffer_ || buffer_.size() < bytes.size()) {
        gpu::BufferDesc desc;
        desc.label = std::string(label_);
        desc.size = bytes.size();
        desc.usage = gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst;
        buffer_ = context.create_buffer(desc);
    }
    context.write_buffer(buffer_, 0, bytes);
}

SsgiSettingsUniforms::SsgiSettingsUniforms(std::uint64_t alignment)
    : records("ssgi_settings_uniform_buffer", sizeof(SsgiSettings), alignment) {}

SampleDataBuffer::SampleDataBuffer(std::uint64_t alignment)
    : records("ssgi_sample_data_uniform_buffer", sizeof(SampleData), alignment) {}

// extract_ssgi_data queries for both prepass markers, so a camera without them would never get
// settings. Markers already present are left alone, and insertions go through commands while the
// query is being walked.
void insert_ssgi_prepass_markers(app::World& world) {
    app::Commands commands = world.commands();
    for (const app::Entity camera : world.query<app::Entity, app::With<ScreenSpaceGlobalIllumination>>()) {
        if (!world.has<render::DepthPrepass>(camera)) commands.entity(camera).insert(render::DepthPrepass{});
        if (!world.has<render::NormalPrepass>(camera)) commands.entity(camera).insert(render::NormalPrepass{});
    }
}

// Erases the entries whose entity no longer carries the effect, and with them the resources,
// histories and record buffers.
void sync_ssgi_views(app::World& world) {
    auto state = world.get_resource_mut<SsgiViews>();
    if (!state) return;
    auto& views = *state.bypass_change_detection().views;
    std::erase_if(views, [&](const auto& entry) {
        return !world.has<ScreenSpaceGlobalIllumination>(app::Entity::from_bits(entry.first));
    });
    // try_emplace leaves an existing entry untouched, which is what lets a view keep its resources
    // from frame to frame.
    for (const app::Entity entity : world.query<app::Entity, app::With<ScreenSpaceGlobalIllumination>>()) views.try_emplace(entity.to_bits());
}

void extract_ssgi_data(app::World& world) {
    auto state = world.get_resource_mut<SsgiViews>();
    if (!state) return;
    auto& views = *state.bypass_change_detection().views;
    for (auto [entity, camera, settings] :
         world.query<app::Entity, const render::Camera, const ScreenSpaceGlobalIllumination, app::With<render::Camera3d>,
                     app::With<render::DepthPrepass>, app::With<render::NormalPrepass>>()) {
        const auto found = views.find(entity.to_bits());
        // Reached when this runs before sync_ssgi_views has seen the entity.
        if (found == views.end()) vorrik_utils::panic("SSGI entity wasn't synced.");
        if (!camera.is_active) {
            // The entry itself stays. Without settings the prepare steps drop the view's offsets,
            // resources and sample counters, so a camera that is switched on again starts with
            // fresh ones.
            found->second.settings.reset();
            continue;
        }
        // A sanitized copy, so prepare_ssgi_data can write the sizes into it without altering the
        // camera's component.
        found->second.settings = sanitized(settings);
    }
}

void prepare_ssgi_data(app::World& world) {
    gpu::GpuContext* context = render_context(world);
    auto views_state = world.get_resource_mut<SsgiViews>();
    auto uniforms_state = world.get_resource_mut<SsgiSettingsUniforms>();
    if (context == nullptr || !views_state || !uniforms_state) return;
    DynamicUniformRecords& records = uniforms_state.bypass_change_detection().records;
    // Offsets count from the start of this frame's records, so last frame's must be gone before
    // the first push.
    records.clear();
    for (auto& [bits, view] : *views_state.bypass_change_detection().views) {
        // Reset before the tests, so that a view skipped this frame cannot keep an offset into a
        // buffer whose contents have been rewritten.
        view.settings_offset.reset();
        if (!view.settings) continue;
        const auto sizes = camera_sizes(world, app::Entity::from_bits(bits), view.settings->resolution_scale);
        if (!sizes) continue;
        // The sizes have to be filled in before the push below, which takes the record's bytes.
        view.settings->target = size_record(sizes->target);
        view.settings->viewport = size_record(sizes->viewport);
        view.settings_offset = SsgiSettingsUniformOffset{records.push(std::as_bytes(std::span(&*view.settings, 1)))};
    }
    // One upload after the loop, when the number of records, and so the size needed, is known.
    records.upload(*context);
}

// Does not look at the camera's sizes: a view without a usable target still advances its counters,
// but lacks a settings offset and so gets no bind groups.
void prepare_sample_data(app::World& world) {
    gpu::GpuContext* context = render_context(world);
    auto views_state = world.get_resource_mut<SsgiViews>();
    auto buffer_state = world.get_resource_mut<SampleDataBuffer>();
    if (context == nullptr || !views_state || !buffer_state) return;
    auto& views = *views_state.bypass_change_detection().views;
    SampleDataBuffer& samples = buffer_state.bypass_change_detection();
    // Forgets the counters of views that are gone or have no settings; if one returns,
    // states[bits] below starts it from a default state.
    std::erase_if(samples.states, [&](const auto& entry) {
        const auto view = views.find(entry.first);
        return view == views.end() || !view->second.settings;
    });
    samples.records.clear();
    for (auto& [bits, view] : views) {
        view.sample_data_offset.reset();
        if (!view.settings) continue;
        // Advances the counters kept in samples.states, so this must run once per view and frame;
        // a second call would skip a step of the sequence.
        const SampleData record = next_sample_data(samples.states[bits], view.settings->resolution_scale);
        view.sample_data_offset = SampleDataUniformOffset{samples.records.push(std::as_bytes(std::span(&record, 1)))};
    }
    samples.records.upload(*context);
}

// Needs the pipelines for the pyramid's format, which has to be the same in the image and in the
// passes that use it.
void prepare_screen_space_buffer(app::World& world) {
    gpu::GpuContext* context = render_context(world);
    auto views_state = world.get_resource_mut<SsgiViews>();
    const auto* pipelines = world.get_resource<ScreenSpaceGiPipelines>();
    if (context == nullptr || !views_state || pipelines == nullptr) return;
    for (auto& [bits, view] : *views_state.bypass_change_detection().views) {
        const auto sizes = view.settings ? camera_sizes(world, app::Entity::from_bits(bits), view.settings->resolution_scale) : std::nullopt;
        if (!sizes) {
            // Releases the view's hold on its textures and buffers while it cannot be drawn. The
            // histories go with them.
            view.resources.reset();
            continue;
        }
        const ScreenSpaceGiResources* previous = view.resources ? &*view.resources : nullptr;
        // `previous` points into view.resources. That works because the new set is built
        // completely and returned by value before the assignment overwrites the old one.
        view.resources = prepare_resources(*context, *sizes, pipelines->depth_pyramid_format, previous);
    }
}

}  // namespace render_toolkit::ssgi
