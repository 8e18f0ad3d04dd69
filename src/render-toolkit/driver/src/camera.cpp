#include <render_toolkit/driver/camera.hpp>

namespace render_toolkit::driver::camera {

void CameraDriverPlugin::build(render_platform::app::App&) {}

}  // namespace render_toolkit::driver::camera
