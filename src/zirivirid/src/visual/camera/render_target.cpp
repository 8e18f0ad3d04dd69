/*
 * Picks where a camera draws: an image record gets a new image of its own size, and any other
 * record gets the window. The bool is true for the window case, which callers use to add
 * `WindowCamera`.
 */
#include <zirivirid/visual/camera/camera.hpp>

#include <variant>

namespace zirivirid::visual::camera {

namespace rr = render_platform::render;

std::pair<rr::RenderTarget, bool> create_camera_render_target(const rararerud::plugins::camera::Camera& camera,
                                                              render_platform::app::Assets<rr::Image>& images) {
    const auto* image_target = std::get_if<rararerud::plugins::camera::ImageTarget>(&camera.render_target);
    if (image_target == nullptr) return {rr::WindowTarget{}, true};
    rr::Image image = rr::Image::target(image_target->width, image_target->height, rr::TextureFormat::rgba8_unorm_srgb);
    // The camera renders into the image and other passes can sample it, so both usages are needed.
    image.usage = rr::TextureUsages::texture_binding | rr::TextureUsages::render_attachment;
    image.asset_usage = rr::RenderAssetUsages::both;
    return {rr::ImageTarget{images.add(std::move(image))}, false};
}

}  // namespace zirivirid::visual::camera
