/*
 * Keeps pairs of images per camera and label across frames, so an effect can read what it wrote
 * the frame before. A pair lives as long as it is asked for in every frame; end_frame() drops the
 * rest.
 */
#include <render_platform/render/view_history.hpp>

#include <algorithm>

namespace render_platform::render {

HistoryTextures ViewHistories::textures(gpu::GpuContext& context, app::Entity camera, std::string_view first_label,
                                        std::string_view second_label, gpu::Format format, std::uint32_t width, std::uint32_t height,
                                        std::uint64_t frame) {
    const std::uint64_t bits = camera.to_bits();
    // Only the first label identifies the pair; the second merely names its image.
    auto found = std::find_if(pairs_.begin(), pairs_.end(), [&](const Pair& pair) { return pair.camera == bits && pair.label == first_label; });
    if (found == pairs_.end()) found = pairs_.insert(pairs_.end(), Pair{bits, std::string(first_label), {}, {}, false});
    Pair& pair = *found;
    bool fresh = false;
    const auto make = [&](gpu::Image& image, std::string_view label) {
        // Both images are checked against the same size and format, so a resize remakes both.
        // fresh then tells the caller that there is no usable history yet.
        if (image && image.width() == width && image.height() == height && image.format() == format) return;
        fresh = true;
        gpu::ImageDesc desc;
        desc.label = std::string(label);
        desc.width = width;
        desc.height = height;
        desc.format = format;
        desc.usage = gpu::ImageUsage::sampled | gpu::ImageUsage::color_attachment | gpu::ImageUsage::copy_src;
        image = context.create_image(desc);
    };
    make(pair.first, first_label);
    make(pair.second, second_label);
    pair.asked = true;
    // The images trade places by the frame's parity: frame 6 gives first and second, frame 7
    // second and first.
    return frame % 2 == 0 ? HistoryTextures{pair.first, pair.second, fresh} : HistoryTextures{pair.second, pair.first, fresh};
}

void ViewHistories::end_frame() {
    std::erase_if(pairs_, [](const Pair& pair) { return !pair.asked; });
    for (Pair& pair : pairs_) pair.asked = false;
}

}  // namespace render_platform::render
