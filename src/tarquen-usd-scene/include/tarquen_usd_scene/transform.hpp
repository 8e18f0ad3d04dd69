#pragma once

// Transforms as USD defines them: a prim's local matrix from its ordered
// transform ops (the last op in `xformOpOrder` acts on points first), the
// world matrix composed up the hierarchy to the nearest reset, and the split
// of a matrix into translation, rotation and scale.

#include "usd_reader/matrix.hpp"
#include "usd_reader/stage.hpp"

#include <tarquen_math/angles.hpp>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarquen_usd_scene {

/// Degrees to radians, as rotate ops convert their angles.
inline constexpr double degrees_to_radians = tarquen_math::kDegreeDouble;

/// A matrix split into translation, rotation and scale.
struct DecomposedTransform {
    std::array<double, 4> rotation;     // w, x, y, z; unit, w never negative
    std::array<double, 3> translation;
    std::array<double, 3> scale;        // the first carries a reflection's sign
};

/// A 4 × 4 transform in USD's row-vector convention.
struct UsdTransform {
    usd_reader::Matrix4d matrix;

    /// Its translation, rotation and scale; fails for a non-finite,
    /// non-affine, singular or sheared matrix.
    DecomposedTransform decompose() const;
};

/// The shape of a transform op's value; `None` when it has no default value.
enum class XformValueShape { None, Scalar, Vector3, Quaternion, Matrix4 };

/// One transform op as read from the stage.
struct XformOp {
    XformValueShape shape = XformValueShape::None;
    /// The first 1, 3, 4 or 16 entries hold the value, by `shape`.
    std::array<double, 16> values{};
    /// The op kind without prefix or suffix ("translate", "rotateXYZ").
    std::string kind;
    /// The op was named with "!invert!"; `matrix` is not inverted.
    bool inverse = false;

    /// The op's matrix; identity when it has no value. Angles in degrees.
    usd_reader::Matrix4d matrix() const;
};

/// Any prim, asked the transform questions whatever its type.
class AnyXformable {
public:
    AnyXformable(std::shared_ptr<const usd_reader::Stage> stage, std::string path)
        : stage_(std::move(stage)), path_(std::move(path)) {}

    const usd_reader::Stage& stage() const { return *stage_; }
    const std::string& path() const { return path_; }
    /// The op names of `xformOpOrder`, none when it is not authored.
    std::optional<std::vector<std::string>> xform_op_order() const;
    /// The product of the ops at the default time, stopping at a
    /// `!resetXformStack!`; an op next to its own inverse cancels with it.
    usd_reader::Matrix4d default_local_to_parent_transform() const;
    /// Whether `xformOpOrder` holds "!resetXformStack!".
    bool has_reset_xform_stack() const;

private:
    std::shared_ptr<const usd_reader::Stage> stage_;
    std::string path_;
};

/// The op `op_name` of `xformOpOrder` at the default time; fails for an
/// unknown kind, a value of the wrong shape or a time-sampled op.
XformOp load_default_xform_op(const AnyXformable& xformable, std::string_view op_name);
/// A half, float or double quaternion as w, x, y, z; none for another kind.
std::optional<std::array<double, 4>> value_to_quat_wxyz(const usd_reader::Value& value);
/// Fails naming the op, its unknown kind and its declared type if any.
[[noreturn]] void invalid_xform_op_kind(std::string_view op_name, std::string_view kind, std::string_view prim,
                                        const std::optional<std::string>& declared_type);
/// Fails naming the op, the value shape it expects and the authored type.
[[noreturn]] void invalid_xform_op_value(std::string_view op_name, std::string_view kind, std::string_view prim,
                                         std::string_view expected, std::string_view authored_type);

}  // namespace tarquen_usd_scene
