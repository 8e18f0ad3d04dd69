#pragma once

// One geometry's world pose, velocities, boxes, friction and size on one
// world's state.

#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_hl/model/views.hpp>

#include <cstddef>
#include <span>

namespace rararerud_py::kernels {

enum class GeomRecord : unsigned char {
    /// x, y, z, qx, qy, qz, qw
    Pose,
    /// v + ω × R(q_link)·t_local, world axes
    LinearVel,
    /// the link's ω, world axes
    AngularVel,
    /// min, then max, in the geometry's frame
    LocalAabb,
    /// min, then max of the turned local box's corners, world axes
    WorldAabb,
    /// slide, spin, roll of the geometry's material
    Friction,
    /// the first components of the size in effect (the row's length)
    Size,
};

/// The geometry's size in the world: its own `GeomSizes` entry, else the model's.
rararerud_hl::model::collider::SizeTriple size_in_effect(const rararerud_hl::model::viewer::SceneTreeViewer& viewer,
                                                         std::size_t geom,
                                                         const rararerud_core::data::InstanceState& world);

/// Writes one record; a box of a geometry without one is a broken invariant
/// (callers answer infinite planes themselves).
void write_geom_record(GeomRecord record, const rararerud_hl::model::viewer::SceneTreeViewer& viewer, std::size_t geom,
                       const rararerud_core::data::InstanceState& world, std::span<float> row);

}  // namespace rararerud_py::kernels
