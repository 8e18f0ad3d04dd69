#pragma once

// The small records the low-level accessors hand out: force kinds and force
// models in flat form, body references, contacts and constraint statistics.
// Every record is a snapshot with read-only fields and no Python constructor.

#include "rararerud_py/binding/element_view.hpp"
#include "rararerud_py/binding/plain_enum.hpp"
#include "rararerud_py/binding/record_fields.hpp"

#include <tarquen_scene_descriptor/force.hpp>
#include <vorrik_utils/fields.hpp>

#include <Eigen/Core>
#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace rararerud_py::low {

struct ForceTypeTag {};
struct SpringParamsTypeTag {};
using PyForceType = model::PlainEnum<ForceTypeTag>;

/// A constraint force model: its kind and seven coefficients, two and five
/// zeros for the first three kinds, all seven for the impedance kind.
struct PyForceDesc {
    PyForceType force_type;
    std::array<float, 7> coeff{};

    static PyForceDesc of(const tarquen_scene_descriptor::force::ConstraintForceModel& model);
};
VORRIK_FIELDS(PyForceDesc, force_type, coeff)

/// A low-level link ("link") or a mocap body ("mocap") by index.
struct PyEntity {
    std::string ty;
    std::uint64_t index = 0;
};
VORRIK_FIELDS(PyEntity, ty, index)

struct PyLowContact {
    std::uint64_t collider_index_a = 0;
    std::uint64_t collider_index_b = 0;
    std::array<float, 3> normal{};
    float depth = 0.0f;
};
VORRIK_FIELDS(PyLowContact, collider_index_a, collider_index_b, normal, depth)

struct ConstraintDebugData {
    std::uint64_t num_equations = 0;
    std::uint64_t num_unilaterals = 0;
    std::uint64_t num_active_contacts = 0;
};
VORRIK_FIELDS(ConstraintDebugData, num_equations, num_unilaterals, num_active_contacts)

/// `convert(record)` of every record, in order.
template <class Out, class In, class F>
std::vector<Out> each(const std::vector<In>& records, F&& convert) {
    std::vector<Out> out;
    out.reserve(records.size());
    for (const In& record : records) out.push_back(convert(record));
    return out;
}

/// [x, y, z] of a vector.
inline std::array<float, 3> vec3(const Eigen::Vector3f& v) { return {v.x(), v.y(), v.z()}; }

/// [x, y, z, w] of a quaternion.
template <class Quaternion>
std::array<float, 4> xyzw(const Quaternion& q) {
    const auto& c = q.coeffs();
    return {c.x(), c.y(), c.z(), c.w()};
}

using model::def_fields;
using model::record_class;

/// "LowContact(collider_index_a=1, collider_index_b=2, normal=[0.0, 0.0, 1.0], depth=0)".
std::string low_contact_repr(const PyLowContact& contact);

void register_low_contact(pybind11::module_& low);
/// `SpringParamsType`, then `ForceType`.
void register_force_kinds(pybind11::module_& low);
void register_force_desc(pybind11::module_& low);
void register_entity(pybind11::module_& low);
void register_constraint_debug_data(pybind11::module_& low);

}  // namespace rararerud_py::low
