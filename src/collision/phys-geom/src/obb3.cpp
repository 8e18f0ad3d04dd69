/*
 * Bounds a turned box without visiting corners: absolute matrix entries sum each half extent's
 * reach per axis.
 */
#include "phys_geom/obb3.hpp"

namespace phys_geom::obb3 {

aabb3::Aabb3 OrientedBoundingBox3::axis_aligned_bounding_box() const {
    const Eigen::Matrix3f r = rotation.toRotationMatrix();
    const Eigen::Vector3f extent = r.cwiseAbs() * half_extents;
    return {center - extent, center + extent};
}

}  // namespace phys_geom::obb3
