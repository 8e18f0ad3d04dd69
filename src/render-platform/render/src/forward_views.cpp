// The views of a frame: which are drawn, and per drawn view its images,
// uniforms and items.

#include "forward_common.hpp"
#include "forward_renderer.hpp"

#include <render_platform/render/camera.hpp>

#include <algorithm>
#include <cstring>
#include <utility>

namespace render_platform::render::detail {
namespace {

// The projection moved by `jitter` pixels of a `size` pixel viewport: clip
// x and y shift by jitter × 2 / size times w, so the image moves by jitter.
Eigen::Matrix4f jittered(const Eigen::Matrix4f& clip_from_view, const Eigen::Vector2f& jitter, const Eigen::Vector2f& size) {
    // The early return leaves an unjittered projection bit for bit as it was and skips the
    // division by the viewport size.
    if (jitter.isZero()) return clip_from_view;
    Eigen::Matrix4f shift = Eigen::Matrix4f::Identity();
    // Clip space spans 2 units over the viewport once divided by w. A jitter of 0.5 pixels in an
    // 800 pixel width gives 0.5 × 2 / 800 = 0.00125, which is half a pixel on screen.
    shift(0, 3) = jitter.x() * 2.0f / size.x();
    shift(1, 3) = jitter.y() * 2.0f / size.y();
    // The shift multiplies from the left, so its last column is scaled by the projected w and the
    // offset stays the same in pixels at every depth.
    return shift * clip_from_view;
}

}  // namespace

// Works in two passes. The first prepares the views that are drawn regardless or whose target is
// in reads_, and puts the indices of the others in unread_. The second takes views out of unread_
// as drawn materials turn out to sample their targets.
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
    // Repeats until a whole round adds no view. If the main view shows a screen fed by view B, and
    // B shows one fed by view A, A may be found only in the round after B. The loop ends because
    // each further round needs a view to have left unread_.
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
    // Views found late were appended behind the others. Sorting by rank, the index in views_,
    // brings back the order of the frame's views.
    if (added) std::sort(prepared_.begin(), prepared_.end(), [](const PreparedView& a, const PreparedView& b) { return a.rank < b.rank; });
    // An unread view keeps its depth texture for the frame that reads it.
    for (const std::size_t i : unread_) {
        // Uses find rather than a subscript, so a camera that has not been drawn yet gets no empty
        // entry.
        if (const auto found = camera_images_.find(views_[i].entity.to_bits()); found != camera_images_.end()) found->second.used = true;
        transparency_->keep(views_[i].entity);
    }
}

// The order of the steps matters: the images come first, because prepared.color() and its format
// feed the fragment lists, the sky and the line and point pipelines. The finished view is appended
// to prepared_ at the end.
void ForwardRenderer::prepare_view(app::World& world, RenderAssets& assets, std::size_t rank) {
    const ExtractedView& view = views_[rank];
    const auto& images = world.resource<app::Assets<Image>>();
    const gpu::Image* target = assets.image(images, view.target.id());
    // A view whose target has no GPU image is left out of the frame. It isn't in unread_ at the
    // end either, so prepare_views does not mark its images as used.
    if (target == nullptr) return;
    PreparedView prepared;
    prepared.rank = rank;
    // This is a copy, because prepare_uniforms replaces its clip_from_view with the jittered one
    // while the entry in views_ keeps the plain projection.
    prepared.view = view;
    prepared.target = *target;
    prepared.depth = depth_for(world, view.entity, target->width(), target->height(), prepared.previous_depth);
    prepared.phased = uses_view_phases(world, view.entity);
    // Deferred implies phased, so code that tests `deferred` need not test both.
    prepared.deferred = prepared.phased && lit_deferred(world, view.entity);
    prepare_images(world, prepared);
    prepare_uniforms(world, assets, images, prepared);
    transparency_->keep(view.entity);
    prepared.fragment_lists = transparency_->prepare_lists(world, view.entity, target->width(), target->height(), prepared.color().format());
    const app::RenderLayers& camera_layers = app::layers_or_default(world.get<app::RenderLayers>(view.entity));
    gather_items(world, assets, images, prepared, camera_layers);
    // The view's items are the run of item_count entries in items_ from first_item on. One
    // transmissive item among them is enough to need the copy of the opaque image.
    const auto first = items_.begin() + static_cast<std::ptrdiff_t>(prepared.first_item);
    prepared.opaque_copy =
        std::any_of(first, first + static_cast<std::ptrdiff_t>(prepared.item_count), [](const DrawItem& item) { return item.transmissive; });
    if (prepared.opaque_copy) transparency_->prepare_opaque_copy(view.entity, prepared.color());
    // The main phase's colour: blended meshes and gizmos are drawn in its format.
    const gpu::Format format = prepared.color().format();
    // Tone-mapped in the shader where the deferred lighting tone-maps the meshes.
    const Tonemapping* tonemapping = world.get<Tonemapping>(view.entity);
    // True only for a deferred view without an HDR main image whose camera has a Tonemapping. In
    // the other cases the sky is given no tone mapping.
    const bool tonemap_in_shader = prepared.deferred && !prepared.main && tonemapping != nullptr;
    prepared.sky = skybox_->prepare(world, assets, prepared.view, format, tonemap_in_shader ? std::optional(*tonemapping) : std::nullopt);
    if (prepared.sky) sample(prepared.sky->image);
    // The line and point pipelines are asked for only when there is something to draw with them,
    // and in the main phase's format, which can differ from the target's.
    if (line_count_ > 0) prepared.lines = pipeline({.format = format, .kind = PipelineKind::line, .double_sided = true});
    if (point_count_ > 0) prepared.points = pipeline({.format = format, .kind = PipelineKind::point, .double_sided = true});
    prepared.draw_target = ViewDrawTarget{prepared_.size(), nullptr, &camera_layers, format, view_layout_, VK_NULL_HANDLE, prepared.view_offset};
    prepared_.push_back(std::move(prepared));
    if (const auto* view_draws = world.get_resource<ViewDraws>()) {
        // The view pointer is set on this local copy alone. prepared_ may still grow or be sorted,
        // which moves its views, so the pointer holds only for the calls below.
        ViewDrawTarget draw_target = prepared_.back().draw_target;
        draw_target.view = &prepared_.back().view;
        for (const auto& draw : view_draws->draws) draw->prepare_view(draw_target);
    }
}

