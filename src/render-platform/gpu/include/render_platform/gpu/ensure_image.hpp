#pragma once

// Images kept from frame to frame in a slot (a camera's depth or colour at
// its target's size): made again whenever what is asked for differs from
// what the slot holds, so that a pass never meets an image of an old size,
// format or usage.

#include "render_platform/gpu/context.hpp"
#include "render_platform/gpu/format.hpp"
#include "render_platform/gpu/resources.hpp"

#include <cstdint>

namespace render_platform::gpu {

/// The image in `slot` when it is a 2D image of one layer and mip level of
/// this size, format and usage; otherwise a new one, labelled `label`, put
/// in `slot` (the old one goes once the frames using it finished).
Image& ensure_image(GpuContext& context, Image& slot, const char* label, std::uint32_t width, std::uint32_t height, Format format,
                    ImageUsage usage);

}  // namespace render_platform::gpu
