#pragma once

// One site's world frame and Jacobian on one world's state.

#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_sites/model.hpp>

#include <cstdint>
#include <span>

namespace rararerud_py::kernels {

enum class SiteRecord : unsigned char {
    /// x, y, z, qx, qy, qz, qw
    Pose,
    /// x, y, z
    Position,
    /// R row by row, R taking site axes to world axes
    RotationMat,
};

void write_site_record(SiteRecord record, const rararerud_sites::model::SiteView& site,
                       const rararerud_core::data::InstanceState& world, std::span<float> row);

/// The 6 × k Jacobian row by row, column c for DOF `dofs[c]`: the DOF's
/// world axis [a_ω; a_v + a_ω × p], p the site's world position.
void write_site_jacobian(const rararerud_sites::model::SiteView& site, std::span<const std::uint64_t> dofs,
                         const rararerud_core::data::InstanceState& world, std::span<float> row);

}  // namespace rararerud_py::kernels
