/*
 * Writes an image held in memory to a PNG file. write_png() first converts the samples to
 * big-endian rows: 8-bit RGBA for the rgba8 formats, 16-bit RGBA for half floats and 16-bit grey
 * for single-channel floats. It then checks that the size fits, and only after that opens the
 * file. encode() does the libpng work behind its own setjmp and reports plain success or failure.
 * Problems come back as a GpuError value; an empty optional means success.
 */
#include "render_platform/gpu/png.hpp"

#include <fmt/format.h>
#include <fmt/std.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace render_platform::gpu {
namespace {

// Maps 0..1 to 0..65535 and clamps the rest: negatives and NaN give 0, positive infinity gives
// 65535. The 25 is the exponent bias 15 plus 10 mantissa bits. For 0x3800 the exponent is 14 and
// the mantissa 0, so 1024 * 2^-11 = 0.5, which rounds to 32768.
std::uint16_t half_to_unit16(std::uint16_t half) {
    const std::uint32_t sign = half >> 15;
    const std::uint32_t exponent = (half >> 10) & 0x1f;
    const std::uint32_t mantissa = half & 0x3ff;
    float value;
    if (exponent == 0) value = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31) value = mantissa != 0 ? 0.0f : INFINITY;
    else value = std::ldexp(static_cast<float>(mantissa | 0x400), static_cast<int>(exponent) - 25);
    if (sign != 0) value = -value;
    return static_cast<std::uint16_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 65535.0f));
}

std::uint16_t grey(float value, double scale) {
    // NaN would pass through clamp, and converting it to an integer is undefined. For other values
    // a scale of 1000 turns 1.234 into 1234, and 70 into 65535 because 70000 is cut off.
    if (std::isnan(value)) return 0;
    return static_cast<std::uint16_t>(std::clamp(std::round(static_cast<double>(value) * scale), 0.0, 65535.0));
}

// Kept apart so that no local of the caller lives across libpng's longjmp.
bool encode(std::FILE* file, std::uint32_t width, std::uint32_t height, int bit_depth, int colour, png_bytepp rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports errors by jumping back here with a non-zero value. Both structs are freed;
    // the file stays the caller's to close.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, bit_depth, colour, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::optional<GpuError> write_png(const std::filesystem::path& path, const ImageData& image, const PngOptions& options) {
    const std::size_t pixels = std::size_t{image.width} * image.height;
    int bit_depth = 8;
    int colour = PNG_COLOR_TYPE_RGBA;
    std::vector<std::uint8_t> rows;  // big-endian samples, as PNG stores them
    const auto put16 = [&](std::uint16_t v) {
        rows.push_back(static_cast<std::uint8_t>(v >> 8));
        rows.push_back(static_cast<std::uint8_t>(v & 0xff));
    };
    switch (image.format) {
        case Format::rgba8_unorm:
        case Format::rgba8_srgb:
            // A wrong byte count leaves rows empty, so the size check after the switch reports it.
            // The other supported formats do the same.
            if (image.bytes.size() != pixels * 4) break;
            rows.resize(pixels * 4);
            std::memcpy(rows.data(), image.bytes.data(), rows.size());
            break;
        case Format::rgba16_float:
            if (image.bytes.size() != pixels * 8) break;
            bit_depth = 16;
            for (std::size_t i = 0; i < pixels * 4; ++i) {
                std::uint16_t half;
                std::memcpy(&half, image.bytes.data() + i * 2, 2);
                put16(half_to_unit16(half));
            }
            break;
        case Format::r32_float:
        case Format::d32_float:
            if (image.bytes.size() != pixels * 4) break;
            bit_depth = 16;
            colour = PNG_COLOR_TYPE_GRAY;
            for (std::size_t i = 0; i < pixels; ++i) {
                float value;
                std::memcpy(&value, image.bytes.data() + i * 4, 4);
                put16(grey(value, options.grey_per_unit));
            }
            break;
        default:
            return GpuError(fmt::format("{}: no PNG form for {} images", path, format_info(image.format).name));
    }
    const std::size_t channels = colour == PNG_COLOR_TYPE_RGBA ? 4 : 1;
    const std::size_t stride = std::size_t{image.width} * channels * (bit_depth / 8);
    // Zero dimensions need their own test, because 0 bytes would equal the 0 expected.
    if (image.width == 0 || image.height == 0 || rows.size() != stride * image.height)
        return GpuError(fmt::format("{}: {} bytes do not hold a {} x {} {} image", path, image.bytes.size(), image.width,
                                    image.height, format_info(image.format).name));

    // Opened only after the checks, since "wb" truncates: a refused image leaves an existing file
    // as it was.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) return GpuError(fmt::format("{}: cannot open for writing: {}", path, std::strerror(errno)));
    std::vector<png_bytep> pointers(image.height);
    for (std::uint32_t y = 0; y < image.height; ++y) pointers[y] = rows.data() + y * stride;
    if (!encode(file.get(), image.width, image.height, bit_depth, colour, pointers.data()))
        return GpuError(fmt::format("{}: writing the PNG failed", path));
    // Buffered bytes may leave the process only now, so a full disk can first show here; the
    // result of the deleter's fclose is not seen.
    if (std::fflush(file.get()) != 0) return GpuError(fmt::format("{}: writing failed: {}", path, std::strerror(errno)));
    return std::nullopt;
}

}  // namespace render_platform::gpu
