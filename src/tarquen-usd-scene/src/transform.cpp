/*
 * Turns authored xformOps into matrices, composes them into local and world transforms, and splits
 * a matrix into rotation, translation and scale. Each name in xformOpOrder is loaded as an
 * XformOp, converted by matrix() and multiplied into the prim's local matrix. World transforms
 * chain the local ones up to a root prim or a stack reset, and both kinds are cached by prim path
 * in the UsdStage. Matrices act on row vectors throughout, so the leftmost factor applies first
 * and the translation sits in the last row.
 */
#include "tarquen_usd_scene/transform.hpp"

#include "tarquen_usd_scene/error.hpp"
#include "tarquen_usd_scene/stage.hpp"
#include "usd_reader/path.hpp"

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>

namespace tarquen_usd_scene {
namespace {

using usd_reader::Matrix4d;
using usd_reader::ValueKind;

constexpr std::string_view invert_prefix = "!invert!";
constexpr std::string_view reset_xform_stack = "!resetXformStack!";
constexpr std::string_view op_prefix = "xformOp:";

constexpr std::string_view op_kinds[] = {
    "scale", "scaleX", "scaleY", "scaleZ", "orient", "rotateX", "rotateY", "rotateZ", "rotateXYZ", "rotateXZY",
    "rotateYXZ", "rotateYZX", "rotateZXY", "rotateZYX", "translate", "translateX", "translateY", "translateZ",
    "transform",
};

// The sine signs are the transpose of the column-vector form. At 90 degrees about Z the first row
// becomes (0, 1, 0), so the point (1, 0, 0) goes to (0, 1, 0).
Matrix4d rotation_about(char axis, double degrees) {
    const double a = degrees * degrees_to_radians, c = std::cos(a), s = std::sin(a);
    Matrix4d m = Matrix4d::Identity();
    if (axis == 'X') m.block<2, 2>(1, 1) << c, s, -s, c;
    if (axis == 'Y') {
        m(0, 0) = c, m(0, 2) = -s, m(2, 0) = s, m(2, 2) = c;
    }
    if (axis == 'Z') m.block<2, 2>(0, 0) << c, s, -s, c;
    return m;
}

// The caller has to check the kind first: the default branch reads reals, which is right for Float
// and Double only.
double scalar_of(const usd_reader::Value& value) {
    switch (value.kind) {
    case ValueKind::Int: case ValueKind::Int64: return static_cast<double>(value.ints.front());
    case ValueKind::Half: return usd_reader::half_to_float(value.halves.front());
    default: return value.reals.front();
    }
}

}  // namespace

void invalid_xform_op_kind(std::string_view op_name, std::string_view kind, std::string_view prim,
                           const std::optional<std::string>& declared_type) {
    // The two messages differ only in the authored type. fail does not return, so the second is
    // reached only when no type was declared.
    if (declared_type)
        fail(ErrorKind::Other,
             "invalid xformOp `{}` (kind `{}`) on `{}`: expected supported xform op kind, got unknown kind with authored type `{}`",
             op_name, kind, prim, *declared_type);
    fail(ErrorKind::Other,
         "invalid xformOp `{}` (kind `{}`) on `{}`: expected supported xform op kind, got unknown kind with no authored type",
         op_name, kind, prim);
}

void invalid_xform_op_value(std::string_view op_name, std::string_view kind, std::string_view prim,
                            std::string_view expected, std::string_view authored_type) {
    fail(ErrorKind::Other, "invalid xformOp `{}` (kind `{}`) on `{}`: expected {}, got authored type `{}`", op_name,
         kind, prim, expected, authored_type);
}

// Components are taken in stored order, real part first. Kinds other than the three quaternion
// ones give an empty result, which the caller turns into an error.
std::optional<std::array<double, 4>> value_to_quat_wxyz(const usd_reader::Value& value) {
    if (value.kind == ValueKind::Quath)
        return std::array<double, 4>{usd_reader::half_to_float(value.halves[0]), usd_reader::half_to_float(value.halves[1]),
                                     usd_reader::half_to_float(value.halves[2]), usd_reader::half_to_float(value.halves[3])};
    if (value.kind == ValueKind::Quatf || value.kind == ValueKind::Quatd)
        return std::array<double, 4>{value.reals[0], value.reals[1], value.reals[2], value.reals[3]};
    return std::nullopt;
}

// Parses one xformOpOrder entry and loads its default value. "!invert!xformOp:rotateX:tilt" sets
// inverse, reads the attribute "xformOp:rotateX:tilt" and gets the kind "rotateX".
XformOp load_default_xform_op(const AnyXformable& xformable, std::string_view op_name) {
    XformOp op;
    std::string_view attribute_name = op_name;
    if (attribute_name.starts_with(invert_prefix)) {
        op.inverse = true;
        attribute_name.remove_prefix(invert_prefix.size());
    }
    std::string_view kind = attribute_name;
    if (kind.starts_with(op_prefix)) kind.remove_prefix(op_prefix.size());
    // Drops an op suffix, so "translate:pivot" becomes "translate". Without a colon, find returns
    // npos and substr keeps the whole text.
    kind = kind.substr(0, kind.find(':'));
    op.kind = std::string(kind);
    const auto& stage = xformable.stage();
    const std::string attribute = xformable.path() + "." + std::string(attribute_name);
    const auto declared = stage.declared_type(attribute);
    // The kind is checked before the value, so an unknown op is an error even when nothing is
    // authored for it.
    if (std::find(std::begin(op_kinds), std::end(op_kinds), kind) == std::end(op_kinds))
        invalid_xform_op_kind(op_name, kind, xformable.path(), declared);
    const auto value = stage.attribute_value(attribute);
    if (!value) {
        const auto samples = stage.time_samples(attribute);
        // Samples matter only when there is no default value; an op that has both uses its
        // default.
        if (samples && !samples->empty())
            fail(ErrorKind::Other,
                 "time-sampled xformOp `{}` on `{}` has no default value; time-sampled transforms are unsupported",
                 attribute_name, xformable.path());
        // An op with neither default nor samples goes back before a shape is assigned, and
        // matrix() treats the None shape as identity.
        return op;
    }
    // Reports the declared type when there is one, else the kind of the value found. It does not
    // return, which the code after each call depends on.
    auto wrong = [&](std::string_view expected) {
        invalid_xform_op_value(op_name, kind, xformable.path(), expected,
                               declared ? std::string_view(*declared) : usd_reader::kind_name(value->kind));
    };
    if (kind == "orient") {
        const auto q = value_to_quat_wxyz(*value);
        if (!q) wrong("quaternion");
        op.shape = XformValueShape::Quaternion;
        std::copy(q->begin(), q->end(), op.values.begin());
    } else if (kind == "transform") {
        if (value->kind != ValueKind::Matrix4d) wrong("4x4 double matrix");
        op.shape = XformValueShape::Matrix4;
        // The 16 numbers keep their order here and are mapped straight back in matrix(), so both
        // places must agree on the storage order of Matrix4d.
        std::copy(value->reals.begin(), value->reals.end(), op.values.begin());
    } else if (kind == "scale" || kind == "translate" || (kind.starts_with("rotate") && kind.size() == 9)) {
        // The length test separates three-axis rotations from single-axis ones: "rotateXYZ" has 9
        // characters and needs a vector, while "rotateX" has 7 and takes a scalar below.
        if (value->kind == ValueKind::Vec3h) {
            for (std::size_t c = 0; c < 3; ++c) op.values[c] = usd_reader::half_to_float(value->halves[c]);
        } else if (value->kind == ValueKind::Vec3f || value->kind == ValueKind::Vec3d) {
            std::copy(value->reals.begin(), value->reals.end(), op.values.begin());
        } else {
            wrong("3D numeric vector");
        }
        op.shape = XformValueShape::Vector3;
    } else {
        // These checks admit exactly the kinds that scalar_of can read, so the two must change
        // together.
        const auto k = value->kind;
        if (k != ValueKind::Int && k != ValueKind::Int64 && k != ValueKind::Half && k != ValueKind::Float &&
            k != ValueKind::Double)
            wrong("numeric scalar");
        op.shape = XformValueShape::Scalar;
        op.values[0] = scalar_of(*value);
    }
    return op;
}

// Builds the matrix of the op as authored; the inverse flag is left to
// default_local_to_parent_transform.
Matrix4d XformOp::matrix() const {
    Matrix4d m = Matrix4d::Identity();
    if (shape == XformValueShape::None) return m;
    const double v = values[0];
    if (kind == "translate") m.row(3).head<3>() << values[0], values[1], values[2];
    else if (kind == "translateX") m(3, 0) = v;
    else if (kind == "translateY") m(3, 1) = v;
    else if (kind == "translateZ") m(3, 2) = v;
    else if (kind == "scale") m.diagonal().head<3>() << values[0], values[1], values[2];
    else if (kind == "scaleX") m(0, 0) = v;
    else if (kind == "scaleY") m(1, 1) = v;
    else if (kind == "scaleZ") m(2, 2) = v;
    else if (kind == "rotateX" || kind == "rotateY" || kind == "rotateZ") m = rotation_about(kind.back(), v);
    else if (kind.starts_with("rotate")) {
        // The first letter's rotation is leftmost: it acts on points first.
        for (std::size_t i = 0; i < 3; ++i) {
            const char axis = kind[6 + i];
            // Letters set the order, but angles are stored by axis. For "rotateZXY" the first
            // factor is Z and uses values[2], then X uses values[0] and Y uses values[1].
            m = m * rotation_about(axis, values[static_cast<std::size_t>(axis - 'X')]);
        }
    } else if (kind == "orient") {
        // The result is a pure rotation for a unit quaternion. With w and z both about 0.707 the
        // first row is (0, 1, 0), matching rotation_about('Z', 90).
        const double w = values[0], x = values[1], y = values[2], z = values[3];
        m.block<3, 3>(0, 0) << 1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y),
            2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x),
            2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y);
    } else if (kind == "transform") {
        m = Eigen::Map<const Matrix4d>(values.data());
    }
    return m;
}

