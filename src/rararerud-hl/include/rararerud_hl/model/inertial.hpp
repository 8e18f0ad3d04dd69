#pragma once

// Mass properties of a link from its authored inertia and its geometries.
// Each geometry contributes an authored mass or density × volume, and an
// authored inertia or its shape's; the contributions are combined, and every
// component the link authors replaces the combined one. All arithmetic is
// 32-bit float.

#include "rararerud_hl/asset.hpp"
#include "rararerud_hl/error.hpp"

#include <phys_inertia/inertia.hpp>
#include <tarquen_math/spatial/spatial_inertia.hpp>
#include <tarquen_scene_descriptor/multibody/geom.hpp>
#include <tarquen_scene_descriptor/physics.hpp>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>

namespace rararerud_hl::model::inertial {

using tarquen_math::spatial::spatial_inertia::RigidBodyInertia;
using tarquen_scene_descriptor::multibody::geom::Geometry;
using tarquen_scene_descriptor::physics::Inertia;

/// The mass properties of one geometry or link, about its centre of mass
/// along its principal axes, in its owner's frame.
struct ResolvedInertia {
    /// Rotation of the principal axes relative to the owner's frame.
    std::optional<Eigen::Quaternionf> orientation;
    float mass = 0.0f;
    Eigen::Vector3f center_of_mass = Eigen::Vector3f::Zero();
    /// Mass-weighted moments about the centre of mass.
    Eigen::Vector3f principal_moments = Eigen::Vector3f::Zero();
};

/// A mass-property failure, with its fixed text. Raised for one geometry it
/// carries that geometry ("Geometry index {} ({}): {}").
class Error : public vorrik_utils::Error {
public:
    /// "non-positive mass {}".
    struct MassNotPositive {
        float mass = 0.0f;
    };
    /// "non-positive principal inertia [[a, b, c]]".
    struct NonPositivePrincipalInertia {
        Eigen::Vector3f moments = Eigen::Vector3f::Zero();
    };
    /// The message itself.
    struct InvalidValue {
        std::string message;
    };
    using Case = std::variant<MassNotPositive, NonPositivePrincipalInertia, InvalidValue>;
    using GeometryRef = error::CompileError::GeometryRef;

    explicit Error(Case value);
    /// The failure `inner` of the geometry `geometry`.
    Error(GeometryRef geometry, const Error& inner);

    const Case& value() const noexcept { return value_; }
    const std::optional<GeometryRef>& geometry() const noexcept { return geometry_; }
    /// The text of the failure without the geometry.
    const std::string& reason() const noexcept { return reason_; }

private:
    Case value_;
    std::optional<GeometryRef> geometry_;
    std::string reason_;
};

/// Which principal moments an inertia may have: positive ones, or also zero
/// ones (a point mass, a thin rod) for a link whose inertia is judged once
/// what is rigidly attached to it has been merged in and the axes its joints
/// turn about are known, or any finite ones for a link fixed to another,
/// judged only as part of the body they make together.
enum class Moments { positive, non_negative, any };

/// Checks, in order: a finite mass, a positive one (or zero when
/// `allow_zero_mass`), a finite centre of mass, a finite unit orientation
/// (norm within 1e-6 of 1), finite moments, positive moments (all zero only
/// for a zero mass; with `Moments::non_negative` none below zero), and the
/// triangle rule with tolerance max × 1e-6, whose failure names the moments;
/// `Moments::any` stops after the finiteness of the moments.
/// Throws `Error`.
void validate_resolved_inertia(const ResolvedInertia& inertia, bool allow_zero_mass,
                               Moments moments = Moments::positive);

/// A geometry seen as a solid: its volume and its inertia per unit mass in
/// its own frame (axial shapes built along y). Sizes a shape cannot have and
/// a mesh that is not loaded throw `Error` (`InvalidValue`).
class ComplexShape {
public:
    ComplexShape(const Geometry& geometry, const asset::MeshModelSet& meshes) : geometry_(geometry), meshes_(meshes) {}

    float compute_volume() const;
    phys_inertia::Inertia compute_inertia() const;

private:
    const Geometry& geometry_;
    const asset::MeshModelSet& meshes_;
};

/// The volume of a mesh or SDF geometry, when the mesh encloses one:
/// finite, positive and above 1e-8 × (largest extent)³.
std::optional<float> compute_valid_mesh_model_volume(const asset::MeshModelSet& meshes,
                                                     const std::optional<std::string>& mesh,
                                                     const std::optional<Eigen::Vector3f>& mesh_scale);

/// The same over the meshes `ids` of `meshes`, each vertex scaled by `scale`.
std::optional<float> compute_valid_mesh_source_volume(std::span<const std::size_t> ids,
                                                      std::span<const asset::CanonicalMesh> meshes,
                                                      const Eigen::Vector3f& scale);

/// Lower bounds on a moving link's mass and on each of its principal
/// moments, raised to before the checks; 0 bounds nothing.
struct MassBounds {
    float mass = 0.0f;
    float inertia = 0.0f;
};

/// The link's inertia about its origin. `up_axis` (0, 1, 2: x, y, z) is the
/// axis that capsules, cylinders and planes run along; `bounds` are raised to
/// before the checks and `moments` is the rule the link's resolved moments are
/// checked by. Throws `Error`.
RigidBodyInertia compute_inertial_attrs(const Inertia& link, std::span<const Geometry> geometries,
                                        std::uint8_t up_axis, const asset::MeshModelSet& meshes,
                                        const MassBounds& bounds = {}, Moments moments = Moments::positive);

/// Every inertia scaled so that their masses sum to `total`; unchanged when
/// they sum to none.
void scale_to_total_mass(std::span<RigidBodyInertia> inertias, float total);

/// The principal moments and axes of a symmetric tensor given as xx, xy, xz,
/// yy, yz, zz.
std::pair<Eigen::Vector3f, Eigen::Quaternionf> compute_diagonal_inertia(const std::array<float, 6>& tensor);

}  // namespace rararerud_hl::model::inertial
