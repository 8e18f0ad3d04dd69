/*
 * Draws the depth maps of shadowed lights and gives each view the uniform and maps to sample them
 * with. A frame's calls have an order: `begin_frame` clears the last frame's lists, `prepare_view`
 * adds one view's passes and uniform record, `upload` fills the buffers, and `bindings` and
 * `record` use the result. Passes refer to lights, and lights to ranges of casters, by index, so a
 * light shared by several views has its casters gathered once. Pipelines and map images outlive
 * the frame, but `upload` drops the images of a camera that needed no maps.
 */
#include "shadow_maps.hpp"

#include "forward_common.hpp"
#include "instanced_runs.hpp"

#include <render_platform/gpu/upload_buffer.hpp>
#include <render_platform/gpu/white_image.hpp>
#include <render_platform/render/extended_material.hpp>
#include <render_platform/render/material.hpp>
#include <render_platform/render/mesh.hpp>

#include <render_platform/app/query.hpp>
#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <tuple>
#include <variant>

namespace render_platform::render::detail {
namespace {

// The temporal kernel's turn this frame: a hash of the camera's jitter.
float kernel_rotation(const Eigen::Vector2f& jitter) {
    const float h = std::sin(jitter.x() * 12.9898f + jitter.y() * 78.233f) * 43758.5453f;
    // The fractional part lies in 0 to 1, so the result is an angle within one full turn. A zero
    // jitter hashes to 0 and gives no rotation, which is what a view without `TemporalJitter`
    // gets.
    return (h - std::floor(h)) * 2.0f * std::numbers::pi_v<float>;
}

}  // namespace

ShadowMaps::ShadowMaps(std::shared_ptr<gpu::GpuContext> context, gpu::BindGroupLayout view_layout, gpu::BindGroupLayout draw_layout)
    : context_(std::move(context)),
      view_layout_(std::move(view_layout)),
      draw_layout_(std::move(draw_layout)),
      uniforms_(sizeof(GpuShadows), context_->limits().min_uniform_offset_alignment) {
    const gpu::BindingLayoutEntry mask_entry{0, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1};
    mask_layout_ = context_->bindings().layout(std::span(&mask_entry, 1));
    compare_sampler_ = context_->create_sampler(shadow_compare_sampler());
    gpu::SamplerDesc texture;
    texture.address = gpu::AddressMode::repeat;
    texture_sampler_ = context_->create_sampler(texture);
    white_ = gpu::white_image(*context_, "shadow_white");
    // Stands in for a kind of map that a view lacks, so that its binding is still filled. It has
    // the format and array kind of the real maps to fit the same bindings.
    gpu::ImageDesc none;
    none.label = "no_shadow_maps";
    none.format = gpu::Format::d32_float;
    none.kind = gpu::ImageKind::d2_array;
    none.usage = gpu::ImageUsage::sampled | gpu::ImageUsage::depth_attachment;
    no_maps_ = context_->create_image(none);
}

gpu::PipelineId ShadowMaps::caster_pipeline(bool mask, bool tangents) {
    // Bit 0 is the mask and bit 1 the tangents, so a cut-out on a mesh with tangents has key 3 and
    // there are at most four pipelines.
    const int key = (mask ? 1 : 0) | (tangents ? 2 : 0);
    if (const auto found = pipelines_.find(key); found != pipelines_.end()) return found->second;
    gpu::GraphicsPipelineDesc desc;
    desc.label = mask ? "shadow_caster_mask" : "shadow_caster";
    desc.vertex = {"render/shadow_caster.vert", gpu::ShaderStage::vertex, {}};
    // Only a cut-out needs its fragments: the others write depth alone.
    if (mask) desc.fragment = gpu::ShaderSource{"render/shadow_caster.frag", gpu::ShaderStage::fragment, {}};
    // Tangents lengthen a vertex from 32 to 48 bytes but leave the two attributes read here at
    // bytes 0 and 24, so only the stride differs.
    desc.vertex_buffers = {{tangents ? 48u : 32u, false, {{0, gpu::VertexFormat::float32x3, 0}, {2, gpu::VertexFormat::float32x2, 24}}}};
    // Both faces: a plane seen from its back still stops the light.
    desc.cull = VK_CULL_MODE_NONE;
    desc.depth = gpu::DepthState{};
    // All variants share this layout, the mask set included, though only cut-outs get a material
    // group for set 2.
    desc.layout.sets = {view_layout_, draw_layout_, mask_layout_};
    desc.layout.push_constants = {{VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(Eigen::Matrix4f)}};
    // The pipeline is only queued here and may not be ready when `record` first binds it. The id
    // is kept at once, so later casters do not queue it again.
    const gpu::PipelineId id = context_->pipelines().queue(std::move(desc));
    pipelines_.emplace(key, id);
    return id;
}

const gpu::Image& ShadowMaps::maps_for(std::uint64_t camera, Kind kind, std::uint32_t size, std::uint32_t layers) {
    CameraMaps& maps = kept_[camera];
    // This mark keeps the camera's maps through the clean-up in `upload`.
    maps.used = true;
    KeptMaps& kept = maps.kinds[static_cast<int>(kind)];
    // Maps are reused while the edge and layer count stay the same. Going from two shadowed spot
    // lights to three, for example, makes a new array of three layers.
    if (!kept.image || kept.image.width() != size || kept.image.desc().layers != layers) {
        static constexpr const char* labels[] = {"directional_shadow_maps", "spot_shadow_maps", "point_shadow_maps"};
        gpu::ImageDesc desc;
        desc.label = labels[static_cast<int>(kind)];
        desc.width = desc.height = size;
        desc.layers = layers;
        desc.kind = gpu::ImageKind::d2_array;
        desc.format = gpu::Format::d32_float;
        desc.usage = gpu::ImageUsage::depth_attachment | gpu::ImageUsage::sampled;
        kept.image = context_->create_image(desc);
        // The old views belong to the replaced image. The new ones are stored by layer number,
        // since `record` indexes them with the pass's layer.
        kept.layers.clear();
        for (std::uint32_t layer = 0; layer < layers; ++layer) kept.layers.push_back(kept.image.view(gpu::ImageKind::d2, layer, 1));
    }
    return kept.image;
}

std::size_t ShadowMaps::light(app::World& world, RenderAssets& assets, app::Entity entity, Kind kind) {
    // A light already met this frame, through another view for instance, keeps its casters and is
    // not gathered again.
    const auto found = std::find_if(lights_.begin(), lights_.end(), [&](const Light& l) { return l.entity == entity; });
    if (found != lights_.end()) return static_cast<std::size_t>(found - lights_.begin());
    // The range starts at the present end of `casters_` and gets its length after the gathering.
    // The reference stays valid because `lights_` does not grow before this method returns.
    Light& light = lights_.emplace_back(Light{entity, kind, casters_.size(), 0});
    const auto* meshes = world.get_resource<app::Assets<Mesh>>();
    const auto* images = world.get_resource<app::Assets<Image>>();
    // The light stays listed with no casters, so its passes still run and draw nothing.
    if (meshes == nullptr || images == nullptr) return lights_.size() - 1;
    const app::RenderLayers& light_layers = app::layers_or_default(world.get<app::RenderLayers>(entity));
    auto add = [&](const StandardDraw& source) {
        const StandardMaterial& material = *source.material;
        if (!casts_shadow(world, source.entity, material, source.inherited, source.layers, light_layers)) return;
        const GpuMesh* mesh = assets.mesh(*meshes, source.mesh->mesh.id());
        if (mesh == nullptr) return;
        const bool mask = std::holds_alternative<AlphaMask>(material.alpha_mode);
        // The material group stays null unless the caster is a cut-out. Opaque casters of one mesh
        // can thus share a run even if their materials differ.
        Caster caster{mesh, caster_pipeline(mask, mesh->has_tangents), VK_NULL_HANDLE, material_draw_record(material, source.transform->to_matrix())};
        if (mask) {
            const gpu::Image* found = material.base_color_texture ? assets.image(*images, material.base_color_texture->id()) : nullptr;
            // A cut-out with no texture, or whose texture has no GPU image, samples white instead.
            const gpu::Image& texture = found != nullptr ? *found : white_;
            // Each texture is listed once however many casters use it, as `record` declares its
            // use once for the whole pass.
            if (std::none_of(textures_.begin(), textures_.end(), [&](const gpu::Image& seen) { return seen.id() == texture.id(); })) {
                textures_.push_back(texture);
            }
            const gpu::BindingResource binding{0, gpu::ImageSampler{texture.view(), texture_sampler_}};
            caster.material = context_->bindings().group(mask_layout_, std::span(&binding, 1));
        }
        casters_.push_back(caster);
    };
    if (const auto* materials = world.get_resource<app::Assets<StandardMaterial>>()) {
        for (auto [mesh_entity, mesh3d, material3d, transform, inherited, layers] :
             world.query<app::Entity, const Mesh3d, const MeshMaterial3d<StandardMaterial>, const app::GlobalTransform,
                         app::Opt<const app::InheritedVisibility>, app::Opt<const app::RenderLayers>>()) {
            if (const StandardMaterial* material = materials->get(material3d.material)) {
                add(StandardDraw{&mesh3d, material, &transform, inherited, layers, mesh_entity});
            }
        }
    }
    if (const auto* further = world.get_resource<BaseMaterialDraws>()) {
        // The gatherers take a plain callback and an untyped pointer, so the closure travels as
        // that pointer and is cast back here. It lives on this stack frame and must not be kept
        // after the gatherer returns.
        const BaseMaterialDraws::Emit emit = [](void* context, const StandardDraw& draw) { (*static_cast<decltype(add)*>(context))(draw); };
        for (const BaseMaterialDraws::Gather gather : further->gatherers) gather(world, &add, emit);
    }
    // Runs of one pipeline, mesh and material are drawn as one instanced draw.
    const auto first = casters_.begin() + static_cast<std::ptrdiff_t>(light.first_caster);
    // Only this light's tail of the list is sorted, so the ranges of earlier lights keep their
    // places. The order must be final before `upload`, which copies the records in the same order.
    std::sort(first, casters_.end(), [](const Caster& a, const Caster& b) {
        return std::tie(a.pipeline, a.mesh, a.material) < std::tie(b.pipeline, b.mesh, b.material);
    });
    light.caster_count = casters_.size() - light.first_caster;
    return lights_.size() - 1;
}

void ShadowMaps::begin_frame(app::World& world, RenderAssets& assets) {
    directional_.clear();
    lights_.clear();
    casters_.clear();
    textures_.clear();
    caster_records_.clear();
    passes_.clear();
    views_.clear();
    uniforms_.clear();
    // The maps are only marked here, not freed, so that a camera drawn again can reuse its images.
    for (auto& [camera, maps] : kept_) maps.used = false;
    const auto* directional_map = world.get_resource<DirectionalLightShadowMap>();
    const auto* point_map = world.get_resource<PointLightShadowMap>();
    const std::uint32_t bound = context_->limits().max_image_dimension_2d;
    directional_size_ = shadow_map_edge(directional_map != nullptr ? directional_map->size : DirectionalLightShadowMap{}.size, bound, refused_sizes_);
    point_size_ = shadow_map_edge(point_map != nullptr ? point_map->size : PointLightShadowMap{}.size, bound, refused_sizes_);
    gather_shadowed_directional_lights(world, directional_, refused_directions_);
    directional_lights_.clear();
    // This list runs parallel to `directional_`: entry d is the index in `lights_` of directional
    // light d. The casters do not depend on the view, so they are gathered before any view is
    // prepared.
    for (const ShadowedDirectionalLight& light : directional_) directional_lights_.push_back(this->light(world, assets, light.entity, Kind::directional));
}

void ShadowMaps::prepare_view(app::World& world, RenderAssets& assets, const ExtractedView& view, std::span<const app::Entity> shadowed) {
    GpuShadows record{};
    const ShadowFilteringMethod* method = world.get<ShadowFilteringMethod>(view.entity);
    const TemporalJitter* jitter = world.get<TemporalJitter>(view.entity);
    record.settings[0] = static_cast<float>(method != nullptr ? *method : ShadowFilteringMethod::hardware_2x2);
    record.settings[1] = kernel_rotation(jitter != nullptr ? jitter->offset : Eigen::Vector2f::Zero());
    // The size of one texel as a fraction of the map's edge: 1/2048 for an edge of 2048.
    record.settings[2] = 1.0f / static_cast<float>(directional_size_);
    record.settings[3] = 1.0f / static_cast<float>(point_size_);
    // All three kinds start with the empty array, and those that get layers are replaced below.
    // The view's passes are the ones added from here until the method ends.
    View& out = views_.emplace_back(View{view.entity.to_bits(), 0, {no_maps_, no_maps_, no_maps_}, passes_.size(), 0});
    const Eigen::Matrix4f world_from_view = view.view_from_world.inverse();
    // The next free layer of each kind. If one directional light takes four cascades, they get
    // layers 0 to 3 and the next light starts at 4.
    std::uint32_t layers[3] = {0, 0, 0};
    const auto add_pass = [&](std::size_t light, Kind kind, const Eigen::Matrix4f& clip_from_world) {
        const std::uint32_t layer = layers[static_cast<int>(kind)]++;
        passes_.push_back(Pass{light, kind, layer, clip_from_world});
        return layer;
    };
    for (std::size_t d = 0; d < directional_.size(); ++d) {
        std::array<ShadowCascade, MAX_CASCADES> cascades;
        const ShadowedDirectionalLight& light = directional_[d];
        // The uniform needs the light's first layer, so the counter is read here, before the
        // passes below advance it.
        const std::size_t count = write_directional_shadow(light, view.clip_from_view, world_from_view, directional_size_,
                                                           layers[static_cast<int>(Kind::directional)], record.directional[light.slot], cascades);
        for (std::size_t c = 0; c < count; ++c) add_pass(directional_lights_[d], Kind::directional, cascades[c].clip_from_world);
    }
    for (std::size_t i = 0; i < shadowed.size(); ++i) {
        const app::Entity entity = shadowed[i];
        // The list is nearest first, so the lights beyond the budget are the farthest ones.
        if (i >= MAX_SHADOWED_POINT_LIGHTS) {
            refuse_shadow_budget(entity, over_budget_);
            continue;
        }
        // The slot is the light's position in `shadowed`, even if an earlier light got no maps.
        // Spot maps share the directional maps' edge.
        const LocalShadowSlot at{.slot = i,
                                 .spot_layer = layers[static_cast<int>(Kind::spot)],
                                 .spot_edge = directional_size_,
                                 .point_first_layer = layers[static_cast<int>(Kind::point)],
                                 .point_edge = point_size_};
        const LocalShadowMaps maps = write_local_shadow(world, entity, at, record, refused_directions_);
        // A light without maps takes no layer, and its casters are not gathered on its account.
        if (maps.count == 0) continue;
        // One map means a spot light, more mean a point light with a map per cube face. A spot
        // light followed by a point light uses spot layer 0 and point layers 0 to 5.
        const Kind kind = maps.count == 1 ? Kind::spot : Kind::point;
        const std::size_t index = light(world, assets, entity, kind);
        for (std::size_t m = 0; m < maps.count; ++m) add_pass(index, kind, maps.clip_from_world[m]);
    }
    out.pass_count = passes_.size() - out.first_pass;
    const std::uint32_t sizes[3] = {directional_size_, directional_size_, point_size_};
    for (int kind = 0; kind < 3; ++kind) {
        // The array can be made only now, when the number of layers over all lights is known.
        if (layers[kind] > 0) out.maps[kind] = maps_for(out.camera, static_cast<Kind>(kind), sizes[kind], layers[kind]);
    }
    out.uniform_offset = uniforms_.push(bytes_of(record));
}

void ShadowMaps::upload() {
    gpu::upload_buffer(*context_, uniform_buffer_, uniforms_.bytes(), gpu::BufferUsage::uniform, "shadow_uniforms");
    // Record i belongs to caster i, which lets `record` pass positions in `casters_` as the range
    // of instances to draw.
    for (const Caster& caster : casters_) caster_records_.push_back(caster.record);
    gpu::upload_buffer(*context_, caster_buffer_, std::as_bytes(std::span<const GpuDraw>(caster_records_)), gpu::BufferUsage::storage,
                       "shadow_caster_records");
    // The set is made anew for this frame's buffer and record count. With no casters it stays
    // null, and `record` then has no run that would bind it.
    caster_set_ = VK_NULL_HANDLE;
    if (!caster_records_.empty()) {
        const gpu::BindingResource binding{0, gpu::BufferBinding{caster_buffer_, 0, caster_records_.size() * sizeof(GpuDraw)}};
        caster_set_ = context_->bindings().group(draw_layout_, std::span(&binding, 1));
    }
    // This must follow the last `prepare_view`, since a camera prepared later would not have
    // marked its maps yet.
    std::erase_if(kept_, [](const auto& entry) { return !entry.second.used; });
}

std::array<gpu::BindingResource, 4> ShadowMaps::bindings(app::Entity camera) const {
    // The camera must have gone through `prepare_view` this frame, as the result of the search is
    // used unchecked. The uniform buffer is filled by `upload`, which has to come first.
    const auto view = std::find_if(views_.begin(), views_.end(), [&](const View& v) { return v.camera == camera.to_bits(); });
    return {gpu::BindingResource{SHADOW_UNIFORM_BINDING, gpu::BufferBinding{uniform_buffer_, view->uniform_offset, sizeof(GpuShadows)}},
            gpu::BindingResource{DIRECTIONAL_SHADOW_MAPS_BINDING, gpu::ImageSampler{view->maps[0].view(), compare_sampler_}},
            gpu::BindingResource{SPOT_SHADOW_MAPS_BINDING, gpu::ImageSampler{view->maps[1].view(), compare_sampler_}},
            gpu::BindingResource{POINT_SHADOW_MAPS_BINDING, gpu::ImageSampler{view->maps[2].view(), compare_sampler_}}};
}

void ShadowMaps::record(gpu::Frame& frame) {
    // Without a shadowed light nothing is drawn, once the empty array is readable.
    if (passes_.empty() && no_maps_readable_) return;
    // The first call adds the pass even without shadows, because views may bind the empty array
    // and it has to be made readable once.
    no_maps_readable_ = true;
    frame.add_pass("shadow", [&](gpu::CommandRecorder& commands) {
        for (const gpu::Image& texture : textures_) commands.use(texture, gpu::Access::sampled);
        for (const View& view : views_) {
            if (view.pass_count == 0) continue;
            // A view with passes has had its maps made or reused this frame, so its entry is still
            // there after the clean-up.
            const CameraMaps& kept = kept_.at(view.camera);
            for (const gpu::Image& maps : view.maps) {
                if (maps.id() != no_maps_.id()) commands.use(maps, gpu::Access::depth_attachment);
            }
            for (std::size_t p = view.first_pass; p < view.first_pass + view.pass_count; ++p) {
                const Pass& pass = passes_[p];
                const Light& light = lights_[pass.light];
                // Each pass draws into a single layer of the array. In the cascades' projection
                // depth grows towards the light, so 0 is the far end.
                const gpu::DepthAttachment depth{kept.kinds[static_cast<int>(pass.kind)].layers[pass.layer], 0.0f};
                commands.begin_rendering({std::span<const gpu::ColorAttachment>(), &depth});
                // Unset at the start of each pass, so that the first run binds its pipeline and
                // pushes this pass's matrix. Carrying it over would leave the previous pass's
                // matrix in use.
                std::optional<gpu::PipelineId> bound;
                bool ready = false;
                InstancedRuns runs;
                const std::size_t end = light.first_caster + light.caster_count;
                for (std::size_t i = light.first_caster; i < end;) {
                    const Caster& caster = casters_[i];
                    const std::size_t first = i;
                    // Moves `i` past the casters that match this one in pipeline, mesh and
                    // material. If casters 4, 5 and 6 match and 7 does not, `first` is 4 and `i`
                    // becomes 7, so three instances are drawn at once.
                    i = run_end(i, end, [&](std::size_t next) {
                        return casters_[next].pipeline == caster.pipeline && casters_[next].mesh == caster.mesh &&
                               casters_[next].material == caster.material;
                    });
                    if (bound != caster.pipeline) {
                        bound = caster.pipeline;
                        ready = commands.bind_pipeline(caster.pipeline);
                        if (ready) {
                            commands.bind_group(1, caster_set_);
                            commands.push_constants(VK_SHADER_STAGE_VERTEX_BIT, 0, bytes_of(pass.clip_from_world));
                        }
                        runs.pipeline_bound();
                    }
                    // Runs whose pipeline could not be bound are left out of this pass. `i`
                    // already points past the run, so the loop still advances.
                    if (!ready) continue;
                    runs.draw(commands, caster.material, *caster.mesh, first, i);
                }
                commands.end_rendering();
            }
            for (const gpu::Image& maps : view.maps) {
                // All passes of the view are recorded by now, so its maps can turn from
                // attachments into textures for the views' own passes.
                if (maps.id() != no_maps_.id()) commands.use(maps, gpu::Access::sampled);
            }
        }
        commands.use(no_maps_, gpu::Access::sampled);
    });
}

}  // namespace render_platform::render::detail
