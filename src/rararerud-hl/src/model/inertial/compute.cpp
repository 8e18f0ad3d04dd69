/*
 * Works out a link's inertia about the link origin from authored values and, where those are
 * incomplete, from its geometries. Each contributing geometry is resolved to a mass, centre,
 * principal moments and orientation; these are combined in the link frame, and authored link
 * fields then replace the combined ones. The result is raised to the lower bounds, validated and
 * only then shifted to the origin. Separate helpers rescale a set of inertias to a total mass and
 * diagonalize a packed tensor.
 */
#include "rararerud_hl/model/inertial.hpp"

#include "detail.hpp"

#include <phys_inertia/compound.hpp>
#include <phys_inertia/diagonalize.hpp>

#include <cmath>
#include <vector>

namespace rararerud_hl::model::inertial {

namespace {

using detail::invalid;
using tarquen_scene_descriptor::multibody::geom::ShapeType;

// `ComplexShape` gives capsule and cylinder moments with y as the long axis, so they need turning
// when another axis is up.
bool built_along_y(ShapeType shape) {
    return shape == ShapeType::Plane || shape == ShapeType::Capsule || shape == ShapeType::Cylinder ||
           shape == ShapeType::InfinitePlane;
}

// The shortest rotation taking +y onto the up axis.
Eigen::Quaternionf y_onto_up(std::uint8_t up_axis) {
    // `up_axis` must be 0, 1 or 2. For 2, y × z is +x and the angle is acos(0), so the result is a
    // quarter turn about +x, which takes +y to +z.
    const Eigen::Vector3f up = Eigen::Vector3f::Unit(up_axis);
    const Eigen::Vector3f axis = Eigen::Vector3f::UnitY().cross(up);
    // With up along y the cross product vanishes and there is no axis to normalize.
    if (up_axis == 1 || axis.squaredNorm() <= 1.4210855e-14f) return Eigen::Quaternionf::Identity();
    return Eigen::Quaternionf(Eigen::AngleAxisf(std::acos(up.y()), axis.normalized()));
}

// The mass of a geometry, or none when it does not contribute.
std::optional<float> geometry_mass(const Geometry& geometry, const asset::MeshModelSet& meshes) {
    const Inertia& authored = geometry.inertial;
    // An authored mass wins over the density, which is then not even checked. Zero drops the
    // geometry; negative or NaN values pass through for `resolve_geometry` to refuse.
    if (authored.mass) {
        if (*authored.mass == 0.0f) return std::nullopt;
        return *authored.mass;
    }
    const float density = geometry.physics_material.density;
    if (!std::isfinite(density)) invalid("Geometry density must be finite");
    if (density < 0.0f) invalid("Geometry density must be non-negative");
    if (density == 0.0f) {
        // Authored inertia fields without any mass are an error here, so they are not silently
        // dropped.
        if (authored.pos || authored.orientation || authored.diag_inertia) {
            invalid("authored Geometry inertia requires positive mass");
        }
        return std::nullopt;
    }
    if (geometry.shape == ShapeType::Mesh || geometry.shape == ShapeType::Sdf) {
        // A mesh that encloses no volume weighs one unit, whatever the density.
        const auto volume = compute_valid_mesh_model_volume(meshes, geometry.mesh, geometry.mesh_scale);
        return volume ? density * *volume : 1.0f;
    }
    // Shapes without volume, such as planes, give mass 0 at a positive density, which
    // `resolve_geometry` rejects as not positive.
    return density * ComplexShape(geometry, meshes).compute_volume();
}

std::optional<ResolvedInertia> resolve_geometry(const Geometry& geometry, std::uint8_t up_axis,
                                                const asset::MeshModelSet& meshes) {
    if (const auto message = geometry.validate_inertial()) invalid(*message);
    const std::optional<float> mass = geometry_mass(geometry, meshes);
    if (!mass) return std::nullopt;
    if (!std::isfinite(*mass)) invalid("mass must be finite");
    if (*mass <= 0.0f) throw Error(Error::MassNotPositive{*mass});

    const Inertia& authored = geometry.inertial;
    std::optional<phys_inertia::Inertia> shape;
    // The shape's inertia is computed unless both centre and moments are authored. The later uses
    // of `shape` sit in branches where one of the two is absent, so it is set there.
    if (!(authored.pos && authored.diag_inertia)) shape = ComplexShape(geometry, meshes).compute_inertia();
    const bool turned = built_along_y(geometry.shape);
    const Eigen::Quaternionf up = turned ? y_onto_up(up_axis) : Eigen::Quaternionf::Identity();

    ResolvedInertia resolved;
    resolved.mass = *mass;
    if (authored.pos) {
        resolved.center_of_mass = *authored.pos;
    } else {
        resolved.center_of_mass = up * shape->center_of_mass.value_or(Eigen::Vector3f::Zero());
    }
    if (authored.diag_inertia) {
        resolved.principal_moments = *authored.diag_inertia;
        // Authored moments refer to the authored axes, so the orientation goes with them, even
        // when absent, and the shape's own rotation is not used.
        resolved.orientation = authored.orientation;
    } else {
        // `compute_inertia` returns moments per unit mass. A sphere of radius 0.5 gives 0.4 · 0.25
        // = 0.1, so a mass of 10 yields 1.0.
        resolved.principal_moments = shape->principal_moments * *mass;
        resolved.orientation = authored.orientation
                                   ? *authored.orientation
                                   : up * shape->rotation.value_or(Eigen::Quaternionf::Identity());
    }
    validate_resolved_inertia(resolved, false);
    return resolved;
}

// The geometries combined into one body in the link frame.
ResolvedInertia combine(std::span<const Geometry> geometries, std::uint8_t up_axis, const asset::MeshModelSet& meshes) {
    std::vector<phys_inertia::CompoundPart> parts;
    for (std::size_t k = 0; k < geometries.size(); ++k) {
        const Geometry& geometry = geometries[k];
        std::optional<ResolvedInertia> resolved;
        try {
            resolved = resolve_geometry(geometry, up_axis, meshes);
        } catch (const Error& failure) {
            // Rethrown with the position in the span and the name, so the message tells which
            // geometry failed.
            throw Error(Error::GeometryRef{k, geometry.name}, failure);
        }
        if (!resolved) continue;
        phys_inertia::CompoundPart part;
        part.rotation = resolved->orientation;
        part.reference_mass = resolved->mass;
        part.center_of_mass = resolved->center_of_mass;
        part.principal_moments = resolved->principal_moments;
        // The resolved values are in the geometry's own frame; this pose places them in the link
        // frame.
        part.pose = {geometry.orientation, geometry.position};
        part.mass = resolved->mass;
        parts.push_back(part);
    }
    // With no contributing geometry the defaults are returned unvalidated, so authored link fields
    // and the bounds can still complete them.
    if (parts.empty()) return ResolvedInertia{};
    const phys_inertia::CompoundInertia compound = phys_inertia::compound(std::move(parts), false);
    ResolvedInertia combined;
    combined.orientation = compound.inertia.rotation;
    combined.mass = compound.mass;
    combined.center_of_mass = compound.inertia.center_of_mass.value_or(Eigen::Vector3f::Zero());
    // Compound moments are per unit mass too, hence the product with the total mass.
    combined.principal_moments = compound.inertia.principal_moments * compound.mass;
    validate_resolved_inertia(combined, false);
    return combined;
}

ResolvedInertia resolve_link(const Inertia& link, std::span<const Geometry> geometries, std::uint8_t up_axis,
                             const asset::MeshModelSet& meshes) {
    // With mass, centre and moments all authored, the geometries are not looked at, so errors in
    // them do not surface.
    if (link.mass && link.pos && link.diag_inertia) {
        return ResolvedInertia{link.orientation, *link.mass, *link.pos, *link.diag_inertia};
    }
    ResolvedInertia resolved = combine(geometries, up_axis, meshes);
    // Authored fields replace their counterparts one by one; a new mass does not rescale the
    // combined moments.
    if (link.mass) resolved.mass = *link.mass;
    if (link.pos) resolved.center_of_mass = *link.pos;
    if (link.diag_inertia) {
        resolved.principal_moments = *link.diag_inertia;
        // Moments and orientation are replaced as a pair, since the combined orientation describes
        // the axes of the old moments.
        resolved.orientation = link.orientation;
    } else if (link.orientation) {
        resolved.orientation = link.orientation;
    }
    return resolved;
}

}  // namespace

RigidBodyInertia compute_inertial_attrs(const Inertia& link, std::span<const Geometry> geometries,
                                        std::uint8_t up_axis, const asset::MeshModelSet& meshes,
                                        const MassBounds& bounds, Moments moments) {
    ResolvedInertia resolved = resolve_link(link, geometries, up_axis, meshes);
    // Negative and NaN values stay for the checks to refuse.
    if (resolved.mass >= 0.0f && resolved.mass < bounds.mass) resolved.mass = bounds.mass;
    for (float& moment : resolved.principal_moments) {
        if (moment >= 0.0f && moment < bounds.inertia) moment = bounds.inertia;
    }
    validate_resolved_inertia(resolved, true, moments);

    const float m = resolved.mass;
    const Eigen::Vector3f& c = resolved.center_of_mass;
    Eigen::Matrix3f about_center = resolved.principal_moments.asDiagonal();
    if (resolved.orientation) {
        const Eigen::Matrix3f r = resolved.orientation->toRotationMatrix();
        about_center = r * about_center * r.transpose();
    }
    // The parallel-axis rule moves the tensor from the centre of mass to the link origin. Mass 2
    // at (0, 0, 3) adds diag(18, 18, 0).
    const Eigen::Matrix3f about_origin =
        about_center + m * (c.squaredNorm() * Eigen::Matrix3f::Identity() - c * c.transpose());
    RigidBodyInertia inertia;
    inertia.mass = m;
    inertia.first_moment = m * c;
    inertia.rotational = tarquen_math::spatial::symmetric::SymmetricMatrix3::from_matrix(about_origin);
    return inertia;
}

void scale_to_total_mass(std::span<RigidBodyInertia> inertias, float total) {
    float sum = 0.0f;
    for (const RigidBodyInertia& inertia : inertias) sum += inertia.mass;
    // An empty span, or a sum that is zero, negative or NaN, leaves the inertias as they are.
    if (!(sum > 0.0f)) return;
    // One factor for mass, first moment and tensor keeps each centre of mass in place. Masses 1
    // and 3 with a total of 8 give factor 2, hence 2 and 6.
    const float factor = total / sum;
    for (RigidBodyInertia& inertia : inertias) {
        inertia.mass *= factor;
        inertia.first_moment *= factor;
        for (float& value : inertia.rotational.values) value *= factor;
    }
}

std::pair<Eigen::Vector3f, Eigen::Quaternionf> compute_diagonal_inertia(const std::array<float, 6>& tensor) {
    const phys_inertia::Diagonalization principal =
        phys_inertia::diagonalize(tarquen_math::spatial::symmetric::SymmetricMatrix3{tensor}.to_matrix());
    return {principal.diagonal, principal.rotation};
}

}  // namespace rararerud_hl::model::inertial
