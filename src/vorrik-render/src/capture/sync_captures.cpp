/*
 * Turns capture requests into screenshots or buffer read-backs in the render world and answers
 * them when the data arrives. SyncCaptures::apply routes a batch at once or parks it in
 * HeldCaptures while drawing is on hold; release_held_captures later routes parked batches one per
 * call, oldest first. CaptureRouter fails impossible requests right away and stores the others in
 * CaptureReqMap by id, where an observer finds them once the picture or buffer is ready. The map
 * entry owns the request until its observer takes it out.
 */
#include <vorrik_render/capture/sync_captures.hpp>

#include <vorrik_render/capture/screenshot_image.hpp>

#include <zirivirid/render/render_world.hpp>
#include <zirivirid/visual/scene_visualization.hpp>
#include <zirivirid/world_ext/app_world_helper.hpp>

#include <batch_render/types.hpp>
#include <gpu_ext/extension/export_data.hpp>
#include <render_platform/app/commands.hpp>
#include <render_platform/app/observer.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/screenshot.hpp>
#include <render_platform/render/views.hpp>
#include <render_toolkit/render_utils/export_sync.hpp>
#include <render_toolkit/taa/temporal_anti_aliasing.hpp>

#include <fmt/format.h>

#include <optional>
#include <utility>

namespace vorrik_render::capture {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
using render_toolkit::render_utils::export_sync::BufferIsReady;
using render_toolkit::render_utils::export_sync::SyncRequest;

namespace {

constexpr const char* kObserverName = "vorrik_render::capture::process_capture";

/// The scene camera's entity, when the scene and the camera exist.
std::optional<rp::Entity> scene_camera(const rp::World& world, const SceneCameraTarget& target) {
    const auto* render_world = world.get_resource<zirivirid::render::RenderWorld>();
    if (render_world == nullptr || target.scene >= render_world->scenes.size()) return std::nullopt;
    const auto* visualization = world.get<zirivirid::scene::SceneVisualization>(render_world->scenes[target.scene]);
    if (visualization == nullptr || target.camera >= visualization->cameras.size()) return std::nullopt;
    return visualization->cameras[target.camera];
}

/// The image a camera draws into; none for a window or no target.
std::optional<rp::Handle<rr::Image>> image_target(const rp::World& world, rp::Entity camera) {
    const auto* platform = world.get<rr::Camera>(camera);
    if (platform == nullptr) return std::nullopt;
    const auto* image = std::get_if<rr::ImageTarget>(&platform->target);
    if (image == nullptr) return std::nullopt;
    return image->image;
}

/// Answers request `id` with the captured picture.
std::shared_ptr<rp::ObserverRunner> screenshot_observer(std::uint32_t id) {
    return rp::observer(kObserverName, [id](rp::Trigger<rr::ScreenshotCaptured> shot, rp::ResMut<CaptureReqMap> map) {
        // Taking the request out of the map means it is answered once; a repeated event for the
        // same id finds nothing and returns.
        auto request = map->requests.extract(id);
        if (request.empty()) return;
        auto converted = to_dynamic_image(shot.event().image);
        if (auto* image = std::get_if<asset::image::DynamicImage>(&converted)) {
            std::move(request.mapped()).dyn_image(std::move(*image));
        } else {
            std::move(request.mapped()).fail("Failed to convert screenshot to dynamic image: " + std::get<std::string>(converted));
        }
    });
}

/// Answers request `id` with the exported buffer its read-back filled.
std::shared_ptr<rp::ObserverRunner> buffer_observer(std::uint32_t id) {
    return rp::observer(kObserverName, [id](rp::Trigger<BufferIsReady> ready, rp::ResMut<CaptureReqMap> map,
                                            std::optional<rp::Res<gpu_ext::extension::ExportData>> exported) {
        auto request = map->requests.extract(id);
        if (request.empty()) return;
        const BufferIsReady& event = ready.event();
        // Nothing was copied: the buffer holds no picture of this frame.
        if (!event.success) {
            std::move(request.mapped())
                .fail(event.failure.empty() ? render_toolkit::render_utils::export_sync::missing_buffer_text(event.index) : event.failure);
            return;
        }
        if (!exported) {
            std::move(request.mapped()).fail("Batch capture is not available because export data is missing");
            return;
        }
        if (event.index < (*exported)->buffers.size()) {
            // The reply carries the buffer's index, not its contents, and the index was just
            // checked against the exported list.
            std::move(request.mapped()).buffer(event.index);
            return;
        }
        std::move(request.mapped()).fail(fmt::format("Export data is not available:InvalidIndex({})", event.index));
    });
}

void request_screenshot(rp::Commands& commands, rp::Handle<rr::Image> image, std::uint32_t id) {
    // The observer is attached to the spawned screenshot entity, so it reacts to that one capture
    // and the id it captured names the request to answer.
    commands.spawn(rr::Screenshot::image(std::move(image))).observe(screenshot_observer(id));
}

// A capture is a picture of the current state: an anti-aliased camera
// drops its history for the captured frame, or the picture would depend on
// how many frames were drawn before it.
void restart_history(rp::World& world, rp::Entity camera) {
    // The flag is read first and written only when it is not set, so a camera already due for a
    // reset is not written to again.
    if (auto taa = world.get_mut<render_toolkit::taa::TemporalAntiAliasing>(camera); taa && !taa.read().reset) taa.write().reset = true;
}

/// Routes one frame's requests, one handler per target kind: a request that
/// can be taken waits in `CaptureReqMap` for its picture, one that cannot is
/// answered with its failure at once.
class CaptureRouter {
public:
    explicit CaptureRouter(rp::World& world)
        : world_(world), waiting_(world.resource_mut<CaptureReqMap>()->requests), commands_(world.commands()) {}

