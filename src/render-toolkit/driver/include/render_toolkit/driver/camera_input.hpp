#pragma once

// The one place that decides whether pointer or keyboard input may drive a
// camera this frame, and which camera it drives. In the editor the cameras
// sit in viewport panes (`ViewHovered`, `ViewInputOwner`, `ViewActive` and
// each pane's camera binding decide); without it the single window camera
// fills the window behind the GUI, and the GUI's claims decide. The gate
// keeps no state: every answer is computed from the current world.

#include <render_platform/app/entity.hpp>
#include <render_platform/app/plugin.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/app/world.hpp>

#include <optional>
#include <string_view>

namespace render_toolkit::driver::camera_input {

/// The post-update set of every system that turns input into camera motion:
/// after the GUI told what it took of the frame's input, before the orbit
/// controller moves the cameras.
inline constexpr std::string_view CameraInputSystemSet = "render_toolkit::driver::camera_input::CameraInputSystemSet";

class CameraInputGateParam {
public:
    explicit CameraInputGateParam(render_platform::app::World& world) : world_(&world) {}

    /// The live window camera bound to the one viewport that is hovered
    /// (`from_hovered`) or owns input; none when no viewport, or two, carry
    /// the marker.
    std::optional<render_platform::app::Entity> resolve_input_camera(bool from_hovered) const;
    /// Whether pointer input may reach a camera: `hover_only` for input that
    /// acts where the pointer is (the wheel), otherwise for a press that
    /// starts a drag.
    bool allows_pointer(bool hover_only) const;
    bool allows_keyboard() const;

    /// The camera receiving input among the entities carrying all of `Cs`:
    /// in the editor the resolved one when it carries them; without it the
    /// only such entity (none with several).
    template <class... Cs>
    std::optional<render_platform::app::Entity> get_input_camera(bool from_hovered) const {
        if (editor_present()) {
            const std::optional<render_platform::app::Entity> camera = resolve_input_camera(from_hovered);
            if (!camera || !(world_->has<Cs>(*camera) && ...)) return std::nullopt;
            return camera;
        }
        auto single = world_->query<render_platform::app::Entity, render_platform::app::With<Cs>...>().single();
        if (!single) return std::nullopt;
        return *single;
    }

private:
    bool editor_present() const;

    render_platform::app::World* world_;
};

/// Orders `CameraInputSystemSet` in post-update.
class CameraInputPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace render_toolkit::driver::camera_input
