/*
 * Turns logical rectangles into viewports in physical pixels, shrinks a viewport to a wanted
 * aspect ratio, and removes the image presentation of an entity that is still alive.
 */
#include <tarquen_editor/viewport.hpp>

#include <vorrik_utils/saturating_cast.hpp>

#include <algorithm>
#include <cmath>

namespace tarquen_editor::viewport {

namespace rr = render_platform::render;
using vorrik_utils::saturating_cast;
using vorrik_utils::saturating_round;

namespace {

/// Clamped to [0, limit] and converted, saturating (NaN gives 0).
std::uint32_t to_pixels(float value, std::uint32_t limit) {
    return std::min(saturating_cast<std::uint32_t>(std::max(value, 0.0f)), limit);
}

}  // namespace

std::optional<rr::Viewport> ViewportFrame::logical_to_physical(const WindowResolution& window) const {
    const float s = window.scale_factor();
    // Near edges round down and far edges up, so partly covered pixels are included: at scale 1.5,
    // 3..7 becomes 4.5..10.5 and then 4..11.
    const std::uint32_t x0 = to_pixels(std::floor(logical_rect.min_x * s), window.physical_width);
    const std::uint32_t y0 = to_pixels(std::floor(logical_rect.min_y * s), window.physical_height);
    const std::uint32_t x1 = to_pixels(std::ceil(logical_rect.max_x * s), window.physical_width);
    const std::uint32_t y1 = to_pixels(std::ceil(logical_rect.max_y * s), window.physical_height);
    // Also true for a rectangle wholly outside the window, whose edges clamp to the same value.
    // The unsigned subtractions below rely on this test.
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    rr::Viewport viewport;
    viewport.physical_position = {x0, y0};
    viewport.physical_size = {x1 - x0, y1 - y0};
    viewport.min_depth = 0.0f;
    viewport.max_depth = 1.0f;
    return viewport;
}

rr::Viewport fit_camera_viewport_aspect(const rr::Viewport& viewport, float aspect) {
    const std::uint32_t w = viewport.physical_size.x();
    const std::uint32_t h = viewport.physical_size.y();
    // Without a usable aspect or area the viewport comes back unchanged, which also rules out
    // dividing by zero.
    if (!std::isfinite(aspect) || !(aspect > 0.0f) || w == 0 || h == 0) return viewport;
    const float current = static_cast<float>(w) / static_cast<float>(h);
    std::uint32_t width = w;
    std::uint32_t height = h;
    // Cuts only the side that is too long and centres the rest: 1920x1080 at aspect 1 becomes
    // 1080x1080, moved right by 420. The limits keep rounding from passing the original size and
    // leave at least one pixel.
    if (current > aspect) {
        width = std::max(std::min(saturating_round<std::uint32_t>(aspect * static_cast<float>(h)), w), 1U);
    } else {
        height = std::max(std::min(saturating_round<std::uint32_t>(static_cast<float>(w) / aspect), h), 1U);
    }
    rr::Viewport fitted = viewport;
    fitted.physical_position = {viewport.physical_position.x() + (w - width) / 2,
                                viewport.physical_position.y() + (h - height) / 2};
    fitted.physical_size = {width, height};
    return fitted;
}

void clear_image_presentation(render_platform::app::World& world, render_platform::app::Entity entity) {
    if (world.is_alive(entity)) world.remove<ViewportImagePresentation>(entity);
}

}  // namespace tarquen_editor::viewport
