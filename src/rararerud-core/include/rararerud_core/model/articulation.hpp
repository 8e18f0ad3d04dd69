#pragma once

#include "rararerud_core/model/joint.hpp"
#include "rararerud_core/model/link.hpp"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace rararerud_core::model::articulation {

/// A tree of consecutive links hanging from one base link (whose parent is
/// the world link), with one dense mass-matrix block.
struct Articulation {
    /// Per DOF (numbered from `dof_start`) its parent DOF, −1 for the base's root DOF.
    std::vector<std::int64_t> dof_parents;
    /// Per link its DOFs as a half-open range numbered from `dof_start`.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> link_dof_ranges;
    std::uint64_t link_start = 0;
    std::uint64_t num_link = 0;
    std::uint64_t joint_start = 0;
    std::uint64_t num_joint = 0;
    std::uint64_t dof_start = 0;
    std::uint64_t num_dof = 0;
    /// Start of its num_dof × num_dof block in the mass-matrix storage.
    std::uint64_t mass_matrix_offset = 0;
    /// Some DOF of it has an acceleration damping above 0.
    bool has_acc_damping = false;

    Articulation() = default;

    /// The articulation of links [link_start, link_start + num_link). Raises
    /// `IndexError` for a link range beyond `links`, a joint index beyond
    /// `joints` or a parent link without a joint inside the range.
    Articulation(std::span<const link::Link> links, std::span<const joint::LowJoint> joints,
                 std::uint64_t link_start, std::uint64_t num_link, std::uint64_t mass_matrix_offset,
                 bool has_acc_damping);

    friend bool operator==(const Articulation&, const Articulation&) = default;
};

struct ArticulationSet {
    std::vector<Articulation> articulations;
    /// Per link its articulation; `kNoIndex` for the world link.
    std::vector<std::uint64_t> link_to_articulation;
    /// Sum over articulations of num_dof²: the length of the concatenated blocks.
    std::uint64_t mass_matrix_size = 0;

    /// Drops all articulations and marks `num_links` links as in none.
    void reset(std::uint64_t num_links);

    friend bool operator==(const ArticulationSet&, const ArticulationSet&) = default;
};

}  // namespace rararerud_core::model::articulation
