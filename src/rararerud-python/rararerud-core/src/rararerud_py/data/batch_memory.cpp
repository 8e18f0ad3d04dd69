/*
 * Estimates the bytes one world occupies and refuses a batch whose total would not fit. The
 * estimate starts from the world object and its table of component pointers, adds the box and
 * arrays of each component type listed here, and charges a flat size for the others. The batch
 * check then weighs that figure, times the number of worlds, against the process limit. It makes
 * no world itself, so it has to run before the batch is filled.
 */
#include "rararerud_py/data/batch_memory.hpp"

#include "rararerud_py/binding/errors.hpp"

#include <rararerud/plugins/camera.hpp>
#include <rararerud_actuator/builtin/targets/tendon.hpp>
#include <rararerud_actuator/low/data.hpp>
#include <rararerud_collision/low/data.hpp>
#include <rararerud_core/data/dynamics.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/pipeline/constraints/joint/frictionloss_data.hpp>
#include <rararerud_core/pipeline/constraints/joint/limit_data.hpp>
#include <rararerud_equality/low/constraint.hpp>
#include <rararerud_sensors/low/data.hpp>
#include <rararerud_tendon/low/data.hpp>

#include <vorrik_utils/memory_limit.hpp>

#include <fmt/format.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace rararerud_py::data {

namespace {

namespace core_data = rararerud_core::data;
namespace joint_data = rararerud_core::pipeline::constraints::joint;

// glibc heads every block with a size word and rounds it to 16 bytes.
constexpr std::size_t block_heading = 16;
// A component the walk does not know still costs its box.
constexpr std::size_t unknown_box = 64;

// Counts capacity, not size, because reserved room is allocated too: a capacity of 10 floats gives
// 40 + 16 = 56 bytes. A vector without capacity owns no block and costs nothing. Heap memory owned
// by the elements themselves is not followed.
template <class T>
std::size_t array_bytes(const std::vector<T>& values) {
    return values.capacity() == 0 ? 0 : values.capacity() * sizeof(T) + block_heading;
}

// Overload resolution prefers this non-template version for packed bits, which `sizeof(bool)`
// would overcount eightfold: a capacity of 128 gives 16 + 16 = 32 bytes.
std::size_t array_bytes(const std::vector<bool>& values) {
    return values.capacity() == 0 ? 0 : values.capacity() / 8 + block_heading;
}

template <class... Arrays>
std::size_t arrays_bytes(const Arrays&... arrays) {
    return (array_bytes(arrays) + ... + 0);
}

/// Adds one known component type's box and arrays when `world` holds it.
template <class T, class Arrays>
void add_component(const core_data::InstanceState& world, std::size_t& bytes, std::size_t& known, Arrays&& arrays) {
    const T* component = world.components.find<T>();
    if (component == nullptr) return;
    // On a 64-bit target a 24-byte T whose one array takes 56 bytes adds 24 + 8 + 16 + 56 = 104.
    bytes += sizeof(T) + sizeof(void*) + block_heading + arrays(*component);
    ++known;
}

}  // namespace

std::size_t world_bytes(const core_data::InstanceState& world) {
    std::size_t bytes = sizeof(core_data::InstanceState);
    // The pointer table is sized by the highest type index, not by the number of components:
    // indices 0, 2 and 9 need 10 slots, 80 bytes of pointers on a 64-bit target.
    std::size_t slots = 0;
    world.components.for_each(
        [&](const core_data::AnyData& component) { slots = std::max(slots, component.type_key().index + 1); });
    bytes += slots * sizeof(std::unique_ptr<core_data::AnyData>) + block_heading;

    // Each type may be listed once only, since `known` is subtracted from the component count
    // below. A type left out costs `unknown_box` however large its arrays are, so a new component
    // with sizeable arrays belongs in this list.
    std::size_t known = 0;
    add_component<core_data::kinematics::GlobalTransforms>(world, bytes, known,
                                                           [](const auto& c) { return arrays_bytes(c.transforms); });
    add_component<core_data::kinematics::LinkKinematics>(world, bytes, known, [](const auto& c) {
        return arrays_bytes(c.local_transforms, c.velocities, c.joint_velocities);
    });
    add_component<core_data::kinematics::DofKinematics>(
        world, bytes, known, [](const auto& c) { return arrays_bytes(c.pos, c.vel, c.acc); });
    add_component<core_data::dynamics::DynamicsData>(world, bytes, known, [](const auto& c) {
        return arrays_bytes(c.external_forces, c.applied_forces, c.applied_accelerations);
    });
    add_component<joint_data::frictionloss::FrictionLossLambdas>(world, bytes, known,
                                                                 [](const auto& c) { return arrays_bytes(c.slots); });
    add_component<joint_data::limit::JointLimitData>(
        world, bytes, known, [](const auto& c) { return arrays_bytes(c.dof_limits, c.spherical_limits); });
    add_component<rararerud_sensors::low::data::SensorData>(world, bytes, known,
                                                            [](const auto& c) { return arrays_bytes(c.values); });
    add_component<rararerud_actuator::low::data::ActuatorData>(world, bytes, known, [](const auto& c) {
        return arrays_bytes(c.ctrls, c.activations, c.implicit_forces);
    });
    add_component<rararerud_actuator::builtin::targets::tendon::TendonActuatorConstraintData>(
        world, bytes, known, [](const auto& c) { return arrays_bytes(c.impulses); });
    add_component<rararerud_tendon::low::data::TendonKinematics>(
        world, bytes, known, [](const auto& c) { return arrays_bytes(c.length, c.velocity); });
    add_component<rararerud_tendon::low::data::TendonConstraintData>(
        world, bytes, known, [](const auto& c) { return arrays_bytes(c.limits, c.frictionlosses); });
    add_component<rararerud_equality::low::constraint::EqualityConstraintData>(world, bytes, known, [](const auto& c) {
        return arrays_bytes(c.connect_active, c.weld_active, c.connect_rows, c.connect_axes, c.weld_rows, c.joint_rows,
                            c.mocaps);
    });
    add_component<rararerud::plugins::camera::CameraData>(world, bytes, known,
                                                          [](const auto& c) { return arrays_bytes(c.poses); });
    add_component<rararerud_collision::low::data::ContactData>(world, bytes, known, [](const auto& c) {
        return arrays_bytes(c.set.contacts, c.set.active_contacts, c.set.contact_to_active, c.set.pair_map);
    });
    // With 16 components of which 14 were recognised, the remaining two add 2 * 64 = 128 bytes.
    // The subtraction is unsigned and would wrap if `known` ever exceeded the count.
    return bytes + (world.components.size() - known) * unknown_box;
}

void check_batch_fits(std::uint64_t count, std::size_t bytes_per_world) {
    const vorrik_utils::memory::MemoryNeed need = vorrik_utils::memory::memory_need(count, bytes_per_world);
    if (need.fits()) return;
    // The Python error must be set before the throw, because `error_already_set` picks up the
    // pending error when it is constructed.
    set_error(PyExc_MemoryError,
              fmt::format("a batch of {} worlds needs about {} bytes ({} per world), more than the {} bytes of "
                          "memory this process can have",
                          count, need.needed, bytes_per_world, need.limit));
    throw pybind11::error_already_set();
}

}  // namespace rararerud_py::data
