/*
 * Reduces the alternative MJCF ways of writing an orientation to one quaternion. The attributes
 * are tried in a fixed order, and the first one present decides the result while the rest are
 * ignored. Angles pass through a helper that yields radians, whatever unit the compile options
 * select. A zero quaternion or rotation axis raises a load error that names the element.
 */
#include "mjcf2tsd/orientation.hpp"

#include <common_compiler/error.hpp>

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <numbers>

namespace mjcf2tsd {
namespace {

// The square of the single-precision machine epsilon, so it can be compared with a squared norm
// without taking a root.
constexpr float kEpsilonSquared = 1.4210855e-14F;

float angle(float value, const CompileOptions& options) {
    return options.angle == mjcf::Angle::Degree ? value * kDegree : value;
}

[[noreturn]] void zero_length(std::string_view element, std::string_view attribute) {
    throw common_compiler::LoadError::compile(
        fmt::format("{} has a zero-length {}: the orientation is undefined", element, attribute));
}

// The w component is the float cosine of a quarter turn, which rounds to a tiny non-zero value.
Eigen::Quaternionf half_turn_about_x() { return Eigen::Quaternionf(-4.371139e-8F, 1.0F, 0.0F, 0.0F); }

// A lower-case axis turns the frame about its own moved axis (the rotation
// multiplies from the right), an upper-case one about the fixed axis (from
// the left).
Eigen::Quaternionf from_euler(const mjcf::EulerSeq& sequence, const std::array<float, 3>& angles) {
    Eigen::Quaternionf out = Eigen::Quaternionf::Identity();
    for (std::size_t i = 0; i < 3; ++i) {
        const char axis = sequence.axes[i];
        // Lower-case letters follow upper-case ones in ASCII, so one comparison separates them.
        // The next line turns 'y' into 1 and 'Z' into 2; any letter outside x, y, z would index
        // out of range.
        const bool moved = axis >= 'x';
        const Eigen::Index index = (moved ? axis - 'x' : axis - 'X');
        const float half = angles[i] / 2.0F;
        Eigen::Quaternionf turn(std::cos(half), 0.0F, 0.0F, 0.0F);
        turn.vec()[index] = std::sin(half);
        // The sequence "xyz" builds X * Y * Z, whereas "XYZ" builds Z * Y * X.
        out = moved ? out * turn : turn * out;
    }
    return out.normalized();
}

}  // namespace

// Returns the shortest rotation that carries +Z onto the given direction, which need not be unit
// length. For (1, 0, 0) the cross product is +Y and the dot product 0, giving 90 degrees about Y.
Eigen::Quaternionf rotation_from_z(const Eigen::Vector3f& z) {
    const float squared = z.squaredNorm();
    // The negated comparison also catches NaN, which then yields the identity.
    if (!(squared > 0.0F)) return Eigen::Quaternionf::Identity();
    const Eigen::Vector3f unit = z / std::sqrt(squared);
    const Eigen::Vector3f up = Eigen::Vector3f::UnitZ();
    const Eigen::Vector3f cross = up.cross(unit);
    const float dot = up.dot(unit);
    // Parallel and opposite directions leave no usable cross product, so the sign of the dot
    // product chooses between no turn and a half turn.
    if (cross.squaredNorm() <= kEpsilonSquared) return dot >= 0.0F ? Eigen::Quaternionf::Identity() : half_turn_about_x();
    // Rounding can push the dot product past one in magnitude, where acos would return NaN.
    if (dot <= -1.0F) return half_turn_about_x();
    if (dot >= 1.0F) return Eigen::Quaternionf::Identity();
    return Eigen::Quaternionf(Eigen::AngleAxisf(std::acos(dot), cross.normalized()));
}

Eigen::Quaternionf OrientationCompiler::compile(const OrientationAttrs& attrs, const CompileOptions& options,
                                                std::string_view element) {
    if (attrs.quat) {
        const auto& q = *attrs.quat;
        // The input has w first, as this constructor expects, although Eigen stores w last.
        Eigen::Quaternionf out(q[0], q[1], q[2], q[3]);
        const float norm = out.norm();
        if (!(norm > 0.0F)) zero_length(element, "quat");
        out.coeffs() /= norm;
        return out;
    }
    if (attrs.euler) {
        const auto& e = *attrs.euler;
        return from_euler(options.euler_seq, {angle(e[0], options), angle(e[1], options), angle(e[2], options)});
    }
    if (attrs.axisangle) {
        const auto& a = *attrs.axisangle;
        const Eigen::Vector3f axis(a[0], a[1], a[2]);
        const float norm = axis.norm();
        if (!(norm > 0.0F)) zero_length(element, "axisangle axis");
        // Only the fourth number is an angle; the axis components are never converted.
        const float half = angle(a[3], options) / 2.0F;
        const Eigen::Vector3f v = axis / norm * std::sin(half);
        return Eigen::Quaternionf(std::cos(half), v.x(), v.y(), v.z());
    }
    if (attrs.xyaxes) {
        const auto& v = *attrs.xyaxes;
        const Eigen::Vector3f x = Eigen::Vector3f(v[0], v[1], v[2]).normalized();
        Eigen::Vector3f y(v[3], v[4], v[5]);
        // Removes the part of y that lies along x, so x keeps its direction and y gives way. With
        // x = (1, 0, 0) and y = (1, 1, 0), y becomes (0, 1, 0).
        y = (y - x * x.dot(y)).normalized();
        const Eigen::Vector3f z = x.cross(y).normalized();
        Eigen::Matrix3f rotation;
        rotation.col(0) = x;
        rotation.col(1) = y;
        rotation.col(2) = z;
        return Eigen::Quaternionf(rotation);
    }
    if (attrs.zaxis) {
        const auto& z = *attrs.zaxis;
        return rotation_from_z(Eigen::Vector3f(z[0], z[1], z[2]));
    }
    return Eigen::Quaternionf::Identity();
}

}  // namespace mjcf2tsd