    // The target is copied: the request moves into the waiting map.
    void route(CaptureReq& request) {
        std::visit([&](auto target) { take(std::move(request), target); }, request.target);
    }

private:
    void take(CaptureReq&& request, SceneCameraTarget target) {
        const std::optional<rp::Entity> camera = scene_camera(world_, target);
        if (!camera) return std::move(request).fail("invalid scene camera index");
        shoot(std::move(request), *camera);
    }

    // At most one system camera request per batch gets through. A router is built for each batch,
    // so the flag starts false again with the next one.
    void take(CaptureReq&& request, SystemCameraTarget target) {
        if (target.camera != 0) return std::move(request).fail("System camera capture only supports camera_index 0");
        if (system_taken_) return std::move(request).fail("Only one system camera capture request is allowed per frame");
        // Set before the camera is looked up, so a second request is refused even if the first
        // then fails for lack of a camera.
        system_taken_ = true;
        const std::optional<rp::Entity> camera = zirivirid::world_ext::AppWorldHelper(world_).get_system_camera_entity();
        if (!camera) return std::move(request).fail("System camera is not available or is not unique");
        shoot(std::move(request), *camera);
    }

    void take(CaptureReq&& request, BatchImageTarget target) {
        const auto* outputs = world_.get_resource<batch_render::types::BatchRenderOutputs>();
        const bool has_image = outputs != nullptr && target.index < outputs->images.size() &&
                               (outputs->images[target.index].color || outputs->images[target.index].depth);
        if (!has_image) return std::move(request).fail("Res<BatchRenderOutputs> is not available, can not capture batch image");
        const auto& output = outputs->images[target.index];
        const std::uint32_t id = wait(std::move(request));
        // Colour is preferred, and depth is captured when the output has no colour image.
        // has_image has already established that one of them is set.
        request_screenshot(commands_, output.color ? *output.color : *output.depth, id);
    }

    void take(CaptureReq&& request, BatchBufferTarget target) {
        // Tested before the request enters the waiting map, since without SyncRequest no read-back
        // would be asked for and the entry would stay there.
        if (!world_.contains_resource<SyncRequest>())
            return std::move(request).fail("Res<SyncRequest> is not available, can not capture batch buffer");
        const std::uint32_t id = wait(std::move(request));
        // The entity with its observer is queued first, and its id then goes to SyncRequest as the
        // one to notify about this buffer.
        const rp::Entity entity = commands_.spawn().observe(buffer_observer(id)).id();
        world_.resource_mut<SyncRequest>().write().request(entity, target.index);
    }

    /// A screenshot of the image `camera` draws into.
    void shoot(CaptureReq&& request, rp::Entity camera) {
        std::optional<rp::Handle<rr::Image>> image = image_target(world_, camera);
        // A window or no target is never read back: the request would wait for ever.
        if (!image) return std::move(request).fail("the camera does not draw into an image");
        const std::uint32_t id = wait(std::move(request));
        restart_history(world_, camera);
        request_screenshot(commands_, std::move(*image), id);
    }

    std::uint32_t wait(CaptureReq&& request) {
        // The id is read before the request is moved into the map, and the caller needs it to
        // build the observer.
        const std::uint32_t id = request.id;
        waiting_.insert_or_assign(id, std::move(request));
        return id;
    }

    rp::World& world_;
    // Refers into the CaptureReqMap resource, so that resource must not be removed or replaced
    // while the router lives.
    std::unordered_map<std::uint32_t, CaptureReq>& waiting_;
    rp::Commands commands_;
    bool system_taken_ = false;
};

void route_captures(rp::World& world, std::vector<CaptureReq>& requests) {
    {
        // The inner scope ends the router, and with it the reference into CaptureReqMap, before
        // flush runs the queued commands.
        CaptureRouter router(world);
        for (CaptureReq& request : requests) router.route(request);
    }
    requests.clear();
    // Applies the queued spawns now, so the screenshot entities and their observers exist when
    // this function returns.
    world.flush();
}

bool on_hold(const rp::World& world) { return world.contains_resource<rr::DrawingOnHold>(); }

}  // namespace

void release_held_captures(rp::World& world) {
    auto* held = world.get_resource<HeldCaptures>();
    if (held == nullptr || held->frames.empty() || on_hold(world)) return;
    // The batch is moved out and its slot popped before routing, so the queue no longer holds it
    // while the flush runs commands.
    std::vector<CaptureReq> requests = std::move(world.resource_mut<HeldCaptures>()->frames.front());
    world.resource_mut<HeldCaptures>()->frames.pop_front();
    route_captures(world, requests);
}

void SyncCaptures::apply(rp::World& world) {
    const auto* held = world.get_resource<HeldCaptures>();
    // A batch also queues behind earlier ones when drawing has resumed, which keeps frames in
    // order: with A and B parked, C goes in third. Without a HeldCaptures resource, requests are
    // routed immediately even during a hold.
    if (held != nullptr && (on_hold(world) || !held->frames.empty())) {
        world.resource_mut<HeldCaptures>()->frames.push_back(std::move(requests));
        requests.clear();
        return;
    }
    route_captures(world, requests);
}

}  // namespace vorrik_render::capture
