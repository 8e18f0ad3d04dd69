#pragma once

// A captured texture as a CPU image.

#include <vorrik_render/asset/image.hpp>

#include <render_platform/render/image.hpp>

#include <string>
#include <variant>

namespace vorrik_render::capture {

/// The first layer's largest level in the CPU layout of its format; the
/// reason when the format has no CPU layout or the bytes are too few.
std::variant<asset::image::DynamicImage, std::string> to_dynamic_image(const render_platform::render::Image& image);

}  // namespace vorrik_render::capture
