/*
 * Bounds a box after an optional scale, rotation and translation, by mapping its eight corners and
 * keeping their extremes per axis.
 */
#include "phys_geom/aabb3.hpp"

#include <cmath>

namespace phys_geom::aabb3 {

Aabb3 Aabb3::transform_trs(const std::optional<Eigen::Vector3f>& translation,
                           const std::optional<Eigen::Quaternionf>& rotation,
                           const std::optional<Eigen::Vector3f>& scale) const {
    Aabb3 result{Eigen::Vector3f::Constant(3.4028235e38f), Eigen::Vector3f::Constant(-3.4028235e38f)};
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 of the counter choose max over min for x, y and z: corner 5 is (max,
        // min, max).
        Eigen::Vector3f p((corner & 1) ? max.x() : min.x(), (corner & 2) ? max.y() : min.y(),
                          (corner & 4) ? max.z() : min.z());
        if (scale) p = p.cwiseProduct(*scale);
        if (rotation) {
            // Turns p by the quaternion without forming a matrix; the formula holds only for unit
            // length.
            const Eigen::Vector3f v = rotation->vec();
            const Eigen::Vector3f t = 2.0f * v.cross(p);
            p = p + rotation->w() * t + v.cross(t);
        }
        if (translation) p += *translation;
        for (int axis = 0; axis < 3; ++axis) {
            result.min[axis] = std::fmin(result.min[axis], p[axis]);
            result.max[axis] = std::fmax(result.max[axis], p[axis]);
        }
    }
    return result;
}

}  // namespace phys_geom::aabb3
