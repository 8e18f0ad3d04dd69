#include "rararerud_py/render/image_record.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rararerud_py::render {

std::size_t channel_count(PixelLayout layout) noexcept {
    switch (layout) {
        case PixelLayout::L8:
        case PixelLayout::L16:
            return 1;
        case PixelLayout::La8:
        case PixelLayout::La16:
            return 2;
        case PixelLayout::Rgb8:
        case PixelLayout::Rgb16:
        case PixelLayout::Rgb32F:
            return 3;
        case PixelLayout::Rgba8:
        case PixelLayout::Rgba16:
        case PixelLayout::Rgba32F:
            return 4;
    }
    return 0;
}

std::vector<std::uint8_t> to_8bit_samples(const DynamicImage& image) {
    const std::size_t width = vorrik_render::asset::image::bytes_per_pixel(image.layout) / channel_count(image.layout);
    if (width == 1) return image.bytes;
    const std::size_t samples = image.bytes.size() / width;
    std::vector<std::uint8_t> out(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        if (width == 2) {
            std::uint16_t v = 0;
            std::memcpy(&v, &image.bytes[i * 2], 2);
            out[i] = static_cast<std::uint8_t>((std::uint32_t{v} * 255U + 32767U) / 65535U);
        } else {
            float v = 0.0F;
            std::memcpy(&v, &image.bytes[i * 4], 4);
            // NaN reads as 0.
            const float clamped = v > 0.0F ? std::min(v, 1.0F) : 0.0F;
            out[i] = static_cast<std::uint8_t>(std::lround(clamped * 255.0F));
        }
    }
    return out;
}

bool atlas_fits(const AtlasLayout& atlas, const DynamicImage& image) noexcept {
    const std::uint64_t grid = std::uint64_t{atlas.columns} * atlas.rows;
    return atlas.instances > 0 && atlas.tile_width > 0 && atlas.tile_height > 0 && atlas.instances <= grid &&
           std::uint64_t{atlas.columns} * atlas.tile_width <= image.width &&
           std::uint64_t{atlas.rows} * atlas.tile_height <= image.height;
}

}  // namespace rararerud_py::render
