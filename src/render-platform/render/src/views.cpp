/*
 * Turns the world's active cameras into a flat, sorted list of views with everything drawing
 * needs: target, rectangle, matrices, clear colour and exposure. A camera that cannot be drawn is
 * skipped without an error. Targets are resolved to image handles by one function, which the size
 * query shares. Extraction also writes back to the world, refitting a projection when its view's
 * shape has changed.
 */
#include <render_platform/render/views.hpp>

#include <render_platform/render/target_reads.hpp>

#include <render_platform/app/query.hpp>
#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/assets.hpp>

#include <algorithm>
#include <variant>

namespace render_platform::render {

bool sees(const app::RenderLayers& camera_layers, const app::RenderLayers& entity_layers) noexcept {
    return camera_layers.intersects(entity_layers);
}

// The returned pointer refers into the target or the window resource, so it must not outlive them.
// Null means a window target without a window image, or another kind of target.
const app::Handle<Image>* resolve_target(const RenderTarget& target, const WindowImage* window) noexcept {
    if (const auto* image = std::get_if<ImageTarget>(&target)) return &image->image;
    if (std::holds_alternative<WindowTarget>(target) && window != nullptr) return &window->image;
    return nullptr;
}

std::optional<std::array<std::uint32_t, 2>> target_size(const app::World& world, const RenderTarget& target) {
    const auto* images = world.get_resource<app::Assets<Image>>();
    const app::Handle<Image>* handle = resolve_target(target, world.get_resource<WindowImage>());
    const Image* image = images != nullptr && handle != nullptr ? images->get(*handle) : nullptr;
    if (image == nullptr) return std::nullopt;
    return std::array<std::uint32_t, 2>{image->width, image->height};
}

void extract_views(app::World& world, std::vector<ExtractedView>& views) {
    views.clear();
    const auto* images = world.get_resource<app::Assets<Image>>();
    // The list has been cleared by now, so a hold on drawing yields no views rather than last
    // frame's.
    if (images == nullptr || world.contains_resource<DrawingOnHold>()) return;
    const auto* window = world.get_resource<WindowImage>();
    for (auto [entity, camera, projection, transform, exposure, graph, when_read] :
         world.query<app::Entity, const Camera, Projection, const app::GlobalTransform, app::Opt<const Exposure>,
                     app::Opt<const CameraRenderGraph>, app::Opt<const DrawnWhenRead>>()) {
        if (!camera.is_active) continue;
        // A camera without a graph component passes; only one that names a different graph is left
        // out.
        if (graph != nullptr && graph->label != CORE_3D_GRAPH) continue;
        const app::Handle<Image>* target = resolve_target(camera.target, window);
        if (target == nullptr) continue;
        const Image* image = images->get(*target);
        if (image == nullptr) continue;
        ExtractedView view;
        view.entity = entity;
        view.order = camera.order;
        view.target = *target;
        view.size = {image->width, image->height};
        if (camera.viewport) {
            const Viewport& vp = *camera.viewport;
            // A viewport reaching past the target is cut to it.
            const auto fit = [](std::uint32_t pos, std::uint32_t len, std::uint32_t limit) {
                // The first test keeps the unsigned subtraction from wrapping. On a target 1920
                // wide, a viewport at 1800 with length 400 is cut to 120, and one at 2000 gets 0.
                return pos >= limit ? 0u : std::min(len, limit - pos);
            };
            view.position = vp.physical_position;
            view.size = {fit(vp.physical_position.x(), vp.physical_size.x(), image->width),
                         fit(vp.physical_position.y(), vp.physical_size.y(), image->height)};
            view.min_depth = vp.min_depth;
            view.max_depth = vp.max_depth;
        }
        // Drops a viewport wholly outside its target, or an empty target, before a projection is
        // fitted to a size of zero.
        if (view.size.x() == 0 || view.size.y() == 0) continue;
        Projection fitted = projection.read();
        // Uses the size after cutting, so the aspect ratio matches the rectangle really drawn.
        fitted.update(static_cast<float>(view.size.x()), static_cast<float>(view.size.y()));
        // Works on a copy and writes only if the matrix differs, so a camera whose view keeps its
        // shape is not marked as changed every frame.
        if (fitted.matrix() != projection.read().matrix()) projection.write() = fitted;
        view.clip_from_view = fitted.matrix();
        const Eigen::Matrix4f world_from_view = transform.to_matrix();
        view.view_from_world = world_from_view.inverse();
        view.world_position = transform.translation();
        // A camera looks along its -Z, so +Z points back from the view. Normalizing removes any
        // scale in the transform.
        view.world_back = (transform.matrix3() * Eigen::Vector3f::UnitZ()).normalized();
        view.orthographic = std::holds_alternative<OrthographicProjection>(fitted.kind);
        view.clear_color = camera.clear_color;
        view.exposure = exposure != nullptr ? exposure->exposure() : Exposure{}.exposure();
        // Only an image target waits for a read; a window is read every frame.
        view.drawn_when_read = when_read != nullptr && !std::holds_alternative<WindowTarget>(camera.target);
        views.push_back(std::move(view));
    }
    // Ties keep entity order (the query's), without the buffer a stable sort takes.
    std::sort(views.begin(), views.end(), [](const ExtractedView& a, const ExtractedView& b) {
        return a.order != b.order ? a.order < b.order : a.entity.index() < b.entity.index();
    });
}

}  // namespace render_platform::render
