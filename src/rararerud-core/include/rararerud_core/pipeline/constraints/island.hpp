#pragma once

// The partition of a world's articulations into constraint islands (solved
// independently) and, inside each island, mass groups (articulations whose
// mass-matrix blocks form one dense block because implicit damping couples
// them). Rebuilt every step from the sorted keys of the union-finds.

#include "rararerud_core/algorithm/hierarchical_union_find.hpp"
#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/index_error.hpp"
#include "rararerud_core/model/model.hpp"
#include "rararerud_core/model/scene.hpp"

#include "vorrik_utils/check.hpp"
#include "vorrik_utils/error.hpp"

#include <concepts>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <ranges>
#include <span>
#include <vector>

namespace rararerud_core::pipeline::constraints::island {

using algorithm::hierarchical_union_find::DualHierarchicalDSU;
using algorithm::hierarchical_union_find::HierarchicalKey;

/// Marks "no entry" in the hierarchy's index lists.
inline constexpr std::uint64_t NONE = std::numeric_limits<std::uint64_t>::max();

/// Articulations coupled by constraints, solved apart from all others: their
/// DOFs, their block of the mass matrix, their runs in the articulation and
/// mass-group lists, and whether implicit damping acts in the island.
struct ConstraintIsland {
    std::uint64_t num_dof = 0;
    std::uint64_t mass_matrix_offset = 0;
    std::uint64_t mass_matrix_size = 0;
    std::uint64_t articulation_start = 0;
    std::uint64_t num_articulation = 0;
    std::uint64_t mass_group_start = 0;
    std::uint64_t num_mass_group = 0;
    bool has_acc_damping = false;
};

/// Articulations of one island whose mass-matrix blocks form one dense block
/// because implicit damping couples them: their run in the island's
/// articulations and their DOFs.
struct MassGroup {
    std::uint64_t articulation_start = 0;
    std::uint64_t num_articulation = 0;
    std::uint64_t num_dof = 0;
    /// Offset of the group's block within its island's blocks.
    std::uint64_t mass_matrix_offset = 0;
    bool has_acc_damping = false;
};

struct IslandArticulation {
    std::uint64_t articulation = 0;
    std::uint64_t island_dof_offset = 0;
    std::uint64_t group_dof_offset = 0;
    std::uint64_t island = 0;
    std::uint64_t mass_group = 0;
};

/// What the rebuild reads of one articulation: its DOF range and damping flag.
template <class A>
concept ArticulationRecord = requires(const A& a) {
    { a.dof_start } -> std::convertible_to<std::uint64_t>;
    { a.num_dof } -> std::convertible_to<std::uint64_t>;
    { a.has_acc_damping } -> std::convertible_to<bool>;
};

/// The step's islands (a step-scratch entry), rebuilt by the island stage.
struct ConstraintIslandHierarchy {
    /// Position of each articulation in `articulations`.
    std::vector<std::uint64_t> articulation_position;
    std::vector<ConstraintIsland> islands;
    /// All islands' groups, each island's groups contiguous.
    std::vector<MassGroup> mass_groups;
    /// In island, then mass-group, then articulation order.
    std::vector<IslandArticulation> articulations;
    /// Per velocity DOF: its index within its island's DOF vector.
    std::vector<std::uint64_t> island_dof_index;
    std::uint64_t mass_matrix_size = 0;

    /// Rebuilds the hierarchy for the model's scene from keys sorted ascending.
    void rebuild(const model::Model& model, std::span<const HierarchicalKey> keys);

    /// The same over a plain articulation table (every articulation of the
    /// scene) and the scene's velocity-DOF count.
    template <ArticulationRecord A>
    void rebuild_from(std::span<const A> table, std::uint64_t num_dof_vel, std::span<const HierarchicalKey> keys);
};

/// What plug-ins unite articulations through while the islands of a step are
/// built. Every mass-group union is also an island union.
struct UnionContext {
    const model::Model& model;
    data::InstanceState& data;
    rararerud_core::data::PipelineData& pipeline;
    DualHierarchicalDSU& dsu;
    const model::scene::LowPhyScene& scene;

    /// A constraint between two links; one to the world link couples nothing.
    void unite_two_link_constraint(std::uint64_t link_a, std::uint64_t link_b);

    /// A constraint over several DOFs (projected to their velocity-DOF index
    /// by `proj`) unites their articulations into one island.
    template <std::ranges::forward_range R, class Proj = std::identity>
    void unite_dof_constraint(const R& dofs, Proj proj = {}) {
        unite_dofs(dofs, proj, false);
    }

    /// Implicit damping over several DOFs unites their articulations into one
    /// island and one mass group.
    template <std::ranges::forward_range R, class Proj = std::identity>
    void unite_dof_mass_group(const R& dofs, Proj proj = {}) {
        unite_dofs(dofs, proj, true);
    }

