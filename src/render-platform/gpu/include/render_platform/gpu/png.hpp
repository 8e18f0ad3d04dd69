#pragma once

// PNG files of read-back images:
// - rgba8unorm and rgba8unorm-srgb: 8-bit RGBA, the bytes as stored;
// - rgba16float: 16-bit RGBA, each channel clamped to 0..1 and scaled to 0..65535;
// - r32float and depth32float: 16-bit grey, round(value * grey_per_unit) clamped to
//   0..65535 (NaN is 0). The default 1000 grey levels per unit store metres as millimetres,
//   up to 65.535 m.

#include "render_platform/gpu/context.hpp"
#include "render_platform/gpu/error.hpp"

#include <filesystem>
#include <optional>

namespace render_platform::gpu {

struct PngOptions {
    double grey_per_unit = 1000.0;
};

/// Writes `image` to `path`; the failure, if any, comes back as a value.
std::optional<GpuError> write_png(const std::filesystem::path& path, const ImageData& image, const PngOptions& options = {});

}  // namespace render_platform::gpu
