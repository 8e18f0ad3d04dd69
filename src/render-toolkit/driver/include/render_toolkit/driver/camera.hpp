#pragma once

// The plug-in that switches camera driving on. Its members (input gate,
// orbit wrapper, auto focus, mouse-wheel field of view) join it with the
// camera-input drivers.

#include <render_platform/app/plugin.hpp>

namespace render_toolkit::driver::camera {

class CameraDriverPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace render_toolkit::driver::camera
