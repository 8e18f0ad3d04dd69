#pragma once

// Entities the gizmo systems draw from: one per collider-carrying geometry,
// joint and site, placed where the element sits.

#include <tarquen_scene_descriptor/multibody/geom.hpp>

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zirivirid::visual {

/// Who owns a geometry's colliders.
enum class ColliderOwnerKind : std::uint8_t {
    /// The world link: static.
    world = 0,
    /// Any other link: dynamic.
    link = 1,
    /// A mocap body: static.
    mocap = 2,
};

struct ColliderGizmosTag {
    tarquen_scene_descriptor::multibody::geom::Geometry geometry;
    std::uint64_t first_collider = 0;
    std::uint64_t collider_count = 0;
    ColliderOwnerKind owner = ColliderOwnerKind::world;
};

struct JointGizmosTag {
    std::optional<std::string> name;
    /// 0 hinge, 1 slide, 2 ball, 3 three-coordinate translation.
    std::uint8_t kind = 0;
    /// Slide joints whose two limits are both finite.
    bool limited = false;
    /// In the link's frame; hinge and slide joints only.
    Eigen::Vector3f axis = Eigen::Vector3f::Zero();
    float lower = 0.0f;
    float upper = 0.0f;
};

struct SiteGizmosTag {
    std::optional<std::string> name;
    std::optional<std::string> material;
    /// sRGB.
    std::array<float, 4> rgba{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 3> size{0.0f, 0.0f, 0.0f};
    /// 0 sphere, 1 capsule, 2 cylinder, 3 box.
    std::uint8_t shape = 0;
};

}  // namespace zirivirid::visual