std::optional<std::vector<std::string>> AnyXformable::xform_op_order() const {
    const auto value = stage_->attribute_value(path_ + ".xformOpOrder");
    // A missing order and one of another kind are treated alike: the prim then has an identity
    // local transform, whatever ops it carries.
    if (!value || (value->kind != ValueKind::TokenVec && value->kind != ValueKind::StringVec)) return std::nullopt;
    return value->texts;
}

Matrix4d AnyXformable::default_local_to_parent_transform() const {
    const auto order = xform_op_order();
    Matrix4d m = Matrix4d::Identity();
    if (!order) return m;
    const auto& names = *order;
    auto without_invert = [](std::string_view name) {
        return name.starts_with(invert_prefix) ? name.substr(invert_prefix.size()) : name;
    };
    // The last listed op acts on points first, so the walk runs backwards and appends on the
    // right. For the order translate, scale the product is S * T, which scales a point and then
    // moves it.
    for (std::size_t i = names.size(); i-- > 0;) {
        const std::string_view name = names[i];
        // Matches neighbours that differ only by the invert prefix, in either order. Skipping both
        // means no inverse is computed, so a zero scale next to its own inverse does not fail as
        // singular.
        if (i > 0 && name != names[i - 1] && without_invert(name) == without_invert(names[i - 1]) &&
            (name.starts_with(invert_prefix) != std::string_view(names[i - 1]).starts_with(invert_prefix))) {
            load_default_xform_op(*this, name);  // an op and its inverse cancel; the op must still be valid
            // Together with the loop's own decrement this steps over both members of the pair.
            --i;
            continue;
        }
        // Because the walk starts at the end, stopping here drops the ops listed before the reset
        // and keeps those after it.
        if (name == reset_xform_stack) break;
        const XformOp op = load_default_xform_op(*this, name);
        Matrix4d op_matrix = op.matrix();
        if (op.inverse) {
            const auto inverted = usd_reader::inverse(op_matrix);
            if (!inverted) fail(ErrorKind::Other, "xformOp `{}` matrix is singular and cannot be inverted", name);
            op_matrix = *inverted;
        }
        m = m * op_matrix;
    }
    return m;
}

