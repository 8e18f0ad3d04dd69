/*
 * Resamples images in two ways: RGBA8 data goes through stb_image_resize, while a DynamicImage
 * goes through a separable Gaussian computed here. The Gaussian first works out, for each axis,
 * which source samples feed an output sample and with what weight, then applies those weights
 * across the rows and afterwards down the columns. Samples are read by load and written by store,
 * so the filtering runs in float whatever the channel width.
 */
#include "resize.hpp"

#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace render_toolkit::io::texture {

// The input must hold width * height * 4 tightly packed bytes, because the row stride handed to
// stb is width * 4.
std::vector<std::uint8_t> resize_catmull_rom(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height, std::uint32_t out_width,
                                             std::uint32_t out_height) {
    std::vector<std::uint8_t> out(std::size_t(out_width) * out_height * 4);
    // The linear colour space setting filters the bytes as they stand, without decoding sRGB
    // first.
    const int ok = stbir_resize_uint8_generic(rgba, static_cast<int>(width), static_cast<int>(height), static_cast<int>(width * 4), out.data(),
                                              static_cast<int>(out_width), static_cast<int>(out_height), static_cast<int>(out_width * 4), 4,
                                              STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM,
                                              STBIR_COLORSPACE_LINEAR, nullptr);
    if (ok == 0) throw TextureError("the Catmull-Rom resize could not allocate its scratch");
    return out;
}

namespace {

// The source samples behind one output sample: weights[k] belongs to source index first + k, and
// the weights sum to about 1.
struct Tap {
    std::uint32_t first = 0;
    std::vector<float> weights;
};

/// Normalised Gaussian weights of each output sample along one axis.
std::vector<Tap> gaussian_taps(std::uint32_t in, std::uint32_t out) {
    constexpr float kSigma = 0.5f;
    constexpr float kSupport = 3.0f;
    const float ratio = static_cast<float>(in) / static_cast<float>(out);
    // Shrinking stretches the kernel by the ratio so that no source sample is skipped; enlarging
    // keeps it at its source pixel size.
    const float scale = std::max(ratio, 1.0f);
    const float support = kSupport * scale;
    std::vector<Tap> taps(out);
    for (std::uint32_t o = 0; o < out; ++o) {
        // Sample centres lie at half positions. With in = 4 and out = 2 the ratio is 2, so output
        // 0 is centred at 1.0, between source samples 0 and 1, and its weights come to about 0.41,
        // 0.41, 0.15 and 0.02.
        const float centre = (static_cast<float>(o) + 0.5f) * ratio;
        const auto left = static_cast<std::int64_t>(std::floor(centre - support));
        const auto right = static_cast<std::int64_t>(std::ceil(centre + support));
        // The window is cut at the image border and keeps at least one sample; in the 4 to 2 case,
        // -5 to 7 becomes 0 to 4.
        const std::int64_t first = std::clamp<std::int64_t>(left, 0, in - 1);
        const std::int64_t last = std::clamp<std::int64_t>(right, first + 1, in);
        Tap& tap = taps[o];
        tap.first = static_cast<std::uint32_t>(first);
        float sum = 0.0f;
        for (std::int64_t i = first; i < last; ++i) {
            const float x = (static_cast<float>(i) + 0.5f - centre) / scale;
            const float w = std::exp(-x * x / (2.0f * kSigma * kSigma));
            tap.weights.push_back(w);
            sum += w;
        }
        // Dividing by the sum makes up for the part cut off at a border, which would otherwise
        // darken the edges.
        for (float& w : tap.weights) w = sum > 0.0f ? w / sum : 1.0f / static_cast<float>(tap.weights.size());
    }
    return taps;
}

// The index counts channels, not bytes. Integer samples keep their own range, such as 0 to 255,
// and are not scaled to 0 to 1; store relies on that.
float load(const DynamicImage& image, std::size_t index) {
    switch (channel_bytes(image.layout)) {
        case 1: return image.bytes[index];
        case 2: {
            std::uint16_t v;
            // The byte buffer promises no typed object at this offset, so the value is copied out
            // rather than read through a cast pointer.
            std::memcpy(&v, &image.bytes[index * 2], 2);
            return v;
        }
        default: {
            float v;
            std::memcpy(&v, &image.bytes[index * 4], 4);
            return v;
        }
    }
}

void store(DynamicImage& image, std::size_t index, float v) {
    switch (channel_bytes(image.layout)) {
        // Clamping comes before rounding because converting an out of range value would wrap;
        // 254.6 is stored as 255.
        case 1: image.bytes[index] = static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f))); break;
        case 2: {
            const auto u = static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0f, 65535.0f)));
            std::memcpy(&image.bytes[index * 2], &u, 2);
            break;
        }
        // Float samples are stored unclamped, so values above 1 survive.
        default: std::memcpy(&image.bytes[index * 4], &v, 4); break;
    }
}

}  // namespace

DynamicImage resize_gaussian(const DynamicImage& image, std::uint32_t out_width, std::uint32_t out_height) {
    const std::size_t channels = channel_count(image.layout);
    const std::vector<Tap> across = gaussian_taps(image.width, out_width);
    const std::vector<Tap> down = gaussian_taps(image.height, out_height);
    // Horizontal pass into floats, then vertical into the output layout.
    std::vector<float> rows(std::size_t(out_width) * image.height * channels);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < out_width; ++x) {
            const Tap& tap = across[x];
            for (std::size_t c = 0; c < channels; ++c) {
                float sum = 0.0f;
                for (std::size_t k = 0; k < tap.weights.size(); ++k) {
                    // Channels are interleaved: with width 4 and 3 channels, row 1, column 2,
                    // channel 1 is index (4 + 2) * 3 + 1 = 19.
                    sum += tap.weights[k] * load(image, (std::size_t(y) * image.width + tap.first + k) * channels + c);
                }
                rows[(std::size_t(y) * out_width + x) * channels + c] = sum;
            }
        }
    }
    DynamicImage out;
    out.layout = image.layout;
    out.width = out_width;
    out.height = out_height;
    out.bytes.resize(std::size_t(out_width) * out_height * image.pixel_bytes());
    for (std::uint32_t y = 0; y < out_height; ++y) {
        const Tap& tap = down[y];
        for (std::uint32_t x = 0; x < out_width; ++x) {
            for (std::size_t c = 0; c < channels; ++c) {
                float sum = 0.0f;
                for (std::size_t k = 0; k < tap.weights.size(); ++k) {
                    // The rows buffer already has the output width but still the source height,
                    // hence the stride of out_width and a row index taken from the vertical taps.
                    sum += tap.weights[k] * rows[((tap.first + k) * out_width + x) * channels + c];
                }
                store(out, (std::size_t(y) * out_width + x) * channels + c, sum);
            }
        }
    }
    return out;
}

}  // namespace render_toolkit::io::texture
