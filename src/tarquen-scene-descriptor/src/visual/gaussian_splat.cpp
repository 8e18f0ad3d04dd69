/*
 * Validates Gaussian splats and the sources of their clouds. Both validate methods return the
 * message of the first rule broken, or nullopt when the record passes. A source is judged by its
 * path text alone; the file is not opened.
 */
#include "tarquen_scene_descriptor/visual/gaussian_splat.hpp"

#include <fmt/format.h>

#include <cmath>

namespace tarquen_scene_descriptor::visual {
namespace {

bool finite_positive(float value) { return std::isfinite(value) && value > 0.0f; }

/// The text after the last dot of the final component, trailing separators
/// ignored; a component whose only dot leads it has none.
std::string lower_extension(const std::filesystem::path& path) {
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    // Without a separator find_last_of gives npos, and adding one wraps to 0, which keeps the
    // whole text.
    const std::string name = text.substr(text.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    // "clouds/scan.v2.PLY/" yields "ply", while ".ply" and "scan" yield an empty extension.
    if (dot == std::string::npos || dot == 0) return {};
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) {
        // Lowers ASCII letters only, so the result does not depend on the locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

}  // namespace

std::optional<std::string> GaussianSplat::validate() const {
    if (asset.empty()) return "Gaussian splat asset name must not be empty.";
    if (!(std::isfinite(opacity) && opacity >= 0.0f && opacity <= 1.0f)) {
        return "Gaussian splat opacity must be finite and in [0, 1].";
    }
    if (!finite_positive(splat_scale)) return "Gaussian splat scale multiplier must be finite and positive.";
    for (int axis = 0; axis < 3; ++axis) {
        // All three axes must pass; zero, a negative value, NaN or infinity on one of them fails
        // the splat.
        if (!finite_positive(scale[axis])) return "Gaussian splat scale must contain finite positive values.";
    }
    if (group >= kSplatGroupCount) return fmt::format("Gaussian splat group must be smaller than {}.", kSplatGroupCount);
    return std::nullopt;
}

std::optional<std::string> GaussianCloudSource::validate() const {
    if (path.empty()) return "Gaussian cloud path must not be empty.";
    const std::string extension = lower_extension(path);
    if (extension == "ply" || extension == "gcloud") return std::nullopt;
    return fmt::format("Gaussian cloud path '{}' must use .ply or .gcloud extension.", path.string());
}

}  // namespace tarquen_scene_descriptor::visual
