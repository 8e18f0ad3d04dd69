#pragma once

// Display modes of the viewer's system camera: its colour image, a
// segmentation image (colourful or plain) or a depth image. A command
// switches the mode, `configure_system_camera` keeps the camera's override
// products sized to its target, and `CameraRenderModeStatus` mirrors the
// current choice for the user interface.

#include <basic_render/overrides/mode.hpp>

#include <render_platform/render/image.hpp>

#include <render_platform/app/assets.hpp>
#include <render_platform/app/handle.hpp>
#include <render_platform/app/observer.hpp>
#include <render_platform/app/world.hpp>

#include <render_toolkit/scene/despawn_all_scenes.hpp>

#include <cstdint>
#include <optional>

namespace render_toolkit::render_utils::override_utils {

using basic_render::overrides::CameraRenderMode;

/// What the system camera was last given (a resource); (1, `Rgb`) by default and on reset.
struct CameraRenderModeStatus {
    std::uint8_t resolve_key = 1;
    CameraRenderMode mode = CameraRenderMode::Rgb;
    friend bool operator==(const CameraRenderModeStatus&, const CameraRenderModeStatus&) = default;
};

/// Switches the system camera (a command). The menu's choices: "Default"
/// (1, `Rgb`), "Segmentation Colorful" (0, `Segmentation`), "Segmentation"
/// (1, `Segmentation`), "Depth" (1, `Depth`).
struct SwitchCameraRenderModeCmd {
    std::uint8_t resolve_key = 1;
    CameraRenderMode mode = CameraRenderMode::Rgb;
    void apply(render_platform::app::World& world);
};

/// The product image of `mode` at w x h: r32uint for `Segmentation`,
/// r32float for `Depth`, none for the colour modes.
std::optional<render_platform::app::Handle<render_platform::render::Image>> create_render_product(
    render_platform::app::Assets<render_platform::render::Image>& images, CameraRenderMode mode, std::uint32_t width,
    std::uint32_t height);

/// Empties both targets of `pass`, then stores `image` in `target` for
/// `Segmentation`, in `depth_target` for `Depth`; other modes release it.
void set_render_products(basic_render::overrides::types::OverridePass& pass, CameraRenderMode mode,
                         std::optional<render_platform::app::Handle<render_platform::render::Image>> image);

/// Update: gives the system camera new products for its mode whenever its
/// target size differs from its `OverridePass`, multisampling off.
void configure_system_camera(render_platform::app::World& world);

/// Observer of the scene toolkit's render-world event: kind 0 resets the status.
void render_world_reset(render_platform::app::Trigger<render_toolkit::scene::RenderWorldEvent> trigger,
                        render_platform::app::ResMut<CameraRenderModeStatus> status);

}  // namespace render_toolkit::render_utils::override_utils
