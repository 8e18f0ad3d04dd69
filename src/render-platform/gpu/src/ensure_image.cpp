/*
 * Reuses the image in the caller's slot while its description still matches the request, and
 * otherwise replaces it with a new one.
 */
#include "render_platform/gpu/ensure_image.hpp"

namespace render_platform::gpu {

Image& ensure_image(GpuContext& context, Image& slot, const char* label, std::uint32_t width, std::uint32_t height, Format format,
                    ImageUsage usage) {
    if (slot) {
        const ImageDesc& held = slot.desc();
        // The label is not compared, so a reused image keeps the label it was created with.
        if (held.width == width && held.height == height && held.format == format && held.usage == usage && held.kind == ImageKind::d2 &&
            held.layers == 1 && held.mip_levels == 1) {
            return slot;
        }
    }
    ImageDesc desc;
    desc.label = label;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.usage = usage;
    slot = context.create_image(desc);
    return slot;
}

}  // namespace render_platform::gpu
