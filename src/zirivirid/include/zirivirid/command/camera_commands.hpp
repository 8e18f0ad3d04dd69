#pragma once

// Which camera the window shows, which cameras render and on whose view the
// UI is drawn.

#include <zirivirid/render/render_world.hpp>

#include <render_platform/app/world.hpp>

#include <variant>

namespace zirivirid::command {

/// Only a window camera becomes the main camera; another target is a
/// warning and changes nothing. Refused with an error: an index naming no
/// camera, a target that is no camera, not exactly one system camera.
struct SwitchMainCameraCmd {
    struct System {};
    std::variant<System, render::MainCameraIndex> target;

    void apply(render_platform::app::World& world);
};

struct ChangeCameraStateCmd {
    render::MainCameraIndex index;
    bool enabled = true;

    void apply(render_platform::app::World& world);
};

struct ChangeSystemCameraStateCmd {
    bool enabled = true;

    void apply(render_platform::app::World& world);
};

/// Every UI node is drawn on `camera`.
struct ChangeUITargetCamera {
    render_platform::app::Entity camera;

    void apply(render_platform::app::World& world);
};

}  // namespace zirivirid::command
