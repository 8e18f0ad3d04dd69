#pragma once

// The one-texel white image that stands in for a texture a draw does not have.

#include "render_platform/gpu/context.hpp"
#include "render_platform/gpu/resources.hpp"

namespace render_platform::gpu {

/// A 1 x 1 rgba8_unorm image, sampled, filled with opaque white.
Image white_image(GpuContext& context, const char* label);

}  // namespace render_platform::gpu
