#pragma once

// The low-level colliders as plain records: what each collider is, its
// material's contact model, its group masks, its local bound, and the runtime
// convex hulls convex-hull colliders point into.

#include "rararerud_py/low/records.hpp"

#include <rararerud_core/model/collider.hpp>
#include <rararerud_core/model/model.hpp>
#include <vorrik_utils/fields.hpp>

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <vector>

namespace rararerud_py::low {

struct PyCollisionMask {
    std::uint32_t group = 0;
    std::uint32_t collide_with = 0;
};
VORRIK_FIELDS(PyCollisionMask, group, collide_with)

struct PyCollider {
    PyEntity parent;
    std::uint32_t shape = 0;
    std::array<float, 3> size{};
    std::array<float, 3> translation{};
    std::array<float, 4> rotation{};
    std::int32_t priority = 0;
    PyForceDesc contact_force;
    std::array<float, 3> friction{};
    PyCollisionMask mask;
    std::uint64_t asset_index = 0;
    std::array<float, 3> mesh_scale{1.0f, 1.0f, 1.0f};
    float margin = 0.0f;
    float gap = 0.0f;
    std::uint8_t condim = 0;
    float force_mix = 0.0f;

    static PyCollider from_collider_and_material(const rararerud_core::model::collider::Collider& collider,
                                                 const rararerud_core::model::collider::PhysMaterial& material);
};
VORRIK_FIELDS(PyCollider, parent, shape, size, translation, rotation, priority, contact_force, friction, mask,
              asset_index, mesh_scale, margin, gap, condim, force_mix)

struct PyColliderBound {
    std::array<float, 3> min{};
    std::array<float, 3> max{};
    std::uint64_t collider_index = 0;
    bool is_plane = false;
};
VORRIK_FIELDS(PyColliderBound, min, max, collider_index, is_plane)

/// A face plane: normal · point + offset = 0, the normal pointing outward.
struct PyHullPlane {
    std::array<float, 3> normal{};
    float offset = 0.0f;
};
VORRIK_FIELDS(PyHullPlane, normal, offset)

struct PyConvexHull {
    std::vector<std::array<float, 3>> points;
    std::vector<PyHullPlane> bounding_planes;
    std::vector<std::uint32_t> face_vertex_indices;
    std::vector<std::uint32_t> face_indices_start;
    std::array<float, 3> center{};
    float volume = 0.0f;
};
VORRIK_FIELDS(PyConvexHull, points, bounding_planes, face_vertex_indices, face_indices_start, center, volume)

/// Collider `index`'s bound in its own frame; an infinite plane gives a
/// zero box marked as a plane.
PyColliderBound collider_local_bound(const rararerud_core::model::Model& model, std::uint64_t index);

/// Every runtime convex hull in hull-id order; empty without hulls.
std::vector<PyConvexHull> export_convex_hulls(const rararerud_core::model::Model& model);

void register_collision_mask(pybind11::module_& low);
void register_collider(pybind11::module_& low);
void register_collider_bound(pybind11::module_& low);
void register_convex_hull(pybind11::module_& low);
void register_hull_plane(pybind11::module_& low);

}  // namespace rararerud_py::low
