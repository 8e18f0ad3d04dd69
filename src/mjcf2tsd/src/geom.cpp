/*
 * Compiles one MJCF geom into a Geometry with pose, size, shape, contact material and visual.
 * References to meshes and height fields are checked first, then the pose comes either from pos
 * and an orientation or from the two end points in fromto. A geom without a type is treated as a
 * sphere throughout. Colors go through checked_color, which reports a bad component as a compile
 * error.
 */
#include "mjcf2tsd/body.hpp"
#include "mjcf2tsd/force.hpp"

#include <common_compiler/error.hpp>

#include <fmt/format.h>

namespace mjcf2tsd {
namespace {

using common_compiler::LoadError;
using tsd::multibody::geom::ShapeType;
using mjcf::GeomType;

ShapeType shape(const mjcf::Geom& geom) {
    switch (geom.type.value_or(GeomType::Sphere)) {
        case GeomType::Plane: {
            const auto size = geom.size3();
            // A plane with almost no extent along x or y is infinite: {0, 5, 1} is infinite, {2,
            // 5, 1} is not.
            return size[0] < 0.000001F || size[1] < 0.000001F ? ShapeType::InfinitePlane : ShapeType::Plane;
        }
        case GeomType::HField: return ShapeType::HField;
        case GeomType::Sphere: return ShapeType::Sphere;
        case GeomType::Capsule: return ShapeType::Capsule;
        case GeomType::Cylinder: return ShapeType::Cylinder;
        case GeomType::Box: return ShapeType::Box;
        case GeomType::Ellipsoid: return ShapeType::Ellipsoid;
        case GeomType::Mesh: return ShapeType::Mesh;
        case GeomType::Sdf: return ShapeType::Sdf;
    }
    return ShapeType::Sphere;
}

void pose_and_size(const mjcf::Geom& geom, const CompileOptions& options, tsd::multibody::geom::Geometry& out) {
    // Four or more numbers are refused here, ahead of the read through size3().
    if (geom.size && geom.size->size() > 3) {
        throw LoadError::compile(fmt::format("geom size has more than three numbers: {}", geom.info));
    }
    auto size = geom.size3();
    if (!geom.fromto) {
        out.position = position_of(geom.pos);
        out.orientation = OrientationCompiler::compile({geom.quat, geom.euler, geom.axisangle, geom.xyaxes, geom.zaxis},
                                                       options, "geom");
        out.size = size;
        return;
    }
    // The end points replace pos and the orientation attributes. From (0, 0, 0) to (0, 0, 2) the
    // center is (0, 0, 1), the z axis follows the segment and half is 1.
    const auto& f = *geom.fromto;
    const Eigen::Vector3f a(f[0], f[1], f[2]);
    const Eigen::Vector3f b(f[3], f[4], f[5]);
    out.position = (a + b) / 2.0F;
    out.orientation = rotation_from_z(b - a);
    const float half = (b - a).norm() / 2.0F;
    // The given size supplies only the cross section, from its first number; the length comes from
    // the segment. With size 0.1 and half 1, a capsule gets size[1] = 1 and a box becomes {0.1,
    // 0.1, 1}. Other types keep the size they were given.
    switch (geom.type.value_or(GeomType::Sphere)) {
        case GeomType::Capsule:
        case GeomType::Cylinder: size[1] = half; break;
        case GeomType::Box:
        case GeomType::Ellipsoid: size = {size[0], size[0], half}; break;
        default: break;
    }
    out.size = size;
}

std::optional<std::array<float, 4>> color(const mjcf::Geom& geom) {
    constexpr std::array<float, 4> kGrey{0.5F, 0.5F, 0.5F, 1.0F};
    const auto c = geom.rgba.value_or(kGrey);
    // An rgba that was left out and one written as this exact grey cannot be told apart here. Next
    // to a material, both give no color, so grey does not compete with the material; without a
    // material, grey is stored.
    if (geom.material && c == kGrey) return std::nullopt;
    return checked_color(c).rgba;
}

}  // namespace

tsd::visual::Color checked_color(const std::array<float, 4>& rgba) {
    try {
        return tsd::visual::Color::make(rgba);
    } catch (const tsd::visual::ColorRangeError& failure) {
        throw LoadError::compile(failure.what());
    }
}

tsd::multibody::geom::Geometry compile_geom(const mjcf::Geom& geom, const CompileOptions& options) {
    const GeomType type = geom.type.value_or(GeomType::Sphere);
    if (type == GeomType::HField && !geom.hfield) throw LoadError::compile("HField geometry must have a hfield attribute");
    if (type == GeomType::Mesh && !geom.mesh) throw LoadError::compile("Mesh geometry must have a mesh attribute");
    // An SDF names its shape through the same mesh attribute as a mesh geom.
    if (type == GeomType::Sdf && !geom.mesh) throw LoadError::compile("SDF geometry must have a mesh attribute");
    tsd::multibody::geom::Geometry out;
    pose_and_size(geom, options, out);
    auto& material = out.physics_material;
    material.contact_model = force::geom_contact(geom.hard, geom.bounciness, geom.erp, geom.solref, geom.solimp);
    if (geom.friction) {
        // A short list replaces only the leading coefficients: {0.8} changes the first and leaves
        // the other two at the defaults of the material.
        std::copy_n(geom.friction->begin(), std::min<std::size_t>(geom.friction->size(), 3), material.friction.begin());
    }
    out.visual.color = color(geom);
    out.shape = shape(geom);
    out.name = geom.name;
    out.priority = static_cast<std::int32_t>(geom.priority.value_or(0));
    out.mesh = geom.mesh;
    out.hfield = geom.hfield;
    // Both masks default to 1. Under the MJCF rule two geoms may collide when the contype of one
    // shares a bit with the conaffinity of the other, so default geoms collide.
    out.collision_mask = {geom.contype.value_or(1), geom.conaffinity.value_or(1)};
    out.visual.material = geom.material;
    out.visual.group = geom.group.value_or(0);
    out.inertial.mass = geom.mass;
    material.force_mix = geom.solmix.value_or(1.0F);
    material.density = geom.density.value_or(1000.0F);
    material.condim = geom.condim.value_or(3);
    out.margin = geom.margin.value_or(0.0F);
    out.gap = geom.gap.value_or(0.0F);
    return out;
}

}  // namespace mjcf2tsd