// Fills the view's GPU record, pushes it to view_records_, and for a phased view also fills the
// uniforms. It reads the plain projection from views_ and writes the jittered one to `prepared`.
void ForwardRenderer::prepare_uniforms(app::World& world, RenderAssets& assets, const app::Assets<Image>& images, PreparedView& prepared) {
    const ExtractedView& view = views_[prepared.rank];
    // Everything the camera draws is moved by its jitter; its motion vectors are not.
    const TemporalJitter* jitter = world.get<TemporalJitter>(view.entity);
    const Eigen::Vector2f jitter_offset = jitter != nullptr ? jitter->offset : Eigen::Vector2f::Zero();
    const Eigen::Vector2f view_size = view.size.cast<float>();
    prepared.view.clip_from_view = jittered(view.clip_from_view, jitter_offset, view_size);
    prepared.unjittered_clip_from_world = view.clip_from_view * view.view_from_world;

    GpuView record{};
    const Eigen::Matrix4f clip_from_world = prepared.view.clip_from_view * view.view_from_world;
    std::memcpy(record.clip_from_world, clip_from_world.data(), sizeof(record.clip_from_world));
    // Spare fourth components carry scalars: the exposure sits behind the camera position here,
    // and the orthographic flag, 1 or 0, behind view_back.
    put(record.camera_position_exposure, Eigen::Vector4f(view.world_position.x(), view.world_position.y(), view.world_position.z(), view.exposure));
    put(record.viewport_size, Eigen::Vector4f(static_cast<float>(view.size.x()), static_cast<float>(view.size.y()), 0.0f, 0.0f));
    put(record.view_back, Eigen::Vector4f(view.world_back.x(), view.world_back.y(), view.world_back.z(), view.orthographic ? 1.0f : 0.0f));
    // Must run before the shadow step, which reads the shadowed_ list filled here.
    gather_lights(world, view.world_position, record, &shadowed_, &view_light_layers_);
    shadows_->prepare_view(world, assets, view, shadowed_);
    prepared.environment = environment_.prepare_view(assets, images, world.get<EnvironmentMapLight>(view.entity), view, record);
    prepared.environment.for_each_image([&](const gpu::Image& image) { sample(image); });
    write_fog(world.get<DistanceFog>(view.entity), record);
    if (const MipBias* bias = world.get<MipBias>(view.entity)) record.material[0] = bias->value;
    // The record is pushed as bytes, so whatever the main view needs in it, lights, environment,
    // fog and mip bias, has to be written before this line.
    prepared.view_offset = view_records_.push(bytes_of(record));
    prepared.overlay_offset = prepared.view_offset;
    // The overlay record differs from the first in clip_from_world alone, which leaves out the
    // jitter. Without jitter, or for an unphased view, both offsets point at the same record.
    if (prepared.phased && !jitter_offset.isZero()) {
        std::memcpy(record.clip_from_world, prepared.unjittered_clip_from_world.data(), sizeof(record.clip_from_world));
        prepared.overlay_offset = view_records_.push(bytes_of(record));
    }
    if (!prepared.phased) return;
    ViewUniforms& uniforms = prepared.uniforms;
    uniforms.view_from_world = view.view_from_world;
    uniforms.world_from_view = view.view_from_world.inverse();
    uniforms.clip_from_view = prepared.view.clip_from_view;
    uniforms.view_from_clip = prepared.view.clip_from_view.inverse();
    uniforms.clip_from_world = clip_from_world;
    // The previous frame's projection with this frame's jitter: the
    // motion vectors hold the scene's motion alone.
    const auto previous = previous_clip_from_world_.find(view.entity.to_bits());
    // A camera with no matrix from an earlier frame takes the current one, so its static geometry
    // gets zero motion rather than a jump from an arbitrary place.
    uniforms.previous_clip_from_world =
        previous != previous_clip_from_world_.end() ? jittered(previous->second, jitter_offset, view_size) : clip_from_world;
    uniforms.jitter = jitter_offset;
    // The target's size and the viewport's are kept apart because a view may cover just a part of
    // its target.
    uniforms.target_size = Eigen::Vector2f(static_cast<float>(prepared.target.width()), static_cast<float>(prepared.target.height()));
    uniforms.viewport_size = view.size.cast<float>();
}

}  // namespace render_platform::render::detail
