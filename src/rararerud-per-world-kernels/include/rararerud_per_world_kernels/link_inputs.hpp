#pragma once

// One link's external wrench inputs and the mass properties in effect in
// one world.

#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <tarquen_math/spatial/spatial_inertia.hpp>

#include <array>
#include <optional>
#include <span>

namespace rararerud_py::kernels {

using rararerud_hl::model::viewer::LinkView;
using rararerud_hl::model::viewer::SceneTreeViewer;

/// The link's inertia about its origin in the world: the world's own when it
/// has overrides, the model's otherwise.
const tarquen_math::spatial::spatial_inertia::RigidBodyInertia& inertia_in_effect(const SceneTreeViewer& viewer,
                                                                                    std::size_t link,
                                                                                    const rararerud_core::data::InstanceState& world);

/// Adds a force for the next step. `local` reads force and point in the
/// link's frame, otherwise in world axes; without a point the force acts
/// through the link's centre of mass in this world. A mocap link is left alone.
void add_link_force(const SceneTreeViewer& viewer, const LinkView& link, rararerud_core::data::InstanceState& world, std::span<const float> force,
                    std::optional<std::span<const float>> point, bool local);

/// Adds a torque for the next step, in the link's axes (`local`) or world axes.
void add_link_torque(const LinkView& link, rararerud_core::data::InstanceState& world, std::span<const float> torque,
                     bool local);

/// The tensor about the centre of mass, link axes: [Ixx, Iyy, Izz, Ixy, Ixz, Iyz].
std::array<float, 6> inertia_about_center_of_mass(const tarquen_math::spatial::spatial_inertia::RigidBodyInertia& inertia);

/// The mass properties in effect: [m], [cx, cy, cz] or the tensor about the
/// centre of mass [Ixx, Iyy, Izz, Ixy, Ixz, Iyz].
enum class MassRecord : unsigned char { Mass, CenterOfMass, Inertia };
void write_mass_record(MassRecord record, const SceneTreeViewer& viewer, std::size_t link,
                       const rararerud_core::data::InstanceState& world, std::span<float> row);

/// The rotation of principal axes [x, y, z, w], normalised; none when a
/// component is not finite or the squared norm is below 1e-12.
std::optional<Eigen::Quaternionf> principal_rotation(std::span<const float, 4> axes);

}  // namespace rararerud_py::kernels
