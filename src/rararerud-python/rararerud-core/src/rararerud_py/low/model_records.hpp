/*
 * Plain value structs that hold one row each of the low-level link, joint and DOF tables, plus the
 * functions that register them with Python. Every struct is followed by a VORRIK_FIELDS line
 * naming its members, and the registration code documents the same names in the same order.
 * Renaming or adding a member therefore means changing the struct, its field line and its
 * documentation together.
 */
#pragma once

// The records of the low-level link, joint and DOF tables.

#include "rararerud_py/low/records.hpp"

#include <vorrik_utils/fields.hpp>

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <string>

namespace rararerud_py::low {

struct PyDofLimit {
    std::uint64_t dof_pos_index = 0;
    std::uint64_t dof_vel_index = 0;
    float lower = 0.0f;
    float upper = 0.0f;
    PyForceDesc force;
};
VORRIK_FIELDS(PyDofLimit, dof_pos_index, dof_vel_index, lower, upper, force)

struct PySphericalLimit {
    std::uint64_t dof_pos_index = 0;
    std::uint64_t dof_vel_index = 0;
    float limit = 0.0f;
    PyForceDesc force;
};
VORRIK_FIELDS(PySphericalLimit, dof_pos_index, dof_vel_index, limit, force)

struct PyDofSpring {
    std::uint64_t dof_pos_index = 0;
    std::uint64_t dof_vel_index = 0;
    float target_pos = 0.0f;
    float stiffness = 0.0f;
    bool acceleration_mode = false;
};
VORRIK_FIELDS(PyDofSpring, dof_pos_index, dof_vel_index, target_pos, stiffness, acceleration_mode)

struct PyFrictionLoss {
    // No position index is kept, since this record is tied to the velocity of its DOF alone.
    std::uint64_t dof_vel_index = 0;
    float friction_loss = 0.0f;
    // The zero defaults describe plain friction: by the documented rule soft friction needs
    // damping above 0, even though an impedance of 0 already qualifies.
    float damping = 0.0f;
    float impedance = 0.0f;
};
VORRIK_FIELDS(PyFrictionLoss, dof_vel_index, friction_loss, damping, impedance)

struct PyLinkLower {
    std::string ty;
    std::uint64_t index = 0;
    std::uint64_t num = 0;
    // Starts as the identity pose: zero translation, then a quaternion in x, y, z, w order, so the
    // 1 must stay last.
    std::array<float, 7> l2h_transform{0, 0, 0, 0, 0, 0, 1};
};
VORRIK_FIELDS(PyLinkLower, ty, index, num, l2h_transform)

struct PyMocap {
    std::array<float, 7> pose{0, 0, 0, 0, 0, 0, 1};
};
VORRIK_FIELDS(PyMocap, pose)

/// `DofSpring`, `DofLimit`, `SphericalLimit`, in this order.
void register_dof_records(pybind11::module_& low);
void register_friction_loss(pybind11::module_& low);
/// `LinkLower`, then `Mocap`.
void register_link_records(pybind11::module_& low);

}  // namespace rararerud_py::low
