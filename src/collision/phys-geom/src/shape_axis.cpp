/*
 * Builds one rotation per possible up axis and hands out references to them.
 */
#include "phys_geom/shape_axis.hpp"

#include <array>
#include <cmath>

namespace phys_geom {
namespace {

Eigen::Quaternionf from_y_to(const Eigen::Vector3f& up) {
    // The cross product gives the turning axis: y × z = +x, y × x = -z.
    const Eigen::Vector3f axis = Eigen::Vector3f::UnitY().cross(up);
    // Parallel axes (up along y) need no turn.
    if (!(axis.squaredNorm() > 1.4210855e-14f)) return Eigen::Quaternionf::Identity();
    return Eigen::Quaternionf(Eigen::AngleAxisf(std::acos(up.dot(Eigen::Vector3f::UnitY())), axis.normalized()));
}

}  // namespace

const Eigen::Quaternionf& shape_axis_rotation(std::uint64_t up_axis) {
    // Built once on the first call; the returned references stay valid until the program exits.
    static const std::array<Eigen::Quaternionf, 3> rotations{
        from_y_to(Eigen::Vector3f::UnitX()), from_y_to(Eigen::Vector3f::UnitY()), from_y_to(Eigen::Vector3f::UnitZ())};
    return rotations[up_axis == 1 ? 1 : up_axis == 2 ? 2 : 0];
}

}  // namespace phys_geom
