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

#include <fmt/format.h>
#include <pybind11/pybind11.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace rararerud_py::data {

namespace {

namespace core_data = rararerud_core::data;
namespace joint_data = rararerud_core::pipeline::constraints::joint;

// glibc heads every block with a size word and rounds it to 16 bytes.
constexpr std::size_t block_heading = 16;
// A component the walk does not know still costs its box.
constexpr std::size_t unknown_box = 64;

template <class T>
std::size_t array_bytes(const std::vector<T>& values) {
    return values.capacity() == 0 ? 0 : values.capacity() * sizeof(T) + block_heading;
}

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
    bytes += sizeof(T) + sizeof(void*) + block_heading + arrays(*component);
    ++known;
}

constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();

std::uint64_t read_limit(const std::string& path) {
    std::ifstream file(path);
    std::uint64_t limit = 0;
    if (!(file >> limit)) return unlimited;  // "max", or no such file
    return limit;
}

/// The lowest memory limit of this process's own control groups, from the
/// lines of /proc/self/cgroup: "0::/path" (version 2) and "N:memory:/path".
std::uint64_t group_limit() {
    std::ifstream groups("/proc/self/cgroup");
    std::uint64_t limit = unlimited;
    for (std::string line; std::getline(groups, line);) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (controllers.empty()) limit = std::min(limit, read_limit("/sys/fs/cgroup" + path + "/memory.max"));
        if (controllers == "memory") {
            limit = std::min(limit, read_limit("/sys/fs/cgroup/memory" + path + "/memory.limit_in_bytes"));
        }
    }
    return limit;
}

std::uint64_t resource_limit(int resource) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return unlimited;
    return limit.rlim_cur;
}

}  // namespace

std::size_t world_bytes(const core_data::InstanceState& world) {
    std::size_t bytes = sizeof(core_data::InstanceState);
    std::size_t slots = 0;
    world.components.for_each(
        [&](const core_data::AnyData& component) { slots = std::max(slots, component.type_key().index + 1); });
    bytes += slots * sizeof(std::unique_ptr<core_data::AnyData>) + block_heading;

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
    return bytes + (world.components.size() - known) * unknown_box;
}

std::uint64_t memory_limit_bytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    std::uint64_t memory = unlimited;
    if (pages > 0 && page_size > 0) memory = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
    return std::min({memory, group_limit(), resource_limit(RLIMIT_AS), resource_limit(RLIMIT_DATA)});
}

void check_batch_fits(std::uint64_t count, std::size_t bytes_per_world) {
    std::uint64_t needed = 0;
    if (__builtin_mul_overflow(count, static_cast<std::uint64_t>(bytes_per_world), &needed)) {
        needed = unlimited;
    }
    const std::uint64_t memory = memory_limit_bytes();
    if (needed <= memory) return;
    set_error(PyExc_MemoryError,
              fmt::format("a batch of {} worlds needs about {} bytes ({} per world), more than the {} bytes of "
                          "memory this process can have",
                          count, needed, bytes_per_world, memory));
    throw pybind11::error_already_set();
}

}  // namespace rararerud_py::data
