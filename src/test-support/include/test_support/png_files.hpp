#pragma once

// Image files for the loaders' tests, encoded in memory.

#include <png.h>

#include <cstdint>
#include <vector>

namespace common_compiler::test {

/// A grey PNG image, rows top first.
inline std::vector<std::uint8_t> png_bytes(std::uint32_t width, const std::vector<std::uint8_t>& grey) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = static_cast<std::uint32_t>(grey.size() / width);
    image.format = PNG_FORMAT_GRAY;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, grey.data(), 0, nullptr);
    std::vector<std::uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, grey.data(), 0, nullptr);
    out.resize(size);
    return out;
}

}  // namespace common_compiler::test
