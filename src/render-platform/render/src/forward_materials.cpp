// A view's draw items: the visible meshes of its layers with their
// pipelines, material sets and draw records, in draw order.

#include "forward_common.hpp"
#include "forward_renderer.hpp"

#include <render_platform/app/handle_name.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <vorrik_log/log.hpp>
#include <vorrik_utils/format.hpp>

#include <algorithm>
#include <cstring>

namespace render_platform::render::detail {

// Appends one view's items to items_, which the views share, and notes the range they take. The
// view's environment and transparency choices must already be in prepared, because add_item builds
// pipeline keys from them.
void ForwardRenderer::gather_items(app::World& world, RenderAssets& assets, const app::Assets<Image>& images, PreparedView& prepared,
                                   const app::RenderLayers& camera_layers) {
    prepared.first_item = items_.size();
    const auto* meshes = world.get_resource<app::Assets<Mesh>>();
    if (meshes != nullptr) {
        // What stays the same for all of this view's meshes, gathered once: the target's format,
        // the phase and which outputs the prepass writes, as a set of flags.
        const ItemGathering gathering{assets,
                                      images,
                                      *meshes,
                                      camera_layers,
                                      prepared,
                                      prepared.color().format(),
                                      prepared.phased ? Phasing::after_prepass : Phasing::none,
                                      static_cast<std::uint8_t>((prepared.normals ? writes_normals : 0) |
                                                                (prepared.motion_vectors ? writes_motion_vectors : 0) |
                                                                (prepared.deferred ? writes_gbuffer : 0)),
                                      world.get<DistanceFog>(prepared.view.entity) != nullptr,
                                      prepared.fragment_lists};
        // Both sources of draws, the standard materials and the registered gatherers, go through
        // this one function and so meet the same visibility, layer and readiness checks.
        auto add_draw = [&](const StandardDraw& source) { add_item(gathering, source); };
        if (const auto* materials = world.get_resource<app::Assets<StandardMaterial>>()) {
            for (auto [entity, mesh3d, material3d, transform, inherited, layers] :
                 world.query<app::Entity, const Mesh3d, const MeshMaterial3d<StandardMaterial>, const app::GlobalTransform,
                             app::Opt<const app::InheritedVisibility>, app::Opt<const app::RenderLayers>>()) {
                const StandardMaterial* material = materials->get(material3d.material);
                // A mesh whose material is not in the store is left out of this frame and looked
                // up again the next time items are gathered.
                if (material != nullptr) add_draw(StandardDraw{&mesh3d, material, &transform, inherited, layers, entity});
            }
        }
        if (const auto* further = world.get_resource<BaseMaterialDraws>()) {
            // A lambda without captures converts to the plain function pointer Emit; add_draw
            // travels as the untyped context instead. Both live on this stack frame, so a gatherer
            // must emit during its call and keep neither.
            const BaseMaterialDraws::Emit emit = [](void* context, const StandardDraw& draw) {
                (*static_cast<decltype(add_draw)*>(context))(draw);
            };
            for (const BaseMaterialDraws::Gather gather : further->gatherers) gather(world, &add_draw, emit);
        }
    }
    // Taken before the sort, which only reorders items inside this range and leaves those of
    // earlier views alone.
    prepared.item_count = items_.size() - prepared.first_item;
    // Opaque near to far, so that depth testing spares hidden fragments the
    // shading; then blended far to near.
    // Ties keep gathering order, without the buffer a stable sort takes.
    std::sort(items_.begin() + static_cast<std::ptrdiff_t>(prepared.first_item), items_.end(), [](const DrawItem& a, const DrawItem& b) {
        // All opaque items come before all blended ones, whatever their distance.
        if (a.blend != b.blend) return !a.blend;
        // Opaque items at 5 and 2 and blended ones at 4 and 9 end up as 2, 5, 9, 4.
        if (a.distance != b.distance) return a.blend ? a.distance > b.distance : a.distance < b.distance;
        // The gathering index differs for each item, so the order is fully determined and equal
        // distances do not flicker between frames that gather alike.
        return a.gathered < b.gathered;
    });
    // Records are appended only after the sort: draw_items draws a run of items as instances and
    // relies on their records lying in the same order.
    for (std::size_t i = prepared.first_item; i < items_.size(); ++i) draw_records_.push_back(items_[i].record);
}

// Turns one mesh into a draw item, or returns early and leaves it out of the view. All early
// returns come before the first change to placements_ and items_, so a mesh left out adds to
// neither.
void ForwardRenderer::add_item(const ItemGathering& gathering, const StandardDraw& source) {
    // An entity without the component counts as visible.
    if (source.inherited != nullptr && !source.inherited->visible) return;
    if (!sees(gathering.camera_layers, app::layers_or_default(source.layers))) return;
    const StandardMaterial* material = source.material;
    const app::GlobalTransform& transform = *source.transform;
    const GpuMesh* mesh = gathering.assets.mesh(gathering.meshes, source.mesh->mesh.id());
    // No GPU mesh is available for the handle, so there is nothing to draw yet.
    if (mesh == nullptr) return;
    const gpu::Image* detail_texture = nullptr;
    if (!detail_normals_->texture_of(gathering.assets, gathering.images, source, detail_texture)) return;

    const Eigen::Matrix4f world_from_local = transform.to_matrix();
    GpuDraw draw = material_draw_record(*material, world_from_local);
    // Uses view_light_layers_, which therefore has to describe this view's lights before its items
    // are gathered.
    skipped_lights(view_light_layers_, source.layers, draw.skipped_lights);
    // Motion vectors see where the mesh was when it was last drawn.
    if (const auto previous = previous_placements_.find(source.entity.to_bits()); previous != previous_placements_.end()) {
        // A mesh with no earlier placement keeps its current matrix as the previous one, which
        // gives it no object motion of its own.
        std::memcpy(draw.previous_world_from_local, previous->second.world_from_local.data(), sizeof(draw.previous_world_from_local));
    }
    // Remembered for meshes that are really drawn, after all the early returns. A mesh seen by
    // several views is added once for each.
    placements_.emplace_back(source.entity.to_bits(), world_from_local);
    // A normal map needs the mesh's tangents; without them it is not used.
    const std::uint8_t textures = (material->base_color_texture ? texture_base_color : 0) |
                                  (material->normal_map_texture && mesh->has_tangents ? texture_normal_map : 0) |
                                  (material->metallic_roughness_texture ? texture_metallic_roughness : 0) |
                                  (material->occlusion_texture ? texture_occlusion : 0) |
                                  (material->emissive_texture ? texture_emissive : 0);
    // The detail is blended onto the base normal map only.
    if ((textures & texture_normal_map) == 0) detail_texture = nullptr;
    // Decided after the normal map check above, so the pipeline key and the material set agree on
    // whether set 2 has the detail bindings.
    const bool detail = detail_texture != nullptr;

    // A transmissive mesh sees the opaque ones behind it, so it is drawn with the blended ones.
    const bool transmissive = material->specular_transmission > 0.0f || material->diffuse_transmission > 0.0f;
    // Transmission wins over the alpha mode: a masked material with any transmission is handled as
    // blended and gets no prepass.
    const bool blend = transmissive || std::holds_alternative<AlphaBlend>(material->alpha_mode) ||
                       std::holds_alternative<AlphaMultiply>(material->alpha_mode);
    const PipelineKind kind = blend                                                     ? PipelineKind::blend
                              : std::holds_alternative<AlphaMask>(material->alpha_mode) ? PipelineKind::mask
                                                                                         : PipelineKind::opaque;
    const PreparedView& prepared = gathering.prepared;
    DrawItem item;
    item.mesh = mesh;
    // Only blended items write to fragment lists; opaque ones keep a pipeline without them even in
    // a view that has lists.
    const bool fragment_lists = blend && gathering.fragment_lists;
    // The key names everything that changes the shader or fixed state. Items with equal keys must
    // get the same id, since draw_items joins neighbours into one run by comparing ids.
    item.pipeline = pipeline({.format = gathering.format,
                              .kind = kind,
                              .double_sided = material->double_sided,
                              .tangents = mesh->has_tangents,
                              .textures = textures,
                              .unlit = material->unlit,
                              .phasing = gathering.forward_phasing,
                              .environment = prepared.environment.lit,
                              .detail = detail,
                              .fog = gathering.fog && material->fog,
                              .fragment_lists = fragment_lists,
                              .transmission = transmissive});
    // Tells draw_items to bind set 3, so it must be true for exactly the keys above that ask for
    // fragment lists or transmission.
    item.transparency = fragment_lists || transmissive;
    item.transmissive = transmissive;
    // Blended items keep an empty prepass pipeline and so are skipped there.
    if (prepared.phased && !blend) {
        const PipelineKind prepass_kind = kind == PipelineKind::mask ? PipelineKind::prepass_mask : PipelineKind::prepass;
        // Without a G-buffer the prepass samples only the cut-out's base colour.
        const bool gbuffer = prepared.deferred;
        // Dropping the textures the prepass does not sample lets more items share a pipeline: base
        // colour with emissive and base colour alone give the same texture flags. The fog flag is
        // reversed from the forward key: here it marks a material that turns fog off, and only
        // when a G-buffer is written.
        item.prepass = pipeline({.format = gathering.format,
                                 .kind = prepass_kind,
                                 .double_sided = material->double_sided,
                                 .tangents = mesh->has_tangents,
                                 .textures = static_cast<std::uint8_t>(gbuffer ? textures : textures & texture_base_color),
                                 .unlit = gbuffer && material->unlit,
                                 .prepass_writes = gathering.prepass_writes,
                                 .detail = detail,
                                 .fog = gbuffer && !material->fog});
    }
    // One set serves both the prepass and the forward pipeline of the item.
    item.material = material_set(gathering.assets, gathering.images, *material, detail_texture, source.detail.detail);
    item.record = draw;
    // Measured to the mesh's origin, not to its nearest surface, so large or overlapping blended
    // meshes are ordered only by where their origins lie.
    item.distance = (transform.translation() - prepared.view.world_position).norm();
    item.blend = blend;
    // The index before the push, unique within items_, which the sort uses to break ties.
    item.gathered = items_.size();
    items_.push_back(item);
}

// Set 2 for a material, with the standard layout or the longer detailed one. When detail_texture
// is given, detail must not be null, as its value is read then.
VkDescriptorSet ForwardRenderer::material_set(RenderAssets& assets, const app::Assets<Image>& images, const StandardMaterial& material,
                                              const gpu::Image* detail_texture, const Eigen::Vector4f* detail) {
    // Gives a slot's view, falling back to the white image for an empty slot, an image not in the
    // store or one of the wrong kind, so each binding is always filled.
    const auto view_of = [&](const std::optional<app::Handle<Image>>& texture) {
        const gpu::Image* image = texture ? assets.image(images, texture->id()) : nullptr;
        // A slot samples a 2-D view; a cube or array image there is undefined
        // behaviour on the device, so the slot stays empty.
        if (image != nullptr && image->desc().kind != gpu::ImageKind::d2) {
            // Keyed by the texture and not the material, so a wrong image shared by many materials
            // is reported once.
            if (refused_textures_.insert(texture->id().value()).second) {
                vorrik_log::warn(kLogTarget, "Texture {} is not a 2-D image: the standard material does not support cube-map or skybox images",
                                 vorrik_utils::format::quoted(app::display_name(*texture)));
            }
            image = nullptr;
        }
        if (image == nullptr) image = &white_;
        // The fallback is recorded as well, because white_ is sampled like any other image.
        sample(*image);
        return image->view();
    };
    const gpu::BindingResource base[] = {
        {0, gpu::ImageSampler{view_of(material.base_color_texture), sampler_}},
        {1, gpu::ImageSampler{view_of(material.normal_map_texture), sampler_}},
        {2, gpu::ImageSampler{view_of(material.metallic_roughness_texture), sampler_}},
        {3, gpu::ImageSampler{view_of(material.occlusion_texture), sampler_}},
        {4, gpu::ImageSampler{view_of(material.emissive_texture), sampler_}},
    };
    // The five base bindings are enough here; the detailed set below starts with the same five.
    if (detail_texture == nullptr) return context_->bindings().group(material_layout_, base);
    sample(*detail_texture);
    return detail_normals_->material_set(base, *detail, *detail_texture);
}

// Keeps sampled_ free of duplicates by comparing image ids, so an image used by many materials is
// listed once. The search is linear over the distinct images.
void ForwardRenderer::sample(const gpu::Image& image) {
    if (std::none_of(sampled_.begin(), sampled_.end(), [&](const gpu::Image& seen) { return seen.id() == image.id(); })) {
        sampled_.push_back(image);
    }
}

// Answers from what has been recorded up to now, so it has to be asked after the items in question
// are gathered. An image that is not in the store counts as not sampled.
bool ForwardRenderer::sampled(RenderAssets& assets, const app::Assets<Image>& images, const app::Handle<Image>& image) const {
    const gpu::Image* target = assets.image(images, image.id());
    return target != nullptr &&
           std::any_of(sampled_.begin(), sampled_.end(), [&](const gpu::Image& seen) { return seen.id() == target->id(); });
}

}  // namespace render_platform::render::detail
