/*
 * Creates a sampled image holding one opaque white texel.
 */
#include "render_platform/gpu/white_image.hpp"

#include <cstdint>
#include <span>

namespace render_platform::gpu {

Image white_image(GpuContext& context, const char* label) {
    ImageDesc desc;
    desc.label = label;
    desc.format = Format::rgba8_unorm;
    desc.usage = ImageUsage::sampled | ImageUsage::copy_dst;
    Image image = context.create_image(desc);
    const std::uint8_t texel[4] = {255, 255, 255, 255};
    // Four bytes are a single rgba8 texel, so this relies on ImageDesc defaulting to 1 by 1.
    context.write_image(image, 0, std::as_bytes(std::span(texel)));
    return image;
}

}  // namespace render_platform::gpu
