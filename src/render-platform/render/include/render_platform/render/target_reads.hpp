#pragma once

// Who reads a camera's image target. A camera marked `DrawnWhenRead` is
// drawn only in frames in which something reads its target, so that a target
// nobody looks at costs nothing.

#include <render_platform/render/image.hpp>

#include <render_platform/app/asset_id.hpp>
#include <render_platform/app/entity.hpp>

#include <vector>

namespace render_platform::render {

/// On a camera with an image target: the target is drawn only in frames in
/// which a screenshot or read-back of the image, an entry of `TargetReads`,
/// or a material drawn that frame reads it.
struct DrawnWhenRead {};

/// The images that readers outside the render step (viewer widgets) show in
/// this frame; the render step empties the list once it has drawn (a
/// resource, present only where the render step has a device).
struct TargetReads {
    std::vector<app::AssetId<Image>> images;
};

/// The cameras the render step drew in the last frame, in draw order (a
/// resource; cameras of other render graphs are not in it).
struct DrawnCameras {
    std::vector<app::Entity> cameras;
};

}  // namespace render_platform::render
