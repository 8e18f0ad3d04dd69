#include "forward_renderer.hpp"
#include "split_sum.hpp"

#include <render_platform/render/camera.hpp>
#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/color.hpp>
#include <render_platform/render/extended_material.hpp>
#include <render_platform/render/fullscreen.hpp>
#include <render_platform/render/gizmos.hpp>
#include <render_platform/render/render_device.hpp>
#include <render_platform/render/screenshot.hpp>
#include <render_platform/render/storage_buffer.hpp>
#include <render_platform/render/target_reads.hpp>
#include <render_platform/render/tonemapping.hpp>
#include <render_platform/render/view_history.hpp>

#include <render_platform/app/query.hpp>
#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <render_platform/gpu/shader.hpp>

#include <vorrik_log/log.hpp>
#include <vorrik_utils/format.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <utility>

namespace render_platform::render::detail {
namespace {

constexpr std::string_view kLogTarget = "render_platform::render";
constexpr VkShaderStageFlags kVertexFragment = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;

template <class T>
std::span<const std::byte> bytes_of(const T& value) {
    return std::as_bytes(std::span<const T>(&value, 1));
}

void put(float* out, const Eigen::Vector4f& v) { std::memcpy(out, v.data(), 4 * sizeof(float)); }

// The shader encodes colour itself where the target stores plain unorm bytes.
bool encodes_in_shader(gpu::Format format) { return format == gpu::Format::rgba8_unorm; }

constexpr std::uint32_t kSplitSumSize = 32;

// The projection moved by `jitter` pixels of a `size` pixel viewport: clip
// x and y shift by jitter × 2 / size times w, so the image moves by jitter.
Eigen::Matrix4f jittered(const Eigen::Matrix4f& clip_from_view, const Eigen::Vector2f& jitter, const Eigen::Vector2f& size) {
    if (jitter.isZero()) return clip_from_view;
    Eigen::Matrix4f shift = Eigen::Matrix4f::Identity();
    shift(0, 3) = jitter.x() * 2.0f / size.x();
    shift(1, 3) = jitter.y() * 2.0f / size.y();
    return shift * clip_from_view;
}

bool has_post_process_node(const ViewNodes* nodes) {
    return nodes != nullptr && std::any_of(nodes->nodes().begin(), nodes->nodes().end(),
                                           [](const ViewNode& node) { return node.phase == ViewPhase::post_process; });
}

constexpr std::uint8_t texture_base_color = 1, texture_normal_map = 2, texture_metallic_roughness = 4, texture_occlusion = 8;

}  // namespace

ForwardRenderer::ForwardRenderer(std::shared_ptr<gpu::GpuContext> context)
    : context_(std::move(context)),
      view_records_(sizeof(GpuView), context_->limits().min_uniform_offset_alignment) {
    add_render_shaders(context_->shaders().library());
    view_layout_ = view_layout(*context_);
    const gpu::BindingLayoutEntry draw_entry{0, gpu::BindingType::storage_buffer, kVertexFragment, 1};
    draw_layout_ = context_->bindings().layout(std::span(&draw_entry, 1));
    const gpu::BindingLayoutEntry material_entries[] = {
        {0, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {1, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {2, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {3, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
    };
    material_layout_ = context_->bindings().layout(material_entries);
    constexpr VkShaderStageFlags kVertexFragmentCompute = kVertexFragment | VK_SHADER_STAGE_COMPUTE_BIT;
    const gpu::BindingLayoutEntry detail_entries[] = {
        material_entries[0],
        material_entries[1],
        material_entries[2],
        material_entries[3],
        {50, gpu::BindingType::uniform_buffer, kVertexFragmentCompute, 1},
        {51, gpu::BindingType::sampled_image, kVertexFragment, 1},
        {52, gpu::BindingType::sampler, kVertexFragment, 1},
    };
    detail_material_layout_ = context_->bindings().layout(detail_entries);
    const gpu::BindingLayoutEntry texture_entry{0, gpu::BindingType::sampled_image, VK_SHADER_STAGE_FRAGMENT_BIT, 1};
    texture_layout_ = context_->bindings().layout(std::span(&texture_entry, 1));
    gpu::SamplerDesc sampler;
    sampler.address = gpu::AddressMode::repeat;
    sampler_ = context_->create_sampler(sampler);
    gpu::ImageDesc white;
    white.label = "white";
    white.format = gpu::Format::rgba8_unorm;
    white.usage = gpu::ImageUsage::sampled | gpu::ImageUsage::copy_dst;
    white_ = context_->create_image(white);
    const std::uint8_t texel[4] = {255, 255, 255, 255};
    context_->write_image(white_, 0, std::as_bytes(std::span(texel)));

    environment_sampler_ = context_->create_sampler(gpu::SamplerDesc{});
    gpu::ImageDesc cube;
    cube.label = "black_cube";
    cube.layers = 6;
    cube.kind = gpu::ImageKind::cube;
    cube.usage = gpu::ImageUsage::sampled | gpu::ImageUsage::copy_dst;
    black_cube_ = context_->create_image(cube);
    const std::uint8_t black[4] = {0, 0, 0, 255};
    for (std::uint32_t face = 0; face < 6; ++face) context_->write_image(black_cube_, face, std::as_bytes(std::span(black)));
    gpu::ImageDesc table;
    table.label = "split_sum";
    table.width = table.height = kSplitSumSize;
    // Half floats: every device filters them.
    table.format = gpu::Format::rgba16_float;
    table.usage = gpu::ImageUsage::sampled | gpu::ImageUsage::copy_dst;
    split_sum_ = context_->create_image(table);
    const std::vector<float> texels = split_sum_table(kSplitSumSize);
    std::vector<Eigen::half> halves(texels.begin(), texels.end());
    context_->write_image(split_sum_, 0, std::as_bytes(std::span(halves)));
}

gpu::PipelineId ForwardRenderer::pipeline(const PipelineKey& key) {
    if (const auto found = pipelines_.find(key); found != pipelines_.end()) return found->second;
    gpu::GraphicsPipelineDesc desc;
    std::vector<gpu::ShaderDefine> defines;
    if (encodes_in_shader(key.format)) defines.push_back({"SRGB_ENCODE"});
    gpu::ColorTarget color;
    color.format = key.format;
    gpu::DepthState depth;
    const bool prepass = key.kind == PipelineKind::prepass || key.kind == PipelineKind::prepass_mask;
    // The detail normal map is the fragment stage's alone.
    const auto fragment_defines = [&] {
        std::vector<gpu::ShaderDefine> fragment = defines;
        if (key.detail) fragment.push_back({"STANDARD_MATERIAL_EXT_DETAIL_NORMAL_MAP"});
        return fragment;
    };
    const gpu::BindGroupLayout& material_layout = key.detail ? detail_material_layout_ : material_layout_;
    if (key.kind == PipelineKind::line || key.kind == PipelineKind::point) {
        if (key.kind == PipelineKind::line) defines.push_back({"LINES"});
        desc.label = key.kind == PipelineKind::line ? "gizmo_lines" : "gizmo_points";
        desc.vertex = {"render/gizmo.vert", gpu::ShaderStage::vertex, defines};
        desc.fragment = gpu::ShaderSource{"render/gizmo.frag", gpu::ShaderStage::fragment, defines};
        desc.vertex_buffers = {{48, true,
                                {{0, gpu::VertexFormat::float32x3, 0},
                                 {1, gpu::VertexFormat::float32x3, 12},
                                 {2, gpu::VertexFormat::float32x4, 24},
                                 {3, gpu::VertexFormat::float32, 40},
                                 {4, gpu::VertexFormat::float32, 44}}}};
        desc.cull = VK_CULL_MODE_NONE;
        color.blend = gpu::BlendMode::alpha;
        depth.write = false;
        desc.layout.sets = {view_layout_};
    } else {
        if (key.tangents) defines.push_back({"VERTEX_TANGENTS"});
        if (key.double_sided) defines.push_back({"DOUBLE_SIDED"});
        if ((key.textures & texture_base_color) != 0) defines.push_back({"BASE_COLOR_TEXTURE"});
        if ((key.textures & texture_normal_map) != 0) defines.push_back({"NORMAL_MAP"});
        if ((key.textures & texture_metallic_roughness) != 0) defines.push_back({"METALLIC_ROUGHNESS_TEXTURE"});
        if ((key.textures & texture_occlusion) != 0) defines.push_back({"OCCLUSION_TEXTURE"});
        if (key.unlit) defines.push_back({"UNLIT"});
        if (key.environment) defines.push_back({"ENVIRONMENT_MAP"});
        desc.label = "pbr_forward";
        gpu::VertexBufferLayout layout{key.tangents ? 48u : 32u, false,
                                       {{0, gpu::VertexFormat::float32x3, 0},
                                        {1, gpu::VertexFormat::float32x3, 12},
                                        {2, gpu::VertexFormat::float32x2, 24}}};
        if (key.tangents) layout.attributes.push_back({3, gpu::VertexFormat::float32x4, 32});
        desc.vertex_buffers = {layout};
        desc.cull = key.double_sided ? VK_CULL_MODE_NONE : VK_CULL_MODE_BACK_BIT;
        if (key.kind == PipelineKind::mask || key.kind == PipelineKind::prepass_mask) defines.push_back({"ALPHA_MASK"});
        if (key.kind == PipelineKind::blend) {
            defines.push_back({"ALPHA_BLEND"});
            color.blend = gpu::BlendMode::alpha;
            depth.write = false;
        }
        desc.layout.sets = {view_layout_, draw_layout_, material_layout};
        desc.vertex = {"render/pbr.vert", gpu::ShaderStage::vertex, defines};
        desc.fragment = gpu::ShaderSource{"render/pbr.frag", gpu::ShaderStage::fragment, fragment_defines()};
        // The forward pass after a prepass meets the depth the prepass wrote
        // with the same vertex stage (the defines that differ do not reach it).
        if (key.phasing == Phasing::after_prepass) depth.compare = VK_COMPARE_OP_GREATER_OR_EQUAL;
    }
    desc.color_targets = {color};
    if (prepass) {
        desc.label = "prepass";
        desc.color_targets.clear();
        // Colour attachments in the order normals, motion vectors, G-buffer.
        const auto location = [&] { return std::to_string(desc.color_targets.size()); };
        if ((key.prepass_writes & writes_normals) != 0) {
            defines.push_back({"NORMALS"});
            desc.color_targets.push_back(gpu::ColorTarget{gpu::Format::rgba16_float});
        }
        if ((key.prepass_writes & writes_motion_vectors) != 0) {
            defines.push_back({"MOTION_VECTORS"});
            defines.push_back({"MOTION_VECTORS_LOCATION", location()});
            desc.color_targets.push_back(gpu::ColorTarget{gpu::Format::rg16_float});
        }
        if ((key.prepass_writes & (writes_normals | writes_motion_vectors)) != 0) {
            desc.layout.push_constants = {{VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, 2 * sizeof(Eigen::Matrix4f)}};
        }
        if ((key.prepass_writes & writes_gbuffer) != 0) {
            defines.push_back({"GBUFFER"});
            defines.push_back({"GBUFFER_LOCATION", location()});
            defines.push_back({"DEFERRED_LIGHTING_ID", "1"});
            desc.color_targets.push_back(gpu::ColorTarget{gpu::Format::rgba32_uint});
        }
        desc.vertex = {"render/pbr.vert", gpu::ShaderStage::vertex, defines};
        desc.fragment = gpu::ShaderSource{"render/prepass.frag", gpu::ShaderStage::fragment, fragment_defines()};
    }
    desc.depth = depth;
    const gpu::PipelineId id = context_->pipelines().queue(std::move(desc));
    pipelines_.emplace(key, id);
    return id;
}

const gpu::Image& ForwardRenderer::view_image(gpu::Image& image, const char* label, gpu::Format format, gpu::ImageUsage usage,
                                              std::uint32_t width, std::uint32_t height) {
    if (!image || image.width() != width || image.height() != height) {
        gpu::ImageDesc desc;
        desc.label = label;
        desc.width = width;
        desc.height = height;
        desc.format = format;
        desc.usage = usage;
        image = context_->create_image(desc);
    }
    return image;
}

gpu::PipelineId ForwardRenderer::tonemap_pipeline(gpu::Format format, Tonemapping tonemapping) {
    const auto key = std::pair(format, tonemapping);
    if (const auto found = tonemap_pipelines_.find(key); found != tonemap_pipelines_.end()) return found->second;
    std::vector<gpu::ShaderDefine> defines;
    if (encodes_in_shader(format)) defines.push_back({"SRGB_ENCODE"});
    if (const char* method = tonemap_method_define(tonemapping)) defines.push_back({method});
    const gpu::PipelineId id = context_->pipelines().queue(
        fullscreen_pipeline("tonemapping", {"render/tonemapping.frag", gpu::ShaderStage::fragment, defines}, format, texture_layout_));
    tonemap_pipelines_.emplace(key, id);
    return id;
}

const gpu::Image& ForwardRenderer::depth_for(app::World& world, app::Entity camera, std::uint32_t width, std::uint32_t height,
                                             std::optional<gpu::Image>& previous) {
    gpu::ImageUsage usage = gpu::ImageUsage::depth_attachment;
    // The nodes of a view drawn through phases may sample its depth.
    const bool phased = uses_view_phases(world, camera);
    if (phased) usage = usage | gpu::ImageUsage::sampled;
    if (const Camera3d* camera3d = world.get<Camera3d>(camera)) {
        if (has(camera3d->depth_texture_usages, TextureUsages::texture_binding)) usage = usage | gpu::ImageUsage::sampled;
        if (has(camera3d->depth_texture_usages, TextureUsages::copy_src)) usage = usage | gpu::ImageUsage::copy_src;
    }
    DepthTarget& target = depths_[camera.to_bits()];
    target.used = true;
    const bool double_buffered = phased && world.has<DepthPrepassDoubleBuffer>(camera);
    // Last frame's depth becomes the previous one; the older image is drawn into.
    if (double_buffered) std::swap(target.image, target.previous);
    else target.previous = {};
    if (!target.image || target.image.width() != width || target.image.height() != height || target.image.desc().usage != usage) {
        gpu::ImageDesc desc;
        desc.label = "camera_depth";
        desc.width = width;
        desc.height = height;
        desc.format = gpu::Format::d32_float;
        desc.usage = usage;
        target.image = context_->create_image(desc);
    }
    previous.reset();
    if (double_buffered) {
        const bool kept = target.previous && target.previous.width() == width && target.previous.height() == height;
        previous = kept ? target.previous : target.image;
    }
    return target.image;
}

void ForwardRenderer::sample(const gpu::Image& image) {
    if (std::none_of(sampled_.begin(), sampled_.end(), [&](const gpu::Image& seen) { return seen.id() == image.id(); })) {
        sampled_.push_back(image);
    }
}

const gpu::Buffer& ForwardRenderer::detail_uniform(const Eigen::Vector4f& detail) {
    // Keyed by the bits, so that a NaN is a value like any other.
    std::array<std::uint32_t, 4> key;
    std::memcpy(key.data(), detail.data(), sizeof(key));
    DetailUniform& uniform = detail_uniforms_[key];
    uniform.used = true;
    if (!uniform.buffer) {
        uniform.buffer = context_->create_buffer({"detail_uniform", sizeof(key), gpu::BufferUsage::uniform, gpu::MemoryLocation::upload});
        std::memcpy(uniform.buffer.mapped().data(), key.data(), sizeof(key));
    }
    return uniform.buffer;
}

bool ForwardRenderer::detail_texture_of(RenderAssets& assets, const app::Assets<Image>& images, const StandardDraw& source,
                                        const gpu::Image*& texture) {
    texture = nullptr;
    if (source.detail.texture == nullptr) return true;
    // A detail normal map not in the store yet keeps the mesh out until it is.
    texture = assets.image(images, source.detail.texture->id());
    if (texture == nullptr) return false;
    // Binding 52 filters: a texture that does not sample as a float is refused.
    const gpu::FormatInfo& info = gpu::format_info(texture->format());
    if (!info.depth && !info.integer) return true;
    if (refused_details_.insert(source.entity.to_bits()).second) {
        vorrik_log::error(kLogTarget, "the detail normal map of {} is not drawn: binding 52 expects a filterable float texture, got {} ({})",
                          app::debug_string(source.entity), info.depth ? "depth" : "integer", info.name);
    }
    return false;
}

void ForwardRenderer::prepare_environment(RenderAssets& assets, const app::Assets<Image>& images, const EnvironmentMapLight* environment,
                                          PreparedView& prepared, GpuView& record) {
    Eigen::Matrix4f environment_from_world = Eigen::Matrix4f::Identity();
    if (environment != nullptr) {
        environment_from_world.topLeftCorner<3, 3>() = environment->rotation.conjugate().toRotationMatrix();
        const gpu::Image* diffuse = assets.image(images, environment->diffuse_map.id());
        const gpu::Image* specular = assets.image(images, environment->specular_map.id());
        // Until both cubes are in the store the view is lit by the black cube.
        if (diffuse != nullptr && specular != nullptr) {
            prepared.environment_diffuse = *diffuse;
            prepared.environment_specular = *specular;
            sample(*diffuse);
            sample(*specular);
            record.environment[0] = environment->intensity;
            record.environment[1] = static_cast<float>(specular->desc().mip_levels - 1);
        }
    }
    std::memcpy(record.environment_from_world, environment_from_world.data(), sizeof(record.environment_from_world));
}

VkDescriptorSet ForwardRenderer::material_set(RenderAssets& assets, const app::Assets<Image>& images, const StandardMaterial& material,
                                              const gpu::Image* detail_texture, const Eigen::Vector4f* detail) {
    const auto view_of = [&](const std::optional<app::Handle<Image>>& texture) {
        const gpu::Image* image = texture ? assets.image(images, texture->id()) : nullptr;
        // A slot samples a 2-D view; a cube or array image there is undefined
        // behaviour on the device, so the slot stays empty.
        if (image != nullptr && image->desc().kind != gpu::ImageKind::d2) {
            if (refused_textures_.insert(texture->id().value()).second) {
                const std::optional<app::AssetPath>* path = texture->path();
                const std::string name = path != nullptr && *path ? (*path)->to_string() : app::debug_string(texture->id().value());
                vorrik_log::warn(kLogTarget, "Texture {} is not a 2-D image: the standard material does not support cube-map or skybox images",
                                 vorrik_utils::format::quoted(name));
            }
            image = nullptr;
        }
        if (image == nullptr) image = &white_;
        sample(*image);
        return image->view();
    };
    const gpu::BindingResource base[] = {
        {0, gpu::ImageSampler{view_of(material.base_color_texture), sampler_}},
        {1, gpu::ImageSampler{view_of(material.normal_map_texture), sampler_}},
        {2, gpu::ImageSampler{view_of(material.metallic_roughness_texture), sampler_}},
        {3, gpu::ImageSampler{view_of(material.occlusion_texture), sampler_}},
    };
    if (detail_texture == nullptr) return context_->bindings().group(material_layout_, base);
    sample(*detail_texture);
    const gpu::BindingResource detailed[] = {
        base[0], base[1], base[2], base[3], {50, gpu::BufferBinding{detail_uniform(*detail)}}, {51, detail_texture->view()}, {52, sampler_},
    };
    return context_->bindings().group(detail_material_layout_, detailed);
}

void ForwardRenderer::gather_reads(app::World& world) {
    reads_.clear();
    for (const Screenshot& screenshot : world.query<const Screenshot>()) {
        if (const auto* target = std::get_if<ImageTarget>(&screenshot.target)) reads_.push_back(target->image.id());
    }
    for (const Readback& readback : world.query<const Readback>()) {
        if (const auto* image = std::get_if<app::Handle<Image>>(&readback.source)) reads_.push_back(image->id());
    }
    if (const auto* shown = world.get_resource<TargetReads>()) reads_.insert(reads_.end(), shown->images.begin(), shown->images.end());
}

bool ForwardRenderer::sampled(RenderAssets& assets, const app::Assets<Image>& images, const app::Handle<Image>& image) const {
    const gpu::Image* target = assets.image(images, image.id());
    return target != nullptr &&
           std::any_of(sampled_.begin(), sampled_.end(), [&](const gpu::Image& seen) { return seen.id() == target->id(); });
}

void ForwardRenderer::prepare_views(app::World& world, RenderAssets& assets) {
    const auto& images = world.resource<app::Assets<Image>>();
    unread_.clear();
    for (std::size_t i = 0; i < views_.size(); ++i) {
        const ExtractedView& view = views_[i];
        if (view.drawn_when_read && std::find(reads_.begin(), reads_.end(), view.target.id()) == reads_.end()) {
            unread_.push_back(i);
        } else {
            prepare_view(world, assets, i);
        }
    }
    // A target that a drawn material samples is read too; its view's own
    // materials may read further targets.
    bool added = false;
    for (bool more = true; more;) {
        more = false;
        for (auto at = unread_.begin(); at != unread_.end();) {
            if (sampled(assets, images, views_[*at].target)) {
                prepare_view(world, assets, *at);
                at = unread_.erase(at);
                more = added = true;
            } else {
                ++at;
            }
        }
    }
    if (added) std::sort(prepared_.begin(), prepared_.end(), [](const PreparedView& a, const PreparedView& b) { return a.rank < b.rank; });
    // An unread view keeps its depth texture for the frame that reads it.
    for (const std::size_t i : unread_) {
        if (const auto found = depths_.find(views_[i].entity.to_bits()); found != depths_.end()) found->second.used = true;
    }
}

void ForwardRenderer::prepare_view(app::World& world, RenderAssets& assets, std::size_t rank) {
    const ExtractedView& view = views_[rank];
    const auto& images = world.resource<app::Assets<Image>>();
    const gpu::Image* target = assets.image(images, view.target.id());
    if (target == nullptr) return;
    PreparedView prepared;
    prepared.rank = rank;
    prepared.view = view;
    prepared.target = *target;
    prepared.depth = depth_for(world, view.entity, target->width(), target->height(), prepared.previous_depth);
    prepared.phased = uses_view_phases(world, view.entity);
    prepared.deferred = prepared.phased && lit_deferred(world, view.entity);
    DepthTarget& own = depths_[view.entity.to_bits()];
    const std::uint32_t width = target->width(), height = target->height();
    using gpu::ImageUsage;
    if (prepared.phased && world.has<NormalPrepass>(view.entity)) {
        prepared.normals = view_image(own.normals, "camera_normals", gpu::Format::rgba16_float,
                                      ImageUsage::color_attachment | ImageUsage::sampled | ImageUsage::copy_src, width, height);
    }
    if (prepared.phased && world.has<MotionVectorPrepass>(view.entity)) {
        prepared.motion_vectors = view_image(own.motion_vectors, "camera_motion_vectors", gpu::Format::rg16_float,
                                             ImageUsage::color_attachment | ImageUsage::sampled | ImageUsage::copy_src, width, height);
    }
    if (prepared.deferred) {
        prepared.gbuffer = view_image(own.gbuffer, "camera_gbuffer", gpu::Format::rgba32_uint,
                                      ImageUsage::color_attachment | ImageUsage::sampled | ImageUsage::copy_src, width, height);
        prepared.lighting_id = view_image(own.lighting_id, "camera_lighting_id", gpu::Format::d16_unorm,
                                          ImageUsage::depth_attachment | ImageUsage::sampled | ImageUsage::copy_src, width, height);
        if (!lighting_id_pipeline_) {
            gpu::GraphicsPipelineDesc desc = fullscreen_pipeline("deferred_lighting_id", {"render/lighting_id.frag", gpu::ShaderStage::fragment},
                                                                 gpu::Format::rgba8_unorm, texture_layout_);
            desc.color_targets.clear();
            desc.depth = gpu::DepthState{gpu::Format::d16_unorm, true, true, VK_COMPARE_OP_ALWAYS};
            lighting_id_pipeline_ = context_->pipelines().queue(std::move(desc));
        }
        if (world.has<Hdr>(view.entity)) {
            prepared.main = view_image(own.main, "camera_main", gpu::Format::rgba16_float,
                                       ImageUsage::color_attachment | ImageUsage::sampled | ImageUsage::copy_src, width, height);
            const Tonemapping* tonemapping = world.get<Tonemapping>(view.entity);
            prepared.tonemapping = tonemapping != nullptr ? *tonemapping : Tonemapping::none;
            prepared.tonemap = tonemap_pipeline(target->format(), prepared.tonemapping);
        }
    }
    // The main phase's colour: blended meshes and gizmos are drawn in its format.
    const gpu::Format format = prepared.main ? prepared.main->format() : target->format();
    if (prepared.phased && has_post_process_node(world.get_resource<ViewNodes>())) {
        prepared.twin = view_image(own.twin, "camera_main_twin", format,
                                   ImageUsage::color_attachment | ImageUsage::sampled | ImageUsage::copy_src, width, height);
    }
    // Everything the camera draws is moved by its jitter; its motion vectors are not.
    const TemporalJitter* jitter = world.get<TemporalJitter>(view.entity);
    const Eigen::Vector2f jitter_offset = jitter != nullptr ? jitter->offset : Eigen::Vector2f::Zero();
    const Eigen::Vector2f view_size = view.size.cast<float>();
    prepared.view.clip_from_view = jittered(view.clip_from_view, jitter_offset, view_size);
    prepared.unjittered_clip_from_world = view.clip_from_view * view.view_from_world;

    GpuView record{};
    const Eigen::Matrix4f clip_from_world = prepared.view.clip_from_view * view.view_from_world;
    std::memcpy(record.clip_from_world, clip_from_world.data(), sizeof(record.clip_from_world));
    put(record.camera_position_exposure, Eigen::Vector4f(view.world_position.x(), view.world_position.y(), view.world_position.z(), view.exposure));
    put(record.viewport_size, Eigen::Vector4f(static_cast<float>(view.size.x()), static_cast<float>(view.size.y()), 0.0f, 0.0f));
    put(record.view_back, Eigen::Vector4f(view.world_back.x(), view.world_back.y(), view.world_back.z(), view.orthographic ? 1.0f : 0.0f));
    gather_lights(world, view.world_position, record);
    const auto* environment = world.get<EnvironmentMapLight>(view.entity);
    prepare_environment(assets, images, environment, prepared, record);
    prepared.view_offset = view_records_.push(bytes_of(record));
    prepared.overlay_offset = prepared.view_offset;
    if (prepared.phased && !jitter_offset.isZero()) {
        std::memcpy(record.clip_from_world, prepared.unjittered_clip_from_world.data(), sizeof(record.clip_from_world));
        prepared.overlay_offset = view_records_.push(bytes_of(record));
    }
    const Phasing forward_phasing = prepared.phased ? Phasing::after_prepass : Phasing::none;
    const std::uint8_t prepass_writes = static_cast<std::uint8_t>((prepared.normals ? writes_normals : 0) |
                                                                  (prepared.motion_vectors ? writes_motion_vectors : 0) |
                                                                  (prepared.deferred ? writes_gbuffer : 0));
    if (prepared.phased) {
        ViewUniforms& uniforms = prepared.uniforms;
        uniforms.view_from_world = view.view_from_world;
        uniforms.world_from_view = view.view_from_world.inverse();
        uniforms.clip_from_view = prepared.view.clip_from_view;
        uniforms.view_from_clip = prepared.view.clip_from_view.inverse();
        uniforms.clip_from_world = clip_from_world;
        // The previous frame's projection with this frame's jitter: the
        // motion vectors hold the scene's motion alone.
        const auto previous = previous_clip_from_world_.find(view.entity.to_bits());
        uniforms.previous_clip_from_world =
            previous != previous_clip_from_world_.end() ? jittered(previous->second, jitter_offset, view_size) : clip_from_world;
        uniforms.jitter = jitter_offset;
        uniforms.target_size = Eigen::Vector2f(static_cast<float>(target->width()), static_cast<float>(target->height()));
        uniforms.viewport_size = view.size.cast<float>();
    }

    const auto* meshes = world.get_resource<app::Assets<Mesh>>();
    const auto* materials = world.get_resource<app::Assets<StandardMaterial>>();
    const app::RenderLayers& camera_layers = app::layers_or_default(world.get<app::RenderLayers>(view.entity));
    prepared.first_item = items_.size();
    auto add_draw = [&](const StandardDraw& source) {
        if (source.inherited != nullptr && !source.inherited->visible) return;
        if (!sees(camera_layers, app::layers_or_default(source.layers))) return;
        const StandardMaterial* material = source.material;
        const app::GlobalTransform& transform = *source.transform;
        const GpuMesh* mesh = assets.mesh(*meshes, source.mesh->mesh.id());
        if (mesh == nullptr) return;
        const gpu::Image* detail_texture = nullptr;
        if (!detail_texture_of(assets, images, source, detail_texture)) return;

        const Eigen::Matrix4f world_from_local = transform.to_matrix();
        GpuDraw draw = material_draw_record(*material, world_from_local);
        // Motion vectors see where the mesh was when it was last drawn.
        if (const auto previous = previous_placements_.find(source.entity.to_bits()); previous != previous_placements_.end()) {
            std::memcpy(draw.previous_world_from_local, previous->second.world_from_local.data(), sizeof(draw.previous_world_from_local));
        }
        placements_.emplace_back(source.entity.to_bits(), world_from_local);
        // A normal map needs the mesh's tangents; without them it is not used.
        const std::uint8_t textures = (material->base_color_texture ? texture_base_color : 0) |
                                      (material->normal_map_texture && mesh->has_tangents ? texture_normal_map : 0) |
                                      (material->metallic_roughness_texture ? texture_metallic_roughness : 0) |
                                      (material->occlusion_texture ? texture_occlusion : 0);
        // The detail is blended onto the base normal map only.
        if ((textures & texture_normal_map) == 0) detail_texture = nullptr;
        const bool detail = detail_texture != nullptr;

        const bool blend = std::holds_alternative<AlphaBlend>(material->alpha_mode) ||
                           std::holds_alternative<AlphaMultiply>(material->alpha_mode);
        const PipelineKind kind = blend ? PipelineKind::blend
                                  : std::holds_alternative<AlphaMask>(material->alpha_mode) ? PipelineKind::mask
                                                                                             : PipelineKind::opaque;
        DrawItem item;
        item.mesh = mesh;
        item.pipeline = pipeline({format, kind, material->double_sided, mesh->has_tangents, textures, material->unlit, forward_phasing, 0,
                                  environment != nullptr, detail});
        if (prepared.phased && !blend) {
            const PipelineKind prepass_kind = kind == PipelineKind::mask ? PipelineKind::prepass_mask : PipelineKind::prepass;
            // Without a G-buffer the prepass samples only the cut-out's base colour.
            const bool gbuffer = prepared.deferred;
            item.prepass = pipeline({format, prepass_kind, material->double_sided, mesh->has_tangents,
                                     static_cast<std::uint8_t>(gbuffer ? textures : textures & texture_base_color), gbuffer && material->unlit,
                                     Phasing::none, prepass_writes, false, detail});
        }
        item.material = material_set(assets, images, *material, detail_texture, source.detail.detail);
        item.record = draw;
        item.distance = (transform.translation() - view.world_position).norm();
        item.blend = blend;
        item.gathered = items_.size();
        items_.push_back(item);
    };
    if (meshes != nullptr && materials != nullptr) {
        for (auto [entity, mesh3d, material3d, transform, inherited, layers] :
             world.query<app::Entity, const Mesh3d, const MeshMaterial3d<StandardMaterial>, const app::GlobalTransform,
                         app::Opt<const app::InheritedVisibility>, app::Opt<const app::RenderLayers>>()) {
            const StandardMaterial* material = materials->get(material3d.material);
            if (material != nullptr) add_draw(StandardDraw{&mesh3d, material, &transform, inherited, layers, entity});
        }
    }
    if (const auto* further = world.get_resource<BaseMaterialDraws>(); further != nullptr && meshes != nullptr) {
        const BaseMaterialDraws::Emit emit = [](void* context, const StandardDraw& draw) {
            (*static_cast<decltype(add_draw)*>(context))(draw);
        };
        for (const BaseMaterialDraws::Gather gather : further->gatherers) gather(world, &add_draw, emit);
    }
    prepared.item_count = items_.size() - prepared.first_item;
    // Opaque near to far, so that depth testing spares hidden fragments the
    // shading; then blended far to near.
    // Ties keep gathering order, without the buffer a stable sort takes.
    std::sort(items_.begin() + static_cast<std::ptrdiff_t>(prepared.first_item), items_.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.blend != b.blend) return !a.blend;
        if (a.distance != b.distance) return a.blend ? a.distance > b.distance : a.distance < b.distance;
        return a.gathered < b.gathered;
    });
    for (std::size_t i = prepared.first_item; i < items_.size(); ++i) draw_records_.push_back(items_[i].record);
    if (line_count_ > 0) prepared.lines = pipeline({format, PipelineKind::line, true, false, 0, false, Phasing::none});
    if (point_count_ > 0) prepared.points = pipeline({format, PipelineKind::point, true, false, 0, false, Phasing::none});
    prepared.draw_target = ViewDrawTarget{prepared_.size(), nullptr, &camera_layers, format, view_layout_, VK_NULL_HANDLE, prepared.view_offset};
    prepared_.push_back(std::move(prepared));
    if (const auto* view_draws = world.get_resource<ViewDraws>()) {
        ViewDrawTarget target = prepared_.back().draw_target;
        target.view = &prepared_.back().view;
        for (const auto& draw : view_draws->draws) draw->prepare_view(target);
    }
}

void ForwardRenderer::upload(gpu::Buffer& buffer, std::span<const std::byte> bytes, gpu::BufferUsage usage, const char* label) {
    if (bytes.empty()) return;
    if (!buffer || buffer.size() < bytes.size()) {
        std::uint64_t size = 4096;
        while (size < bytes.size()) size *= 2;
        buffer = context_->create_buffer({label, size, usage, gpu::MemoryLocation::upload});
    }
    std::memcpy(buffer.mapped().data(), bytes.data(), bytes.size());
}

void ForwardRenderer::set_view_rect(gpu::CommandRecorder& commands, const ExtractedView& view) {
    commands.set_viewport(static_cast<float>(view.position.x()), static_cast<float>(view.position.y()), static_cast<float>(view.size.x()),
                          static_cast<float>(view.size.y()), view.min_depth, view.max_depth);
    commands.set_scissor(static_cast<std::int32_t>(view.position.x()), static_cast<std::int32_t>(view.position.y()), view.size.x(), view.size.y());
}

void ForwardRenderer::draw_items(gpu::CommandRecorder& commands, const PreparedView& prepared, VkDescriptorSet view_set, VkDescriptorSet draw_set,
                                 bool prepass) const {
    const std::uint32_t view_offset[] = {prepared.view_offset};
    // A deferred view's forward pass draws only its blended items.
    const auto pipeline_of = [&](const DrawItem& item) {
        if (prepass) return item.prepass;
        return prepared.deferred && !item.blend ? std::nullopt : std::optional<gpu::PipelineId>(item.pipeline);
    };
    // Binds only what changed from the previous draw (the rasteriser
    // revalidates its state on every bind) and draws each run of items with
    // the same pipeline, mesh and material as one instanced draw: the items'
    // records are consecutive, in item order.
    std::optional<gpu::PipelineId> bound_pipeline;
    bool pipeline_ready = false;
    VkDescriptorSet bound_material = VK_NULL_HANDLE;
    const GpuMesh* bound_mesh = nullptr;
    const std::size_t end = prepared.first_item + prepared.item_count;
    for (std::size_t i = prepared.first_item; i < end;) {
        const DrawItem& item = items_[i];
        const std::optional<gpu::PipelineId> pipeline = pipeline_of(item);
        std::size_t run = i + 1;
        while (run < end && pipeline_of(items_[run]) == pipeline && items_[run].mesh == item.mesh && items_[run].material == item.material) ++run;
        const auto first_record = static_cast<std::uint32_t>(i);
        const auto instances = static_cast<std::uint32_t>(run - i);
        i = run;
        // Blended items have no prepass pipeline, a deferred view's others no forward one.
        if (!pipeline) continue;
        if (bound_pipeline != pipeline) {
            bound_pipeline = pipeline;
            pipeline_ready = commands.bind_pipeline(*pipeline);
            if (pipeline_ready) {
                commands.bind_group(0, view_set, view_offset);
                commands.bind_group(1, draw_set);
                if (prepass && (prepared.normals || prepared.motion_vectors)) {
                    const Eigen::Matrix4f matrices[2] = {prepared.uniforms.view_from_world, prepared.uniforms.previous_clip_from_world};
                    commands.push_constants(VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                                            std::as_bytes(std::span<const Eigen::Matrix4f>(matrices)));
                }
            }
            bound_material = VK_NULL_HANDLE;
        }
        if (!pipeline_ready) continue;
        if (bound_material != item.material) {
            commands.bind_group(2, item.material);
            bound_material = item.material;
        }
        if (bound_mesh != item.mesh) {
            commands.bind_vertex_buffer(0, item.mesh->vertices);
            commands.bind_index_buffer(item.mesh->indices);
            bound_mesh = item.mesh;
        }
        commands.draw_indexed(item.mesh->index_count, instances, 0, 0, first_record);
    }
}

void ForwardRenderer::begin_color(gpu::CommandRecorder& commands, const PreparedView& prepared, const gpu::Image& image, bool clear_color,
                                  const gpu::DepthAttachment* depth) const {
    const ExtractedView& view = prepared.view;
    commands.use(image, gpu::Access::color_attachment);
    gpu::ColorAttachment color;
    color.view = image.view();
    const auto clear_value = [&](const Eigen::Vector4f& linear) {
        VkClearColorValue value{};
        const bool encode = encodes_in_shader(image.format());
        for (int i = 0; i < 3; ++i) value.float32[i] = encode ? srgb_encode(linear[i]) : linear[i];
        value.float32[3] = linear[3];
        return value;
    };
    std::optional<VkClearColorValue> clear;
    if (const auto* custom = std::get_if<ClearColorCustom>(&view.clear_color); clear_color && custom != nullptr) {
        clear = clear_value(custom->color);
    } else if (clear_color && std::holds_alternative<ClearColorDefault>(view.clear_color)) {
        clear = clear_value(clear_color_);
    }
    // A camera drawing into part of its target clears only that part.
    const bool whole = view.position.isZero() && view.size.x() == image.width() && view.size.y() == image.height();
    if (whole) color.clear = clear;
    commands.begin_rendering({std::span(&color, 1), depth});
    if (!whole && clear) {
        VkClearAttachment attachment{};
        attachment.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
        attachment.colorAttachment = 0;
        attachment.clearValue.color = *clear;
        VkClearRect rect{};
        rect.rect = {{static_cast<std::int32_t>(view.position.x()), static_cast<std::int32_t>(view.position.y())}, {view.size.x(), view.size.y()}};
        rect.layerCount = 1;
        vkCmdClearAttachments(commands.handle(), 1, &attachment, 1, &rect);
    }
}

void ForwardRenderer::record_view(gpu::CommandRecorder& commands, const PreparedView& prepared, const ViewDraws* view_draws,
                                  VkDescriptorSet view_set, VkDescriptorSet draw_set, bool clear_depth) {
    const ExtractedView& view = prepared.view;
    commands.use(prepared.depth, gpu::Access::depth_attachment);
    gpu::DepthAttachment depth;
    depth.view = prepared.depth.view();
    if (clear_depth) depth.clear = 0.0f;
    begin_color(commands, prepared, prepared.color(), !prepared.deferred, &depth);
    set_view_rect(commands, view);
    draw_items(commands, prepared, view_set, draw_set, false);
    if (!prepared.phased) record_overlays(commands, prepared, view_draws, view_set, prepared.view_offset);
    commands.end_rendering();
}

void ForwardRenderer::record_overlays(gpu::CommandRecorder& commands, const PreparedView& prepared, const ViewDraws* view_draws,
                                      VkDescriptorSet view_set, std::uint32_t offset) const {
    const std::uint32_t view_offset[] = {offset};
    if (view_draws != nullptr) {
        ViewDrawTarget target = prepared.draw_target;
        target.view = &prepared.view;
        target.view_set = view_set;
        target.view_offset = offset;
        for (const auto& draw : view_draws->draws) draw->record(commands, target);
    }
    const auto gizmo = [&](gpu::PipelineId id, const gpu::Buffer& buffer, std::uint32_t count) {
        if (count == 0 || !commands.bind_pipeline(id)) return;
        commands.bind_group(0, view_set, view_offset);
        commands.bind_vertex_buffer(0, buffer);
        commands.draw(6, count);
    };
    gizmo(prepared.lines, line_buffer_, line_count_);
    gizmo(prepared.points, point_buffer_, point_count_);
}

void ForwardRenderer::record_overlay_pass(gpu::CommandRecorder& commands, const PreparedView& prepared, const ViewDraws* view_draws,
                                          VkDescriptorSet view_set, const gpu::Image& image) const {
    commands.use(prepared.depth, gpu::Access::depth_attachment);
    const gpu::DepthAttachment depth{prepared.depth.view()};
    begin_color(commands, prepared, image, false, &depth);
    set_view_rect(commands, prepared.view);
    record_overlays(commands, prepared, view_draws, view_set, prepared.overlay_offset);
    commands.end_rendering();
}

void ForwardRenderer::render(app::World& world, RenderAssets& assets) {
    assets.apply_events(world);
    prepared_.clear();
    items_.clear();
    sampled_.clear();
    placements_.clear();
    view_records_.clear();
    draw_records_.clear();
    for (auto& [key, depth] : depths_) depth.used = false;
    for (auto& [key, uniform] : detail_uniforms_) uniform.used = false;
    clear_color_ = world.get_resource<ClearColor>() ? world.get_resource<ClearColor>()->color : ClearColor{}.color;

    // Gizmo instances: start, end, colour, size and line style as 12 packed floats.
    line_count_ = point_count_ = 0;
    if (auto* gizmos = world.get_resource<Gizmos>()) {
        const auto pack = [&](const std::vector<GizmoPrimitive>& primitives, gpu::Buffer& buffer, const char* label) {
            gizmo_scratch_.clear();
            for (const GizmoPrimitive& p : primitives) {
                gizmo_scratch_.insert(gizmo_scratch_.end(), p.start.data(), p.start.data() + 3);
                gizmo_scratch_.insert(gizmo_scratch_.end(), p.end.data(), p.end.data() + 3);
                gizmo_scratch_.insert(gizmo_scratch_.end(), p.color.data(), p.color.data() + 4);
                gizmo_scratch_.push_back(p.size);
                gizmo_scratch_.push_back(static_cast<float>(p.style));
            }
            upload(buffer, std::as_bytes(std::span<const float>(gizmo_scratch_)), gpu::BufferUsage::vertex, label);
            return static_cast<std::uint32_t>(primitives.size());
        };
        line_count_ = pack(gizmos->lines(), line_buffer_, "gizmo_lines");
        point_count_ = pack(gizmos->points(), point_buffer_, "gizmo_points");
    }

    const auto* view_draws = world.get_resource<ViewDraws>();
    if (view_draws != nullptr) {
        for (const auto& draw : view_draws->draws) draw->prepare(world, assets);
    }
    extract_views(world, views_);
    gather_reads(world);
    if (world.contains_resource<app::Assets<Image>>()) prepare_views(world, assets);
    if (auto drawn = world.get_resource_mut<DrawnCameras>()) {
        auto& cameras = drawn.bypass_change_detection().cameras;
        cameras.clear();
        for (const PreparedView& prepared : prepared_) cameras.push_back(prepared.view.entity);
    }
    if (auto shown = world.get_resource_mut<TargetReads>()) shown.bypass_change_detection().images.clear();
    context_->pipelines().process();

    upload(view_buffer_, view_records_.bytes(), gpu::BufferUsage::uniform, "view_uniforms");
    upload(draw_buffer_, std::as_bytes(std::span<const GpuDraw>(draw_records_)), gpu::BufferUsage::storage, "draw_records");
    VkDescriptorSet draw_set = VK_NULL_HANDLE;
    for (PreparedView& prepared : prepared_) {
        const gpu::BindingResource view_bindings[] = {
            {0, gpu::BufferBinding{view_buffer_, 0, sizeof(GpuView)}},
            {1, gpu::ImageSampler{prepared.environment_diffuse.value_or(black_cube_).view(), environment_sampler_}},
            {2, gpu::ImageSampler{prepared.environment_specular.value_or(black_cube_).view(), environment_sampler_}},
            {3, gpu::ImageSampler{split_sum_.view(), environment_sampler_}},
        };
        prepared.view_set = context_->bindings().group(view_layout_, view_bindings);
    }
    if (!items_.empty()) {
        const gpu::BindingResource draw_binding{0, gpu::BufferBinding{draw_buffer_, 0, draw_records_.size() * sizeof(GpuDraw)}};
        draw_set = context_->bindings().group(draw_layout_, std::span(&draw_binding, 1));
    }

    // A frame with no view, no copy and no queued upload has nothing to submit;
    // it still waits for work others submitted, as a drawing frame would.
    if (prepared_.empty() && !context_->transfer_pending() && world.query<const Screenshot>().is_empty() &&
        world.query<const Readback>().is_empty()) {
        captured_.clear();
        context_->poll(true);
    } else {
        gpu::Frame frame = context_->begin_frame();
        if (!prepared_.empty()) {
            frame.add_pass("material_textures", [&](gpu::CommandRecorder& commands) {
                for (const gpu::Image& image : sampled_) commands.use(image, gpu::Access::sampled);
                commands.use(black_cube_, gpu::Access::sampled);
                commands.use(split_sum_, gpu::Access::sampled);
            });
        }
        const auto* nodes = world.get_resource<ViewNodes>();
        for (const PreparedView& prepared : prepared_) {
            if (prepared.phased) {
                record_phases(frame, nodes, view_draws, prepared, prepared.view_set, draw_set);
            } else {
                frame.add_pass("camera", [&](gpu::CommandRecorder& commands) {
                    record_view(commands, prepared, view_draws, prepared.view_set, draw_set, true);
                });
            }
        }
        record_readbacks(world, assets, frame);
        context_->submit(frame);
        context_->poll(true);
    }

    std::erase_if(depths_, [](const auto& entry) { return !entry.second.used; });
    std::erase_if(detail_uniforms_, [](const auto& entry) { return !entry.second.used; });
    for (const PreparedView& prepared : prepared_) {
        if (prepared.phased) previous_clip_from_world_[prepared.view.entity.to_bits()] = prepared.unjittered_clip_from_world;
    }
    std::erase_if(previous_clip_from_world_, [&](const auto& entry) { return !depths_.contains(entry.first); });
    if (auto histories = world.get_resource_mut<ViewHistories>()) histories.bypass_change_detection().end_frame();
    ++frame_;
    for (const auto& [entity, world_from_local] : placements_) previous_placements_[entity] = Placement{world_from_local, frame_};
    std::erase_if(previous_placements_, [&](const auto& entry) { return entry.second.frame != frame_; });
    if (auto gizmos = world.get_resource_mut<Gizmos>()) gizmos.bypass_change_detection().clear();
    deliver(world);
}

void ForwardRenderer::record_prepass(gpu::CommandRecorder& commands, const PreparedView& prepared, VkDescriptorSet view_set,
                                     VkDescriptorSet draw_set) {
    commands.use(prepared.depth, gpu::Access::depth_attachment);
    gpu::ColorAttachment colors[3];
    std::size_t count = 0;
    for (const std::optional<gpu::Image>* image : {&prepared.normals, &prepared.motion_vectors, &prepared.gbuffer}) {
        if (!*image) continue;
        commands.use(**image, gpu::Access::color_attachment);
        colors[count].view = (*image)->view();
        colors[count].clear = VkClearColorValue{};
        ++count;
    }
    const gpu::DepthAttachment depth{prepared.depth.view(), 0.0f};
    commands.begin_rendering({std::span<const gpu::ColorAttachment>(colors, count), &depth});
    set_view_rect(commands, prepared.view);
    draw_items(commands, prepared, view_set, draw_set, true);
    commands.end_rendering();
}

void ForwardRenderer::record_lighting_id(gpu::CommandRecorder& commands, const PreparedView& prepared) {
    commands.use(*prepared.gbuffer, gpu::Access::sampled);
    commands.use(*prepared.lighting_id, gpu::Access::depth_attachment);
    const gpu::DepthAttachment depth{prepared.lighting_id->view(), 0.0f};
    commands.begin_rendering({std::span<const gpu::ColorAttachment>(), &depth});
    if (commands.bind_pipeline(*lighting_id_pipeline_)) {
        const gpu::BindingResource gbuffer{0, prepared.gbuffer->view()};
        commands.bind_group(0, context_->bindings().group(texture_layout_, std::span(&gbuffer, 1)));
        set_fullscreen_rect(commands, prepared.view);
        commands.draw(3);
    }
    commands.end_rendering();
}

void ForwardRenderer::record_tonemapping(gpu::CommandRecorder& commands, const PreparedView& prepared, const gpu::Image& main) {
    commands.use(main, gpu::Access::sampled);
    commands.use(prepared.target, gpu::Access::color_attachment);
    const gpu::ColorAttachment color{prepared.target.view()};
    commands.begin_rendering({std::span(&color, 1)});
    if (commands.bind_pipeline(prepared.tonemap)) {
        const gpu::BindingResource source{0, main.view()};
        commands.bind_group(0, context_->bindings().group(texture_layout_, std::span(&source, 1)));
        set_fullscreen_rect(commands, prepared.view);
        commands.draw(3);
    }
    commands.end_rendering();
}

void ForwardRenderer::record_phases(gpu::Frame& frame, const ViewNodes* nodes, const ViewDraws* view_draws, const PreparedView& prepared,
                                    VkDescriptorSet view_set, VkDescriptorSet draw_set) {
    const auto optional_image = [](const std::optional<gpu::Image>& image) { return image ? &*image : nullptr; };
    // Post-process nodes swap the main colour with its twin; the others see
    // whichever holds the image so far.
    MainTextures main_textures(prepared.color(), optional_image(prepared.twin));
    const auto run = [&](const ViewNode& node) {
        const ViewTextures textures{prepared.target,
                                    prepared.depth,
                                    optional_image(prepared.normals),
                                    optional_image(prepared.motion_vectors),
                                    optional_image(prepared.gbuffer),
                                    optional_image(prepared.lighting_id),
                                    main_textures.current(),
                                    optional_image(prepared.previous_depth)};
        MainTextures* ping_pong = node.phase == ViewPhase::post_process ? &main_textures : nullptr;
        try {
            frame.add_pass(node.label, [&](gpu::CommandRecorder& commands) {
                node.record(ViewNodeContext{prepared.view, prepared.uniforms, textures, commands, view_set, prepared.view_offset, ping_pong});
            });
        } catch (const std::exception& error) {
            vorrik_log::error(kLogTarget, "view node \"{}\" of camera {} is skipped: {}", node.label, app::debug_string(prepared.view.entity),
                              error.what());
        }
    };
    // A view drawing into its target gets the post-processed image copied back.
    const auto copy_back = [&] {
        const gpu::Image& result = main_textures.current();
        if (prepared.main || result.id() == prepared.target.id()) return;
        frame.add_pass("post_process_result", [&](gpu::CommandRecorder& commands) {
            commands.use(result, gpu::Access::copy_src);
            commands.use(prepared.target, gpu::Access::copy_dst);
            commands.copy_image(result, 0, prepared.target, 0);
        });
    };
    const std::span<const ViewNode> all = nodes != nullptr ? nodes->nodes() : std::span<const ViewNode>();
    const auto first_of = [&](ViewPhase phase) {
        return std::find_if(all.begin(), all.end(), [phase](const ViewNode& node) { return node.phase >= phase; });
    };
    const auto forward = [&] {
        frame.add_pass("camera", [&](gpu::CommandRecorder& commands) { record_view(commands, prepared, view_draws, view_set, draw_set, false); });
    };
    // Overlays carry no motion vectors: drawn after the post-process phase,
    // over the filtered image, they are never blended with an old frame.
    const auto overlays = [&] {
        if (line_count_ == 0 && point_count_ == 0 && (view_draws == nullptr || view_draws->draws.empty())) return;
        frame.add_pass("overlays", [&](gpu::CommandRecorder& commands) {
            record_overlay_pass(commands, prepared, view_draws, view_set, main_textures.current());
        });
    };
    frame.add_pass("prepass", [&](gpu::CommandRecorder& commands) { record_prepass(commands, prepared, view_set, draw_set); });
    const auto main = first_of(ViewPhase::main), transparent = first_of(ViewPhase::transparent), output = first_of(ViewPhase::output);
    if (!prepared.deferred) {
        std::for_each(all.begin(), main, run);
        forward();
        std::for_each(main, output, run);
        overlays();
        copy_back();
        std::for_each(output, all.end(), run);
        return;
    }
    // Deferred: the lighting nodes shade the opaque meshes into the cleared
    // colour, the forward pass adds the blended ones over them.
    frame.add_pass("deferred_lighting_id", [&](gpu::CommandRecorder& commands) { record_lighting_id(commands, prepared); });
    std::for_each(all.begin(), main, run);
    frame.add_pass("main_clear", [&](gpu::CommandRecorder& commands) {
        begin_color(commands, prepared, prepared.color(), true, nullptr);
        commands.end_rendering();
    });
    std::for_each(main, transparent, run);
    forward();
    std::for_each(transparent, output, run);
    overlays();
    if (prepared.main) {
        frame.add_pass("tonemapping", [&](gpu::CommandRecorder& commands) { record_tonemapping(commands, prepared, main_textures.current()); });
    }
    copy_back();
    std::for_each(output, all.end(), run);
}

void ForwardRenderer::record_readbacks(app::World& world, RenderAssets& assets, gpu::Frame& frame) {
    captured_.clear();
    const auto* images = world.get_resource<app::Assets<Image>>();
    const auto* buffers = world.get_resource<app::Assets<ShaderStorageBuffer>>();
    using Kind = Captured::Kind;
    const auto read_image = [&](app::Entity entity, Kind kind, const app::Handle<Image>& handle) {
        auto captured = captured_.emplace_back(std::make_shared<Captured>(Captured{entity, kind}));
        const gpu::Image* image = images != nullptr ? assets.image(*images, handle.id()) : nullptr;
        if (image == nullptr) {
            captured->image = gpu::GpuError("the image is not in the store");
            return;
        }
        frame.read_image(*image, 0, [captured](gpu::Outcome<gpu::ImageData> data) { captured->image = std::move(data); });
    };
    const auto* window = world.get_resource<WindowImage>();
    for (auto [entity, screenshot] : world.query<app::Entity, const Screenshot>()) {
        if (const app::Handle<Image>* target = resolve_target(screenshot.target, window)) {
            read_image(entity, Kind::screenshot, *target);
        } else {
            captured_.emplace_back(std::make_shared<Captured>(
                Captured{entity, Kind::screenshot, gpu::GpuError("a screenshot needs an image target or the window")}));
        }
    }
    for (auto [entity, readback] : world.query<app::Entity, const Readback>()) {
        if (const auto* image = std::get_if<app::Handle<Image>>(&readback.source)) {
            read_image(entity, Kind::image, *image);
            continue;
        }
        auto captured = captured_.emplace_back(std::make_shared<Captured>(Captured{entity, Kind::buffer}));
        const auto& handle = std::get<app::Handle<ShaderStorageBuffer>>(readback.source);
        const gpu::Buffer* buffer = buffers != nullptr ? assets.storage_buffer(*buffers, handle.id()) : nullptr;
        if (buffer == nullptr) {
            captured->bytes = gpu::GpuError("the storage buffer is not in the store");
            continue;
        }
        frame.read_buffer(*buffer, 0, buffer->size(), [captured](gpu::Outcome<std::vector<std::byte>> data) { captured->bytes = std::move(data); });
    }
}

void ForwardRenderer::deliver(app::World& world) {
    const auto to_bytes = [](std::span<const std::byte> bytes) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        return std::vector<std::uint8_t>(data, data + bytes.size());
    };
    // Observers may spawn screenshots of their own; those wait for the next frame.
    std::vector<std::shared_ptr<Captured>> captured = std::move(captured_);
    captured_.clear();
    for (const std::shared_ptr<Captured>& c : captured) {
        const std::span<const app::Entity> target(&c->entity, 1);
        switch (c->kind) {
            case Captured::Kind::screenshot:
                if (c->image) {
                    const gpu::ImageData& data = c->image.value();
                    Image image;
                    image.width = data.width;
                    image.height = data.height;
                    image.format = format_from_gpu(data.format);
                    image.data = to_bytes(data.bytes);
                    world.trigger_targets(ScreenshotCaptured{std::move(image)}, target);
                } else {
                    vorrik_log::warn(kLogTarget, "screenshot {} failed: {}", app::debug_string(c->entity), c->image.error().what());
                }
                if (world.is_alive(c->entity)) world.despawn(c->entity);
                break;
            case Captured::Kind::image:
                if (c->image) {
                    world.trigger_targets(ReadbackComplete{to_bytes(c->image.value().bytes)}, target);
                } else {
                    vorrik_log::warn(kLogTarget, "read-back {} failed: {}", app::debug_string(c->entity), c->image.error().what());
                }
                break;
            case Captured::Kind::buffer:
                if (c->bytes) {
                    world.trigger_targets(ReadbackComplete{to_bytes(c->bytes.value())}, target);
                } else {
                    vorrik_log::warn(kLogTarget, "read-back {} failed: {}", app::debug_string(c->entity), c->bytes.error().what());
                }
                break;
        }
    }
}

}  // namespace render_platform::render::detail
