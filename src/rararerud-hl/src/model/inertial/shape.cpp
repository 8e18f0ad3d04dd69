/*
 * Computes the volume and the principal moments per unit mass of a geometry's shape. Primitives
 * use closed formulas after most of their sizes are checked, while meshes sum over the scaled
 * triangles of the canonical meshes in their source. The mesh volume check serves two purposes: it
 * tells whether a mass can follow from the density, and whether the moments integrated from the
 * mesh may be used. Bad sizes and missing meshes are raised as `InvalidValue` errors.
 */
#include "rararerud_hl/model/inertial.hpp"

#include "detail.hpp"

#include <phys_inertia/mesh.hpp>
#include <tarquen_math/angles.hpp>
#include <vorrik_utils/check.hpp>

#include <cmath>
#include <limits>
#include <vector>

namespace rararerud_hl::model::inertial {

namespace {

using detail::invalid;
using tarquen_scene_descriptor::multibody::geom::ShapeType;
using Source = rararerud_mesh_cooking::pipeline::source::MeshSourceInfo;

using tarquen_math::kPi;
// (4/3)·π as the volumes of spheres and ellipsoids use it.
constexpr float kUnitSphereVolume = 4.1887903f;
// Moments per unit mass of a mesh without a usable inertia of its own.
constexpr float kFallbackMeshMoment = 0.004f;

// NaN sizes fail as well, because comparisons with NaN are false.
void require(bool condition, const char* expression) {
    if (!condition) invalid(std::string("assertion failed: ") + expression);
}

struct AxialSize {
    float radius;
    float half_height;
};

AxialSize capsule_size(const std::array<float, 3>& size) {
    // Zero is allowed here, unlike for a cylinder: a capsule without a straight part is still a
    // sphere.
    require(size[1] >= 0.0f, "half_height >= 0.0");
    require(size[0] > 0.0f, "radius > 0.0");
    return {size[0], size[1]};
}

AxialSize cylinder_size(const std::array<float, 3>& size) {
    require(size[0] > 0.0f, "radius > 0.0");
    require(size[1] > 0.0f, "half_height > 0.0");
    return {size[0], size[1]};
}

float sphere_radius(const std::array<float, 3>& size) {
    require(size[0] > 0.0f, "radius > 0.0");
    return size[0];
}

Eigen::Vector3f box_lengths(const std::array<float, 3>& size) {
    // Sizes are half extents: {0.5, 1, 2} gives the lengths (1, 2, 4).
    const Eigen::Vector3f length(2.0f * size[0], 2.0f * size[1], 2.0f * size[2]);
    require(length[0] > 0.0f, "length[0] > 0.0");
    require(length[1] > 0.0f, "length[1] > 0.0");
    require(length[2] > 0.0f, "length[2] > 0.0");
    return length;
}

// A scale within 1e-6 of 1 on every axis is exactly 1.
Eigen::Vector3f effective_scale(const Eigen::Vector3f& scale) {
    // The snap needs all three axes close to 1: (1.0000005, 1, 1) becomes ones, while (1.0000005,
    // 1, 2) is kept as it is.
    return ((scale.array() - 1.0f).abs() <= 1e-6f).all() ? Eigen::Vector3f::Ones() : scale;
}

const Source& loaded_source(const asset::MeshModelSet& meshes, const std::optional<std::string>& mesh) {
    if (!mesh) invalid("mesh path is not specified");
    const Source* source = meshes.find_source(*mesh);
    if (source == nullptr) invalid("mesh asset not found");
    return *source;
}

// The geometry's mesh scale times the source's own.
Eigen::Vector3f combined_scale(const Source& source, const std::optional<Eigen::Vector3f>& mesh_scale) {
    const Eigen::Vector3f geometry = mesh_scale.value_or(Eigen::Vector3f::Ones());
    const Eigen::Vector3f own = source.transform.scale.value_or(Eigen::Vector3f::Ones());
    // The snap applies to the product, so a geometry scale of 2 and a source scale of 0.5 cancel
    // to exactly 1.
    return effective_scale(geometry.cwiseProduct(own));
}

// The true solid capsule along y: a cylinder of length H and two hemispheres,
// each hemisphere moved to its place by the parallel-axis rule.
Eigen::Vector3f capsule_moments(float r, float h) {
    const float length = 2.0f * h;
    const float cylinder_volume = kPi * r * r * length;
    const float spheres_volume = kUnitSphereVolume * r * r * r;
    const float total = cylinder_volume + spheres_volume;
    // At uniform density the mass fractions equal the volume fractions. With h = 0 the cylinder's
    // share is 0 and the three moments become 0.4·r², those of a sphere.
    const float cylinder = cylinder_volume / total;
    const float spheres = spheres_volume / total;
    const float axial = cylinder * 0.5f * r * r + spheres * 0.4f * r * r;
    // A hemisphere's centroid lies 3r/8 beyond the cylinder's end. Squaring L/2 + 3r/8 gives the
    // L²/4 and 3Lr/8 terms; the remaining (3r/8)² cancels against what is subtracted when moving
    // from the sphere's centre to that centroid.
    const float across = cylinder * (0.25f * r * r + length * length / 12.0f) +
                         spheres * (0.4f * r * r + 0.25f * length * length + 0.375f * length * r);
    return {across, axial, across};
}

phys_inertia::Inertia with_moments(const Eigen::Vector3f& moments) {
    // Centre and rotation stay unset, which readers take as the origin and the identity.
    return phys_inertia::Inertia{std::nullopt, std::nullopt, moments};
}

phys_inertia::Inertia mesh_inertia(const asset::MeshModelSet& meshes, const Geometry& geometry) {
    const Source& source = loaded_source(meshes, geometry.mesh);
    const Eigen::Vector3f scale = combined_scale(source, geometry.mesh_scale);
    std::vector<phys_inertia::Triangle> triangles;
    for (std::size_t id : source.canonical_ids) {
        const asset::CanonicalMesh& mesh = vorrik_utils::check::at(meshes.meshes.meshes, id);
        for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
            const auto corners = mesh.triangle(t);
            // Scaling comes before the integration because an uneven scale changes the moments by
            // different amounts per axis.
            triangles.push_back({corners[0].cwiseProduct(scale), corners[1].cwiseProduct(scale),
                                 corners[2].cwiseProduct(scale)});
        }
    }
    phys_inertia::Inertia inertia = phys_inertia::mesh(triangles);
    // The volume test is the one that guards the mass. The moments must also be finite, positive
    // and satisfy the triangle rule, or they could not belong to a real body.
    const bool usable = compute_valid_mesh_source_volume(source.canonical_ids, meshes.meshes.meshes, scale) &&
                        inertia.principal_moments.allFinite() && (inertia.principal_moments.array() > 0.0f).all() &&
                        detail::satisfies_triangle_rule(inertia.principal_moments);
    // The whole inertia is replaced, so the mesh's computed centre and rotation are dropped along
    // with its moments.
    if (!usable) inertia = with_moments(Eigen::Vector3f::Constant(kFallbackMeshMoment));

