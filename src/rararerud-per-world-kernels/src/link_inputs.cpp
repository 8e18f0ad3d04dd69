/*
 * Applies external forces and torques to links of one world and reads their mass properties. The
 * two add functions turn the given vector into the axes of the frame it is applied in before
 * passing it on, and do nothing for a link that has no low link. Mass records and the default
 * point of a force both use `inertia_in_effect`, so a world's own inertias affect both.
 */
#include "rararerud_per_world_kernels/link_inputs.hpp"

#include <rararerud_core/data/dynamics.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_hl/model/link.hpp>
#include <vorrik_utils/check.hpp>

namespace rararerud_py::kernels {

using rararerud_core::data::InstanceState;
using tarquen_math::spatial::spatial_inertia::RigidBodyInertia;

namespace {

// Values past the third are ignored.
Eigen::Vector3f vec3(std::span<const float> v) {
    vorrik_utils::check::that(v.size() >= 3, "row of at least 3 values");
    return {v[0], v[1], v[2]};
}

}  // namespace

// The world's inertias, when present, stand in for the model's for all links. The result refers
// into that component, so it must not be kept beyond it.
const RigidBodyInertia& inertia_in_effect(const SceneTreeViewer& viewer, std::size_t link, const InstanceState& world) {
    using rararerud_hl::model::link::ApparentLinkInertias;
    const auto* own = world.components.find<ApparentLinkInertias>();
    const auto& inertias = own ? *own : viewer.model().components().get<ApparentLinkInertias>();
    return vorrik_utils::check::at(inertias.inertias, link);
}

void add_link_force(const SceneTreeViewer& viewer, const LinkView& link, InstanceState& world, std::span<const float> force,
                    std::optional<std::span<const float>> point, bool local) {
    if (!link.last_low_link()) return;
    Eigen::Vector3f f = vec3(force);
    Eigen::Vector3f p;
    if (local) {
        // Without a point the force acts at the center of mass, which is already in link axes and
        // needs no conversion.
        p = point ? vec3(*point) : Eigen::Vector3f(inertia_in_effect(viewer, link.index(), world).center_of_mass());
    } else {
        // Into the link's frame: E maps world axes to link axes.
        const auto transform = link.get_transform(world);
        f = transform.rotation * f;
        // A world point is made relative to the link's origin before it is rotated; the other
        // order would turn the origin's offset as well. With E the identity and the origin at (1,
        // 0, 0), the point (1, 0, 2) becomes (0, 0, 2).
        p = point ? Eigen::Vector3f(transform.rotation * (vec3(*point) - transform.translation))
                  : Eigen::Vector3f(inertia_in_effect(viewer, link.index(), world).center_of_mass());
    }
    link.add_external_force(world, f, p, true);
}

void add_link_torque(const LinkView& link, InstanceState& world, std::span<const float> torque, bool local) {
    const auto low = link.last_low_link();
    if (!low) return;
    Eigen::Vector3f t = vec3(torque);
    if (local) {
        // The torque is applied to the low link, so a link offset from it needs the transposed
        // offset rotation to reach the low link's axes. With no offset the torque is used as it
        // is.
        if (link.low_map().offset) t = link.low_map().offset->rotation.transpose() * t;
    } else {
        // The transform is looked up by the low link's index, so world axes go straight to the low
        // link's and the link's offset plays no part.
        t = vorrik_utils::check::at(world.components.get<rararerud_core::data::kinematics::GlobalTransforms>().transforms,
                                    *low)
                .rotation *
            t;
    }
    // The torque comes first in the pair and the force, here zero, second.
    world.components.get_mut<rararerud_core::data::dynamics::DynamicsData>().add_external_force(
        *low, {t, Eigen::Vector3f::Zero()});
}

// For a mass of 2 at c = (1, 0, 0) the term subtracted is diag(0, 2, 2): nothing about the axis
// through the offset. The matrix is symmetric, so six values describe it, in the order xx, yy, zz,
// xy, xz, yz.
std::array<float, 6> inertia_about_center_of_mass(const RigidBodyInertia& inertia) {
    const Eigen::Vector3f c = inertia.center_of_mass();
    // Parallel-axis rule: I_c = I_o − m(|c|²E − ccᵀ).
    const Eigen::Matrix3f ic = inertia.rotational.to_matrix() -
                               inertia.mass * (c.squaredNorm() * Eigen::Matrix3f::Identity() - c * c.transpose());
    return {ic(0, 0), ic(1, 1), ic(2, 2), ic(0, 1), ic(0, 2), ic(1, 2)};
}

// The row must hold 1, 3 or 6 floats for mass, center of mass or inertia.
void write_mass_record(MassRecord record, const SceneTreeViewer& viewer, std::size_t link, const InstanceState& world,
                       std::span<float> row) {
    const RigidBodyInertia& inertia = inertia_in_effect(viewer, link, world);
    const Eigen::Vector3f c = inertia.center_of_mass();
    switch (record) {
        case MassRecord::Mass: row[0] = inertia.mass; break;
        case MassRecord::CenterOfMass:
            for (int k = 0; k < 3; ++k) row[k] = c[k];
            break;
        case MassRecord::Inertia: {
            const std::array<float, 6> values = inertia_about_center_of_mass(inertia);
            for (int k = 0; k < 6; ++k) row[k] = values[k];
            break;
        }
    }
}

// Takes x, y, z, w and returns nothing for a non-finite or near-zero quaternion, which has no
// usable direction. The limit applies to the squared length, so lengths below about 1e-6 are
// refused; (0, 0, 0, 2) gives the identity.
std::optional<Eigen::Quaternionf> principal_rotation(std::span<const float, 4> axes) {
    const Eigen::Quaternionf q(axes[3], axes[0], axes[1], axes[2]);
    if (!q.coeffs().allFinite() || q.coeffs().squaredNorm() < 1e-12f) return std::nullopt;
    return q.normalized();
}

}  // namespace rararerud_py::kernels
