#include <render_toolkit/driver/auto_focus.hpp>

namespace render_toolkit::driver::auto_focus {

// The camera-input driver moves its orbit camera; without it nothing happens.
void CameraAutoFocus::apply(render_platform::app::World&) {}

}  // namespace render_toolkit::driver::auto_focus
