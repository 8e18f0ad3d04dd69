#pragma once

// The simulator's items on every viewport's toolbar, registered in this
// order: the camera selector, the free camera's display mode, the image
// scaling of image cameras and the window scaling of window cameras; and
// the arrangement of viewports after a scene spawns.

#include <zirivirid/event.hpp>

#include <render_platform/app/commands.hpp>
#include <render_platform/app/entity.hpp>
#include <render_platform/app/observer.hpp>
#include <render_platform/app/world.hpp>
#include <render_toolkit/render_utils/override_utils.hpp>
#include <tarquen_editor/layout_restored.hpp>
#include <tarquen_editor/viewport_toolbar.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zirivirid::ui::camera {

/// The button every item shows in its cell: inactive-widget colours, no
/// outline, square corners, a label cut with an ellipsis, at least `width`
/// by 32 points. True when clicked.
bool toolbar_button(std::string_view label, float width);

/// "Default", "Segmentation Colorful", "Segmentation", "Depth", or
/// "Display Mode" for a pair the menu does not offer.
std::string_view display_mode_name(const render_toolkit::render_utils::override_utils::CameraRenderModeStatus& status);

/// "Fit to Size" and "Keep Aspect Ratio" of a camera drawing into an image.
class ImageScaleToolbarItem final : public tarquen_editor::viewport::ViewportToolbarItem {
public:
    std::string_view id() const override { return "image.scale"; }
    bool applies(render_platform::app::Entity viewport, std::optional<render_platform::app::Entity> camera,
                 const render_platform::app::World& world) const override;
    float width() const override { return 132.0f; }
    void draw(tarquen_editor::view::ViewId view, render_platform::app::Entity viewport,
              render_platform::app::World& world) const override;
};

/// The free camera's render mode; disabled for every other camera.
class DisplayModeToolbarItem final : public tarquen_editor::viewport::ViewportToolbarItem {
public:
    std::string_view id() const override { return "display.mode"; }
    bool applies(render_platform::app::Entity viewport, std::optional<render_platform::app::Entity> camera,
                 const render_platform::app::World& world) const override;
    float width() const override { return 280.0f; }
    void draw(tarquen_editor::view::ViewId view, render_platform::app::Entity viewport,
              render_platform::app::World& world) const override;

private:
    // Drawn every frame: the label's text is kept between frames.
    mutable std::string label_;
};

/// "Lock Aspect Ratio" of a window camera's viewport frame.
class WindowScaleToolbarItem final : public tarquen_editor::viewport::ViewportToolbarItem {
public:
    std::string_view id() const override { return "window.scale"; }
    bool applies(render_platform::app::Entity viewport, std::optional<render_platform::app::Entity> camera,
                 const render_platform::app::World& world) const override;
    float width() const override { return 132.0f; }
    void draw(tarquen_editor::view::ViewId view, render_platform::app::Entity viewport,
              render_platform::app::World& world) const override;
};

/// One camera the selector offers.
struct AvailableCamera {
    std::string label;
    render_platform::app::Entity entity;
    /// The viewport a window camera is shown in.
    std::optional<render_platform::app::Entity> bound_viewport;
    /// No `WindowCamera`: any number of viewports may show it.
    bool is_image_output = false;
};

/// "Free" (with exactly one system camera), then every spawned scene's
/// cameras: their names, else "Scene Camera {}" by 1-based position, as
/// "World {} / {}" with several scenes.
std::vector<AvailableCamera> available_cameras(render_platform::app::World& world);
/// The same list written into `cameras`, whose storage is reused.
void list_available_cameras(render_platform::app::World& world, std::vector<AvailableCamera>& cameras);

/// Binds the viewport to a listed camera, unbinds it, or opens a camera in
/// a new viewport beside it.
class CameraSelectorToolbarItem final : public tarquen_editor::viewport::ViewportToolbarItem {
public:
    std::string_view id() const override { return "camera.select"; }
    bool applies(render_platform::app::Entity viewport, std::optional<render_platform::app::Entity> camera,
                 const render_platform::app::World& world) const override;
    float width() const override { return 132.0f; }
    void draw(tarquen_editor::view::ViewId view, render_platform::app::Entity viewport,
              render_platform::app::World& world) const override;

private:
    // Rebuilt every frame into storage kept between frames.
    mutable std::vector<AvailableCamera> cameras_;
    mutable std::string label_;
    mutable std::string tooltip_;
};

/// Re-resolves the viewports that follow the free camera or a scene camera
/// by index; with the layout's `arrange_camera_viewports`, gives the free
/// camera to the largest viewport without a live camera, or opens a new
/// viewport for it.
void arrange_viewports_after_scene_spawn(render_platform::app::World& world);

/// Queues the arrangement for each spawned scene.
void on_scene_spawned(render_platform::app::Trigger<event::SceneSpawnedEvent> event, render_platform::app::Commands commands);
/// The same arrangement for the views of a restored layout, which start unbound.
void on_layout_restored(render_platform::app::Trigger<tarquen_editor::event::LayoutRestored> event, render_platform::app::Commands commands);

}  // namespace zirivirid::ui::camera
