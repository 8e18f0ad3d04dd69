#pragma once

// The raster formats `Image.save_to_disk` writes, chosen by file extension.

#include "rararerud_py/render/image_record.hpp"
#include "rararerud_py/render/replace_file.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace rararerud_py::render {

enum class SaveFormat { Png, Jpeg, Bmp, Tga };

/// The format of `path`'s extension (case-insensitive), or the reason there is none.
struct FormatChoice {
    std::optional<SaveFormat> format;
    std::string error;
};
FormatChoice format_from_path(std::string_view path);

/// Encodes 8-bit samples of `channels` (1 to 4) per pixel into `sink`.
bool encode_image(SaveFormat format, const std::uint8_t* samples, std::uint32_t width, std::uint32_t height,
                  int channels, FileSink& sink);

}  // namespace rararerud_py::render
