#pragma once

// The plug-in that switches camera driving on: the camera input gate, the
// pan-orbit driver (with the orbit controller) and the auto focus, each added
// once, and the mouse-wheel field of view, in this order.

#include <render_platform/app/plugin.hpp>

namespace render_toolkit::driver::camera {

class CameraDriverPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace render_toolkit::driver::camera