    const asset::MeshFrame frame = asset::mesh_frame_in_geometry(source.transform);
    // Moves the result from the mesh frame into the geometry frame. The principal moments need no
    // change, as they do not depend on the frame; the source's scale is already in the vertices.
    inertia.rotation = frame.rotation * inertia.rotation.value_or(Eigen::Quaternionf::Identity());
    inertia.center_of_mass = frame.rotation * inertia.center_of_mass.value_or(Eigen::Vector3f::Zero()) + frame.translation;
    return inertia;
}

}  // namespace

std::optional<float> compute_valid_mesh_source_volume(std::span<const std::size_t> ids,
                                                      std::span<const asset::CanonicalMesh> meshes,
                                                      const Eigen::Vector3f& scale) {
    const Eigen::Vector3f s = effective_scale(scale);
    float total = 0.0f;
    Eigen::Vector3f low = Eigen::Vector3f::Constant(std::numeric_limits<float>::infinity());
    // The bounds start inverted, so the first vertex sets both.
    Eigen::Vector3f high = -low;
    bool any_vertex = false;
    for (std::size_t id : ids) {
        const asset::CanonicalMesh& mesh = vorrik_utils::check::at(meshes, id);
        float part = 0.0f;
        for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
            const auto c = mesh.triangle(t);
            // Signed volume of the tetrahedron spanned by the origin and the triangle; for a
            // closed mesh the parts outside it cancel. Corners at the three unit vectors give 1/6.
            part += c[0].cwiseProduct(s).dot(c[1].cwiseProduct(s).cross(c[2].cwiseProduct(s))) / 6.0f;
        }
        // The absolute value is taken per mesh, so one wound inside out does not cancel another:
        // -2 and 3 add up to 5.
        total += std::abs(part);
        for (const Eigen::Vector3f& vertex : mesh.vertices) {
            const Eigen::Vector3f scaled = vertex.cwiseProduct(s);
            low = low.cwiseMin(scaled);
            high = high.cwiseMax(scaled);
            any_vertex = true;
        }
    }
    // The negated comparison also catches NaN. An empty id list ends here too, with a total of 0.
    if (!std::isfinite(total) || !(total > 0.0f) || !any_vertex) return std::nullopt;
    const Eigen::Vector3f extent = high - low;
    if (!low.allFinite() || !high.allFinite() || !extent.allFinite()) return std::nullopt;
    const float largest = extent.maxCoeff();
    if (!std::isfinite(largest) || largest == 0.0f) return std::nullopt;
    // The threshold follows the cube of the largest extent, so nearly flat meshes are refused at
    // any scale. A largest extent of 2 requires more than 8e-8.
    if (!(total > 1e-8f * largest * largest * largest)) return std::nullopt;
    return total;
}

