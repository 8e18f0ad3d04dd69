#pragma once

// Screenshots. Spawn an entity with a `Screenshot` of a render target and
// observe `ScreenshotCaptured` on it: after the frame's GPU work finished the
// renderer reads the target back, triggers the event on that entity and
// despawns it. A window target reads the window's image. A target that
// cannot be read (no target, no window, an image that is not in the store)
// triggers nothing and the entity is despawned with a logged warning.

#include <render_platform/render/camera.hpp>
#include <render_platform/render/image.hpp>

namespace render_platform::render {

struct Screenshot {
    RenderTarget target;

    static Screenshot image(app::Handle<Image> handle) { return Screenshot{ImageTarget{std::move(handle)}}; }
};

struct ScreenshotCaptured {
    /// The target's pixels in its own format.
    Image image;
};

}  // namespace render_platform::render
