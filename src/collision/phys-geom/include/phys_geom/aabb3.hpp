#pragma once

#include <Eigen/Dense>

#include <optional>

namespace phys_geom::aabb3 {

/// Axis-aligned box.
struct Aabb3 {
    Eigen::Vector3f min = Eigen::Vector3f::Zero();
    Eigen::Vector3f max = Eigen::Vector3f::Zero();

    /// Box around the eight corners taken through scale, then rotation, then
    /// translation; each part optional. The result is always ordered.
    Aabb3 transform_trs(const std::optional<Eigen::Vector3f>& translation,
                        const std::optional<Eigen::Quaternionf>& rotation,
                        const std::optional<Eigen::Vector3f>& scale) const;
};

}  // namespace phys_geom::aabb3