bool AnyXformable::has_reset_xform_stack() const {
    const auto order = xform_op_order();
    return order && std::find(order->begin(), order->end(), reset_xform_stack) != order->end();
}

// Computes the local matrix once per path and returns the stored copy afterwards. An op error
// leaves through fail before the emplace, so nothing is cached for that prim.
Matrix4d UsdStage::local_transform(const PrimRef& prim) const {
    if (prim.path() == "/") return Matrix4d::Identity();
    if (const auto hit = local_transforms_.find(prim.path()); hit != local_transforms_.end()) return hit->second;
    const Matrix4d m = AnyXformable(stage_, prim.path()).default_local_to_parent_transform();
    local_transforms_.emplace(prim.path(), m);
    return m;
}

Matrix4d UsdStage::world_transform(const PrimRef& prim) const {
    if (prim.path() == "/") return Matrix4d::Identity();
    if (const auto hit = world_transforms_.find(prim.path()); hit != world_transforms_.end()) return hit->second;
    // Walk up to the nearest cached ancestor, reset or root prim, computing
    // local transforms on the way, then compose back down: the same order of
    // work and the same cache entries as a recursion, without its depth.
    struct Level {
        std::string path;
        Matrix4d local;
    };
    std::vector<Level> chain;
    Matrix4d base = Matrix4d::Identity();
    std::string path = prim.path();
    while (true) {
        const PrimRef level(path);
        // Levels are stored from the prim upwards. For "/A/B/C" with "/A" already cached, the
        // chain holds C then B, and base is the world matrix of "/A".
        chain.push_back({path, local_transform(level)});
        // The prim with the reset is already in the chain, so its own local matrix counts, but its
        // ancestors do not and base stays identity.
        if (AnyXformable(stage_, path).has_reset_xform_stack()) break;
        auto parent = usd_reader::path::parent(path);
        if (!parent || *parent == "/" || parent->empty()) break;
        if (const auto hit = world_transforms_.find(*parent); hit != world_transforms_.end()) {
            base = hit->second;
            break;
        }
        path = std::move(*parent);
    }
    Matrix4d world = base;
    for (auto level = chain.rbegin(); level != chain.rend(); ++level) {
        // The child's matrix goes on the left because its local transform applies before the
        // parent's. In the example above this gives B * A first, then C * B * A.
        world = level->local * world;
        // The path can be moved out because the chain is not read again; each level passed on the
        // way down is cached too.
        world_transforms_.emplace(std::move(level->path), world);
    }
    return world;
}

