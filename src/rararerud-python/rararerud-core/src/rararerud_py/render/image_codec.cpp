/*
 * Picks a raster format from a path's extension and encodes 8-bit samples with stb_image_write,
 * whose output goes to a `FileSink` through the `to_sink` callback.
 */
#include "rararerud_py/render/image_codec.hpp"

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <limits>
#include <utility>

namespace rararerud_py::render {

namespace {

// Names must be lower-case and without the dot, as they are compared with the lowered extension.
constexpr std::array<std::pair<std::string_view, SaveFormat>, 5> kExtensions{{
    {"png", SaveFormat::Png},
    {"jpg", SaveFormat::Jpeg},
    {"jpeg", SaveFormat::Jpeg},
    {"bmp", SaveFormat::Bmp},
    {"tga", SaveFormat::Tga},
}};

constexpr int kJpegQuality = 90;

// stb hands back the `context` pointer that `encode_image` passed, which must be a `FileSink`. The
// callback returns nothing, so stb's result covers the encoding, not the writes.
void to_sink(void* context, void* data, int size) {
    static_cast<FileSink*>(context)->write({static_cast<const std::byte*>(data), static_cast<std::size_t>(size)});
}

}  // namespace

FormatChoice format_from_path(std::string_view path) {
    const std::string extension = std::filesystem::path(path).extension().string();
    // Catches "photo", "photo." (extension ".") and ".png", which the standard library treats as a
    // bare file name.
    if (extension.size() < 2) return {std::nullopt, "the path has no file extension"};
    std::string lower = extension.substr(1);
    // The parameter is unsigned because `std::tolower` is undefined for negative values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [name, format] : kExtensions)
        if (name == lower) return {format, {}};
    return {std::nullopt, "the file extension \"" + extension.substr(1) + "\" names no supported image format"};
}

bool encode_image(SaveFormat format, const std::uint8_t* samples, std::uint32_t width, std::uint32_t height,
                  int channels, FileSink& sink) {
    // Dividing by 4 keeps the PNG row stride `w * channels` within int for up to 4 channels.
    constexpr auto kMax = static_cast<std::uint32_t>(std::numeric_limits<int>::max() / 4);
    if (width == 0 || height == 0 || width > kMax || height > kMax) return false;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    switch (format) {
        case SaveFormat::Png: return stbi_write_png_to_func(to_sink, &sink, w, h, channels, samples, w * channels) != 0;
        case SaveFormat::Jpeg: return stbi_write_jpg_to_func(to_sink, &sink, w, h, channels, samples, kJpegQuality) != 0;
        case SaveFormat::Bmp: return stbi_write_bmp_to_func(to_sink, &sink, w, h, channels, samples) != 0;
        case SaveFormat::Tga: return stbi_write_tga_to_func(to_sink, &sink, w, h, channels, samples) != 0;
    }
    return false;
}

}  // namespace rararerud_py::render
