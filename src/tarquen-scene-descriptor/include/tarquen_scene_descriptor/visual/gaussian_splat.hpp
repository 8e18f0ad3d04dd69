#pragma once

// Gaussian clouds: the reusable cloud asset and the instances that place
// it in the scene.

#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tarquen_scene_descriptor::visual {

/// Visibility groups of splats are below this.
inline constexpr std::uint8_t kSplatGroupCount = 8;

/// Every key may be missing from a file.
struct GaussianSplat {
    std::optional<std::string> name;
    /// A key of the catalog's `gaussian_clouds`.
    std::string asset;
    Eigen::Vector3f position = Eigen::Vector3f::Zero();
    /// As written, not normalised.
    Eigen::Quaternionf orientation = Eigen::Quaternionf::Identity();
    Eigen::Vector3f scale = Eigen::Vector3f::Ones();
    float opacity = 1.0f;
    /// Multiplies each splat's covariance scale.
    float splat_scale = 1.0f;
    std::uint8_t group = 0;

    /// Empty, or the text of the first broken rule; the pose is not checked.
    std::optional<std::string> validate() const;
};
VORRIK_FIELDS(GaussianSplat, name, asset, position, orientation, scale, opacity, splat_scale, group)
constexpr RecordForm tsd_record_form(const GaussianSplat*) { return {.name = "GaussianSplat", .all_defaulted = true}; }

/// Every key may be missing from a file.
struct GaussianCloudSource {
    /// A ".ply" or ".gcloud" file.
    std::filesystem::path path;
    /// Carried along, never checked.
    std::optional<std::string> content_type;

    /// Empty, or why the path is empty or has neither extension (compared
    /// in any letter case).
    std::optional<std::string> validate() const;

    friend bool operator==(const GaussianCloudSource&, const GaussianCloudSource&) = default;
};
VORRIK_FIELDS(GaussianCloudSource, path, content_type)
constexpr RecordForm tsd_record_form(const GaussianCloudSource*) {
    return {.name = "GaussianCloudSource", .all_defaulted = true};
}

struct GaussianCloudSpec {
    GaussianCloudSource source;

    friend bool operator==(const GaussianCloudSpec&, const GaussianCloudSpec&) = default;
};
VORRIK_FIELDS(GaussianCloudSpec, source)
constexpr RecordForm tsd_record_form(const GaussianCloudSpec*) {
    return {.name = "GaussianCloudSpec", .all_defaulted = true};
}

}  // namespace tarquen_scene_descriptor::visual