    /// The articulation owning link `link`, as a union-find element.
    std::uint32_t link_articulation(std::uint64_t link) const;
    /// The articulation owning velocity DOF `dof`, as a union-find element.
    std::uint32_t dof_articulation(std::uint64_t dof) const;

private:
    template <class R, class Proj>
    void unite_dofs(const R& dofs, Proj& proj, bool mass_group) {
        if (std::ranges::distance(dofs) < 2) return;
        auto it = std::ranges::begin(dofs);
        const std::uint32_t anchor = dof_articulation(static_cast<std::uint64_t>(std::invoke(proj, *it)));
        for (++it; it != std::ranges::end(dofs); ++it) {
            const std::uint32_t other = dof_articulation(static_cast<std::uint64_t>(std::invoke(proj, *it)));
            dsu.island.unite(anchor, other);
            if (mass_group) dsu.mass_group.unite(anchor, other);
        }
    }
};

template <ArticulationRecord A>
void ConstraintIslandHierarchy::rebuild_from(std::span<const A> table, std::uint64_t num_dof_vel,
                                             std::span<const HierarchicalKey> keys) {
    articulation_position.clear();
    islands.clear();
    mass_groups.clear();
    articulations.clear();
    island_dof_index.clear();
    mass_matrix_size = 0;
    if (keys.empty()) return;

    articulation_position.assign(table.size(), NONE);

    std::uint32_t island_root = keys.front().island;
    std::uint32_t group_root = keys.front().mass_group;
    std::uint64_t island_dofs_before_group = 0;
    std::uint64_t group_dofs = 0;
    std::uint64_t island_closed_articulations = 0;
    std::uint64_t group_articulations = 0;
    std::uint64_t island_block_size = 0;
    bool island_acc_damping = false;
    bool group_acc_damping = false;
    std::uint64_t island_articulation_start = 0;
    std::uint64_t island_group_start = 0;
    std::uint64_t group_articulation_start = 0;
    std::uint64_t total_block_size = 0;

    const auto close_group = [&] {
        mass_groups.push_back(MassGroup{
            .articulation_start = group_articulation_start,
            .num_articulation = group_articulations,
            .num_dof = group_dofs,
            .mass_matrix_offset = island_block_size,
            .has_acc_damping = group_acc_damping,
        });
        island_block_size += group_dofs * group_dofs;
        island_dofs_before_group += group_dofs;
        island_closed_articulations += group_articulations;
        island_acc_damping = island_acc_damping || group_acc_damping;
        group_dofs = 0;
        group_articulations = 0;
        group_acc_damping = false;
        group_articulation_start = articulations.size();
    };
    const auto close_island = [&] {
        const ConstraintIsland island{
            .num_dof = island_dofs_before_group,
            .mass_matrix_offset = total_block_size,
            .mass_matrix_size = island_block_size,
            .articulation_start = island_articulation_start,
            .num_articulation = island_closed_articulations,
            .mass_group_start = island_group_start,
            .num_mass_group = mass_groups.size() - island_group_start,
            .has_acc_damping = island_acc_damping,
        };
        vorrik_utils::check::that(island.num_articulation > 0, "island.num_articulation > 0");
        islands.push_back(island);
        total_block_size += island_block_size;
        island_dofs_before_group = 0;
        island_closed_articulations = 0;
        island_block_size = 0;
        island_acc_damping = false;
        island_articulation_start = articulations.size();
        island_group_start = mass_groups.size();
    };

    for (const auto& key : keys) {
        if (key.island != island_root) {
            close_group();
            close_island();
            island_root = key.island;
            group_root = key.mass_group;
        } else if (key.mass_group != group_root) {
            close_group();
            group_root = key.mass_group;
        }
        if (key.articulation >= table.size()) {
            vorrik_utils::panic("articulation {} out of range ({})", key.articulation, table.size());
        }
        const A& articulation = table[key.articulation];
        articulation_position[key.articulation] = articulations.size();
        articulations.push_back(IslandArticulation{
            .articulation = key.articulation,
            .island_dof_offset = island_dofs_before_group + group_dofs,
            .group_dof_offset = group_dofs,
            .island = islands.size(),
            .mass_group = mass_groups.size(),
        });
        ++group_articulations;
        group_acc_damping = group_acc_damping || static_cast<bool>(articulation.has_acc_damping);
        group_dofs += static_cast<std::uint64_t>(articulation.num_dof);
    }
    close_group();
    close_island();
    mass_matrix_size = total_block_size;

    island_dof_index.assign(num_dof_vel, NONE);
    for (const IslandArticulation& entry : articulations) {
        const A& articulation = table[entry.articulation];
        const auto first = static_cast<std::uint64_t>(articulation.dof_start);
        for (std::uint64_t k = 0; k < static_cast<std::uint64_t>(articulation.num_dof); ++k) {
            if (first + k >= num_dof_vel) {
                throw IndexError(fmt::format("DOF {} out of range ({})", first + k, num_dof_vel));
            }
            island_dof_index[first + k] = entry.island_dof_offset + k;
        }
    }
}

}  // namespace rararerud_core::pipeline::constraints::island
