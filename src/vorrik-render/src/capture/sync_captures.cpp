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
            std::move(request.mapped()).buffer(event.index);
            return;
        }
        std::move(request.mapped()).fail(fmt::format("Export data is not available:InvalidIndex({})", event.index));
    });
}

void request_screenshot(rp::Commands& commands, rp::Handle<rr::Image> image, std::uint32_t id) {
    commands.spawn(rr::Screenshot::image(std::move(image))).observe(screenshot_observer(id));
}

// A capture is a picture of the current state: an anti-aliased camera
// drops its history for the captured frame, or the picture would depend on
// how many frames were drawn before it.
void restart_history(rp::World& world, rp::Entity camera) {
    if (auto taa = world.get_mut<render_toolkit::taa::TemporalAntiAliasing>(camera); taa && !taa.read().reset) taa.write().reset = true;
}

}  // namespace

void SyncCaptures::apply(rp::World& world) {
    auto& waiting = world.resource_mut<CaptureReqMap>()->requests;
    const auto* outputs = world.get_resource<batch_render::types::BatchRenderOutputs>();
    const bool read_back = world.contains_resource<SyncRequest>();

    std::vector<std::pair<rp::Entity, std::uint32_t>> scene_shots;
    std::optional<CaptureReq> system_shot;
    std::vector<std::pair<rp::Handle<rr::Image>, std::uint32_t>> batch_images;
    std::vector<std::pair<std::size_t, std::uint32_t>> batch_buffers;
    for (CaptureReq& request : requests) {
        const std::uint32_t id = request.id;
        if (const auto* scene = std::get_if<SceneCameraTarget>(&request.target)) {
            const std::optional<rp::Entity> camera = scene_camera(world, *scene);
            if (!camera) {
                std::move(request).fail("invalid scene camera index");
                continue;
            }
            scene_shots.emplace_back(*camera, id);
            waiting.insert_or_assign(id, std::move(request));
        } else if (const auto* system = std::get_if<SystemCameraTarget>(&request.target)) {
            if (system->camera != 0) {
                std::move(request).fail("System camera capture only supports camera_index 0");
            } else if (system_shot) {
                std::move(request).fail("Only one system camera capture request is allowed per frame");
            } else {
                system_shot.emplace(std::move(request));
            }
        } else if (const auto* batch = std::get_if<BatchImageTarget>(&request.target)) {
            const bool has_image = outputs != nullptr && batch->index < outputs->images.size() &&
                                   (outputs->images[batch->index].color || outputs->images[batch->index].depth);
            if (!has_image) {
                std::move(request).fail("Res<BatchRenderOutputs> is not available, can not capture batch image");
                continue;
            }
            const auto& output = outputs->images[batch->index];
            batch_images.emplace_back(output.color ? *output.color : *output.depth, id);
            waiting.insert_or_assign(id, std::move(request));
        } else {
            if (!read_back) {
                std::move(request).fail("Res<SyncRequest> is not available, can not capture batch buffer");
                continue;
            }
            batch_buffers.emplace_back(std::get<BatchBufferTarget>(request.target).index, id);
            waiting.insert_or_assign(id, std::move(request));
        }
    }

    rp::Commands commands = world.commands();
    for (const auto& [camera, id] : scene_shots) {
        std::optional<rp::Handle<rr::Image>> image = image_target(world, camera);
        if (!image) {
            // A window or no target is never read back: the request would wait for ever.
            auto request = waiting.extract(id);
            std::move(request.mapped()).fail("the camera does not draw into an image");
            continue;
        }
        restart_history(world, camera);
        request_screenshot(commands, std::move(*image), id);
    }
    if (system_shot) {
        const std::optional<rp::Entity> camera = zirivirid::world_ext::AppWorldHelper(world).get_system_camera_entity();
        std::optional<rp::Handle<rr::Image>> image = camera ? image_target(world, *camera) : std::nullopt;
        if (!camera) {
            std::move(*system_shot).fail("System camera is not available or is not unique");
        } else if (!image) {
            std::move(*system_shot).fail("the camera does not draw into an image");
        } else {
            const std::uint32_t id = system_shot->id;
            waiting.insert_or_assign(id, std::move(*system_shot));
            restart_history(world, *camera);
            request_screenshot(commands, std::move(*image), id);
        }
    }
    for (auto& [image, id] : batch_images) request_screenshot(commands, std::move(image), id);
    if (!batch_buffers.empty()) {
        SyncRequest& read_backs = world.resource_mut<SyncRequest>().write();
        for (const auto& [index, id] : batch_buffers) {
            const rp::Entity entity = commands.spawn().observe(buffer_observer(id)).id();
            read_backs.request(entity, index);
        }
    }
    requests.clear();
    world.flush();
}

}  // namespace vorrik_render::capture
