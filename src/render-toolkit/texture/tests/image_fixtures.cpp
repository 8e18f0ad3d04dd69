/*
 * Makes the pixels and encoded files the texture tests feed to the code under test. The raw
 * generators return tightly packed RGBA8 rows from the top down, and the encoders pass such
 * pixels, or RGB floats for HDR, to stb_image_write, collecting the output in memory through one
 * shared callback.
 */
#include "image_fixtures.hpp"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace render_toolkit::io::texture::testing {

std::vector<std::uint8_t> photo_like(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
    // The same seed repeats the same image within one build, but the distribution's algorithm is
    // up to the standard library. Tests should therefore compare against results computed from
    // these pixels, not against stored bytes.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-6, 6);
    std::vector<std::uint8_t> out(std::size_t(width) * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const double u = double(x) / width;
            const double v = double(y) / height;
            const double base[3] = {128 + 100 * std::sin(6.0 * u + 2.0 * v), 128 + 90 * std::cos(4.0 * v - 3.0 * u),
                                    128 + 80 * std::sin(9.0 * u * v)};
            std::uint8_t* px = &out[(std::size_t(y) * width + x) * 4];
            // Noise is drawn per channel, so changing the loop order changes the image. The
            // largest swing is 128 + 100 + 6 = 234, inside the clamp, and the cast drops the
            // fraction.
            for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(std::clamp(base[c] + noise(rng), 0.0, 255.0));
            px[3] = 255;
        }
    }
    return out;
}

std::vector<std::uint8_t> flat(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
    std::vector<std::uint8_t> out(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = rgba[i % 4];
    return out;
}

namespace {

void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The writer may deliver a file in several pieces, so each call must append and not replace.
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<std::uint8_t> encode_png(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> out;
    stbi_write_png_to_func(append, &out, int(width), int(height), 4, rgba.data(), int(width * 4));
    return out;
}

std::vector<std::uint8_t> encode_jpeg(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> out;
    // JPEG has no alpha channel, so the fourth byte of each pixel is ignored; the colours are only
    // approximately kept.
    stbi_write_jpg_to_func(append, &out, int(width), int(height), 4, rgba.data(), 95);
    return out;
}

std::vector<std::uint8_t> encode_hdr(const std::vector<float>& rgb, std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> out;
    stbi_write_hdr_to_func(append, &out, int(width), int(height), 3, rgb.data());
    return out;
}

}  // namespace render_toolkit::io::texture::testing
