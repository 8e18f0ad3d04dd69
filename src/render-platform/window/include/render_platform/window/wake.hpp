#pragma once

// The window shell's wake-up: ends the window loop's wait for events, so a
// window that draws only on input draws its next frame at once.

namespace render_platform::window {

/// Posts an empty event to the window system's queue; callable from any
/// thread once a window was opened.
void wake_event_loop() noexcept;

}  // namespace render_platform::window
