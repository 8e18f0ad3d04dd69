/*
 * Changes what the system camera shows by rewriting its components. The switch command applies a
 * chosen mode at once, while configure_system_camera answers a changed target size by rebuilding
 * from the mode and key already on the camera. Both create and store their images through the same
 * two helpers, and both do nothing unless exactly one system camera exists. The size kept in the
 * override pass links them: a switch records the size it used, so the next update finds nothing to
 * rebuild.
 */
#include <render_toolkit/render_utils/override_utils.hpp>

#include <basic_render/resolve.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/views.hpp>

#include <render_platform/app/query.hpp>

#include <render_toolkit/spawn/camera.hpp>

#include <array>
#include <utility>
#include <vector>

namespace render_toolkit::render_utils::override_utils {
namespace app = render_platform::app;
namespace rr = render_platform::render;
using basic_render::overrides::types::OverridePass;
using basic_render::resolve::ViewResolveKey;
using spawn::camera::SystemCamera;

namespace {

/// The system camera, when exactly one entity carries the marker.
std::optional<app::Entity> system_camera(app::World& world) {
    // A second match gives nothing rather than an arbitrary camera, so callers treat two cameras
    // like none.
    std::optional<app::Entity> found;
    for (const app::Entity entity : world.query<app::Entity, app::With<SystemCamera>, app::With<rr::Camera>>()) {
        if (found) return std::nullopt;
        found = entity;
    }
    return found;
}

/// The camera's physical target size: its image's, or the window's.
std::optional<std::array<std::uint32_t, 2>> target_size(const app::World& world, const rr::Camera& camera) {
    return rr::target_size(world, camera.target);
}

bool has_product(CameraRenderMode mode) noexcept { return mode == CameraRenderMode::Segmentation || mode == CameraRenderMode::Depth; }

// Every mode but Depth reads the colour target, so the answer is meaningful only for modes that
// has_product accepts.
const std::optional<app::Handle<rr::Image>>& product_of(const OverridePass& pass, CameraRenderMode mode) {
    return mode == CameraRenderMode::Depth ? pass.depth_target : pass.target;
}

}  // namespace

std::optional<app::Handle<rr::Image>> create_render_product(app::Assets<rr::Image>& images, CameraRenderMode mode, std::uint32_t width,
                                                            std::uint32_t height) {
    if (!has_product(mode)) return std::nullopt;
    rr::Image image =
        rr::Image::target(width, height, mode == CameraRenderMode::Segmentation ? rr::TextureFormat::r32_uint : rr::TextureFormat::r32_float);
    // The image is drawn into, read by shaders and copied from; each use needs its own flag.
    image.usage = rr::TextureUsages::copy_src | rr::TextureUsages::texture_binding | rr::TextureUsages::render_attachment;
    return images.add(std::move(image));
}

void set_render_products(OverridePass& pass, CameraRenderMode mode, std::optional<app::Handle<rr::Image>> image) {
    // Clearing both first keeps a switch from Segmentation to Depth from leaving the old integer
    // image in the other slot.
    pass.target.reset();
    pass.depth_target.reset();
    if (mode == CameraRenderMode::Segmentation) pass.target = std::move(image);
    if (mode == CameraRenderMode::Depth) pass.depth_target = std::move(image);
}

void SwitchCameraRenderModeCmd::apply(app::World& world) {
    const std::optional<app::Entity> camera = system_camera(world);
    if (!camera) return;
    const std::optional<std::array<std::uint32_t, 2>> size = target_size(world, *world.get<rr::Camera>(*camera));
    // Rgb needs no image and may be chosen without a size. Other modes are refused before anything
    // changes, so the status keeps the earlier choice. The later uses of *size for product modes
    // rely on this check.
    if (mode != CameraRenderMode::Rgb && (!size || (*size)[0] == 0 || (*size)[1] == 0)) return;

    std::optional<app::Handle<rr::Image>> image;
    if (has_product(mode)) {
        // At 800 x 600, going from key 0 to key 1 within Segmentation keeps the image; going on to
        // Depth creates a new one.
        const OverridePass* pass = world.get<OverridePass>(*camera);
        const CameraRenderMode* current = world.get<CameraRenderMode>(*camera);
        // Only the resolve key changes between the two segmentation choices:
        // the product of the same mode at the same size is kept.
        if (pass != nullptr && current != nullptr && *current == mode && pass->size == *size && product_of(*pass, mode))
            image = product_of(*pass, mode);
        else
            image = create_render_product(world.resource_mut<app::Assets<rr::Image>>().bypass_change_detection(), mode, (*size)[0], (*size)[1]);
    }
    if (auto pass = world.get_mut<OverridePass>(*camera)) {
        // The kept image is held by its own handle here, so emptying the pass's targets first does
        // not lose it.
        set_render_products(*pass, mode, std::move(image));
        if (size) pass->size = *size;
    }
    if (auto camera_mode = world.get_mut<CameraRenderMode>(*camera)) *camera_mode = mode;
    if (auto settings = world.get_mut<rr::Camera3d>(*camera)) {
        // Only these two modes need the depth texture bound in shaders; the others go back to
        // plain attachment use.
        const bool sampled = mode == CameraRenderMode::Depth || mode == CameraRenderMode::RgbDepth;
        settings->depth_texture_usages =
            sampled ? rr::TextureUsages::render_attachment | rr::TextureUsages::texture_binding : rr::TextureUsages::render_attachment;
    }
    // Components the camera lacks are skipped, not added, but the status is updated all the same.
    if (auto key = world.get_mut<ViewResolveKey>(*camera)) key->value = resolve_key;
    *world.resource_mut<CameraRenderModeStatus>() = CameraRenderModeStatus{resolve_key, mode};
}

void configure_system_camera(app::World& world) {
    const std::optional<app::Entity> camera = system_camera(world);
    if (!camera) return;
    const std::optional<std::array<std::uint32_t, 2>> size = target_size(world, *world.get<rr::Camera>(*camera));
    if (!size || (*size)[0] == 0 || (*size)[1] == 0) return;
    const OverridePass* current = world.get<OverridePass>(*camera);
    // Only the size is compared: a new mode at the same size is the switch command's work.
    if (current != nullptr && current->size == *size) return;

    const CameraRenderMode* mode_ptr = world.get<CameraRenderMode>(*camera);
    // Mode and key are copied out before the insert, which may move the components these pointers
    // refer to. A camera without them gets Rgb and key 1, the same pair as the default status.
    const CameraRenderMode mode = mode_ptr != nullptr ? *mode_ptr : CameraRenderMode::Rgb;
    const ViewResolveKey* key_ptr = world.get<ViewResolveKey>(*camera);
    const ViewResolveKey key = key_ptr != nullptr ? *key_ptr : ViewResolveKey{1};
    OverridePass pass;
    pass.size = *size;
    set_render_products(pass, mode,
                        create_render_product(world.resource_mut<app::Assets<rr::Image>>().bypass_change_detection(), mode, (*size)[0], (*size)[1]));
    // The insert adds missing components and overwrites present ones, so a camera that never had
    // an override pass is set up here too.
    world.insert(*camera, std::move(pass), mode, key, rr::Msaa::off());
}

void render_world_reset(app::Trigger<scene::RenderWorldEvent> trigger, app::ResMut<CameraRenderModeStatus> status) {
    // Resets only the mirrored choice; the camera's own components are not touched here.
    if (trigger.event().kind == 0) *status = CameraRenderModeStatus{};
}

}  // namespace render_toolkit::render_utils::override_utils