std::optional<float> compute_valid_mesh_model_volume(const asset::MeshModelSet& meshes,
                                                     const std::optional<std::string>& mesh,
                                                     const std::optional<Eigen::Vector3f>& mesh_scale) {
    const Source& source = loaded_source(meshes, mesh);
    return compute_valid_mesh_source_volume(source.canonical_ids, meshes.meshes.meshes,
                                            combined_scale(source, mesh_scale));
}

float ComplexShape::compute_volume() const {
    const auto& s = geometry_.size;
    switch (geometry_.shape) {
        case ShapeType::Sphere: {
            const float r = sphere_radius(s);
            return kUnitSphereVolume * r * r * r;
        }
        case ShapeType::Capsule: {
            const auto [r, h] = capsule_size(s);
            // Cylinder plus sphere with πr² factored out: r = 1 and h = 1 give π · 10/3, about
            // 10.47.
            return kPi * r * r * (2.0f * h + 4.0f / 3.0f * r);
        }
        case ShapeType::Cylinder: {
            const auto [r, h] = cylinder_size(s);
            return 2.0f * kPi * r * r * h;
        }
        case ShapeType::Box: {
            const Eigen::Vector3f length = box_lengths(s);
            return length.prod();
        }
        case ShapeType::Ellipsoid: return kUnitSphereVolume * s[0] * s[1] * s[2];
        case ShapeType::Mesh:
        case ShapeType::Sdf:
            // An unusable mesh counts as 0 here; `geometry_mass` asks for the optional directly so
            // that it can use one unit of mass instead.
            return compute_valid_mesh_model_volume(meshes_, geometry_.mesh, geometry_.mesh_scale).value_or(0.0f);
        case ShapeType::Plane:
        case ShapeType::HField:
        case ShapeType::InfinitePlane: return 0.0f;
    }
    vorrik_utils::check::unreachable();
}

// Moments are per unit mass and in the shape's own frame, with y as the axis of capsules and
// cylinders; the caller applies mass and up axis.
phys_inertia::Inertia ComplexShape::compute_inertia() const {
    const auto& s = geometry_.size;
    switch (geometry_.shape) {
        case ShapeType::Sphere: {
            const float r = sphere_radius(s);
            return with_moments(Eigen::Vector3f::Constant(0.4f * r * r));
        }
        case ShapeType::Capsule: {
            const auto [r, h] = capsule_size(s);
            return with_moments(capsule_moments(r, h));
        }
        case ShapeType::Cylinder: {
            const auto [r, h] = cylinder_size(s);
            const float length = 2.0f * h;
            // The factor is 1/12. For r = 1 and h = 1 the length is 2, giving (4 + 3)/12, about
            // 0.583.
            const float across = (length * length + 3.0f * r * r) * 0.083333336f;
            return with_moments({across, 0.5f * r * r, across});
        }
        case ShapeType::Box: {
            // Squares of the full lengths: a 1 × 2 × 3 box gives (13/12, 10/12, 5/12).
            const Eigen::Vector3f l = box_lengths(s).cwiseAbs2();
            return with_moments({(l[1] + l[2]) / 12.0f, (l[0] + l[2]) / 12.0f, (l[0] + l[1]) / 12.0f});
        }
        case ShapeType::Ellipsoid: {
            const float a = s[0] * s[0], b = s[1] * s[1], c = s[2] * s[2];
            // Sizes are semi-axes; three equal ones give 2r²/5, matching the sphere.
            return with_moments({(b + c) / 5.0f, (a + c) / 5.0f, (a + b) / 5.0f});
        }
        case ShapeType::Mesh:
        case ShapeType::Sdf: return mesh_inertia(meshes_, geometry_);
        case ShapeType::Plane:
        case ShapeType::HField:
        case ShapeType::InfinitePlane: return with_moments(Eigen::Vector3f::Zero());
    }
    vorrik_utils::check::unreachable();
}

}  // namespace rararerud_hl::model::inertial
