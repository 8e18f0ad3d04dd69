#pragma once

#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tarquen_scene_descriptor::multibody::site {

enum class SiteShape : std::uint8_t { Sphere, Capsule, Cylinder, Box };
constexpr EnumForm<4> tsd_enum_form(const SiteShape*) { return {"SiteShape", {"Sphere", "Capsule", "Cylinder", "Box"}}; }

/// A named frame with a display shape, fixed to a link or to the world.
struct Site {
    std::optional<std::string> name;
    Eigen::Vector3f position = Eigen::Vector3f::Zero();
    Eigen::Quaternionf orientation = Eigen::Quaternionf::Identity();
    SiteShape shape = SiteShape::Sphere;
    std::uint8_t group = 0;
    std::optional<std::string> material;
    /// Red, green, blue, alpha.
    std::array<float, 4> rgba{0.5f, 0.5f, 0.5f, 1.0f};
    std::array<float, 3> size{};
    /// Two end points, carried as read.
    std::optional<std::array<float, 6>> from_to;
};
VORRIK_FIELDS(Site, name, position, orientation, shape, group, material, rgba, size, from_to)
constexpr RecordForm tsd_record_form(const Site*) { return {.name = "Site"}; }

}  // namespace tarquen_scene_descriptor::multibody::site