// Splits the matrix into a scale, then a rotation, then a translation, with the quaternion
// returned as w, x, y, z. Input that does not fit this form, such as a sheared or projective
// matrix, fails instead of being approximated.
DecomposedTransform UsdTransform::decompose() const {
    const Matrix4d& m = matrix;
    if (!m.allFinite()) fail(ErrorKind::Other, "cannot decompose non-finite USD transform");
    // With row vectors an affine matrix has (0, 0, 0, 1) as its last column.
    if (std::abs(m(0, 3)) > 1e-10 || std::abs(m(1, 3)) > 1e-10 || std::abs(m(2, 3)) > 1e-10 || std::abs(m(3, 3) - 1) > 1e-10)
        fail(ErrorKind::Other, "cannot decompose non-affine USD transform");
    Eigen::Vector3d rows[3];
    double scale[3];
    for (int r = 0; r < 3; ++r) {
        rows[r] = m.row(r).head<3>().transpose();
        // Scale comes before rotation, so each row is a rotated axis times its scale and the row
        // length is that scale. The minimum length also guards the division below.
        scale[r] = rows[r].norm();
        if (scale[r] <= 1e-10) fail(ErrorKind::Other, "cannot decompose singular USD transform");
        rows[r] /= scale[r];
    }
    // The rows have unit length by now, so the dot products are cosines and the tolerance does not
    // depend on the size of the scale.
    if (std::abs(rows[0].dot(rows[1])) > 1e-6 || std::abs(rows[0].dot(rows[2])) > 1e-6 ||
        std::abs(rows[1].dot(rows[2])) > 1e-6)
        fail(ErrorKind::Other, "cannot decompose sheared USD transform");
    const double d = rows[0].dot(rows[1].cross(rows[2]));
    // A negative determinant means a mirror, which no quaternion can hold, so it moves into the X
    // scale. The diagonal (1, -2, 1) becomes scale (-1, 2, 1) and a half turn about Z.
    if (d < 0) {
        rows[0] = -rows[0];
        scale[0] = -scale[0];
    }
    if (std::abs(d) <= 1e-10) fail(ErrorKind::Other, "cannot decompose singular USD transform");
    auto u = [&](int r, int c) { return rows[r][c]; };
    const double t = u(0, 0) + u(1, 1) + u(2, 2);
    double w, x, y, z;
    // Each branch divides by a term built from a large component, which keeps q away from zero. A
    // quarter turn about Z has t = 1, so w and z are about 0.707; the half turn above has t = -1
    // and takes the last branch with q = 4, w = 0 and z = 1.
    if (t > 0) {
        const double q = 2 * std::sqrt(t + 1);
        w = q / 4, x = (u(1, 2) - u(2, 1)) / q, y = (u(2, 0) - u(0, 2)) / q, z = (u(0, 1) - u(1, 0)) / q;
    } else if (u(0, 0) > u(1, 1) && u(0, 0) > u(2, 2)) {
        const double q = 2 * std::sqrt(1 + u(0, 0) - u(1, 1) - u(2, 2));
        w = (u(1, 2) - u(2, 1)) / q, x = q / 4, y = (u(0, 1) + u(1, 0)) / q, z = (u(0, 2) + u(2, 0)) / q;
    } else if (u(1, 1) > u(2, 2)) {
        const double q = 2 * std::sqrt(1 + u(1, 1) - u(0, 0) - u(2, 2));
        w = (u(2, 0) - u(0, 2)) / q, x = (u(0, 1) + u(1, 0)) / q, y = q / 4, z = (u(1, 2) + u(2, 1)) / q;
    } else {
        const double q = 2 * std::sqrt(1 + u(2, 2) - u(0, 0) - u(1, 1));
        w = (u(0, 1) - u(1, 0)) / q, x = (u(0, 2) + u(2, 0)) / q, y = (u(1, 2) + u(2, 1)) / q, z = q / 4;
    }
    // Rows may be slightly off square within the tolerance above, so the quaternion is brought
    // back to unit length.
    const double norm = std::sqrt(w * w + x * x + y * y + z * z);
    w /= norm, x /= norm, y /= norm, z /= norm;
    // q and -q are the same rotation; flipping the sign keeps w from being negative and makes
    // results comparable.
    if (w < 0) w = -w, x = -x, y = -y, z = -z;
    return {{w, x, y, z}, {m(3, 0), m(3, 1), m(3, 2)}, {scale[0], scale[1], scale[2]}};
}

}  // namespace tarquen_usd_scene
