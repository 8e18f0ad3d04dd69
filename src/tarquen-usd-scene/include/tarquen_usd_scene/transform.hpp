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

struct DecomposedTransform {
    std::array<double, 4> rotation;     // w, x, y, z; unit, w never negative
    std::array<double, 3> translation;
    std::array<double, 3> scale;        // the first carries a reflection's sign
};

struct UsdTransform {
    usd_reader::Matrix4d matrix;

    DecomposedTransform decompose() const;
};

enum class XformValueShape { None, Scalar, Vector3, Quaternion, Matrix4 };

/// One transform op as read from the stage.
struct XformOp {
    XformValueShape shape = XformValueShape::None;
    std::array<double, 16> values{};
    std::string kind;
    bool inverse = false;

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
    usd_reader::Matrix4d default_local_to_parent_transform() const;
    bool has_reset_xform_stack() const;

private:
    std::shared_ptr<const usd_reader::Stage> stage_;
    std::string path_;
};

XformOp load_default_xform_op(const AnyXformable& xformable, std::string_view op_name);
std::optional<std::array<double, 4>> value_to_quat_wxyz(const usd_reader::Value& value);
[[noreturn]] void invalid_xform_op_kind(std::string_view op_name, std::string_view kind, std::string_view prim,
                                        const std::optional<std::string>& declared_type);
[[noreturn]] void invalid_xform_op_value(std::string_view op_name, std::string_view kind, std::string_view prim,
                                         std::string_view expected, std::string_view authored_type);

}  // namespace tarquen_usd_scene
