#pragma once

// Damping terms −d·Jᵀ(J·q̇) that the constraint solver integrates implicitly,
// collected once per step as sparse rows and filed by mass group.

#include "rararerud_core/anyset.hpp"
#include "rararerud_core/graph/step_context.hpp"
#include "rararerud_core/index_error.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/pipeline/constraints/island.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <ranges>
#include <string_view>
#include <utility>
#include <vector>

namespace rararerud_core::pipeline::implicit_damping_force {

using constraints::island::NONE;

/// All damping terms of a step as compressed sparse rows (a step-scratch entry).
struct ImplicitDampingForces {
    /// d of each term; its length is the term count.
    std::vector<float> coefficients;
    std::vector<std::uint64_t> entry_dofs;
    /// Term k owns entries entry_offsets[k] .. entry_offsets[k + 1].
    std::vector<std::uint64_t> entry_offsets;
    std::vector<float> entry_weights;
    /// The world's velocity-DOF count: the rows' column count.
    std::uint64_t num_dofs = 0;
};

/// Per mass group a singly linked list of its terms, threaded through one
/// node list (a step-scratch entry).
struct MassGroupToDampingForces {
    /// Per mass group (first node, last node); (NONE, NONE) without terms.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> group_lists;
    /// (term index, next node), next NONE at a list's end.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> term_nodes;

    /// Files term `term` at the end of group `group`'s list.
    void add(std::uint64_t group, std::uint64_t term);
};

/// The writer plug-ins add terms through during one stage run.
struct ImplicitDampingForceBuilder {
    const model::scene::LowPhyScene& scene;
    ImplicitDampingForces& forces;
    MassGroupToDampingForces& mass_group_forces;
    const constraints::island::ConstraintIslandHierarchy& hierarchy;

    /// Adds the term with `coefficient` over `entries`, (velocity DOF, weight)
    /// pairs; entries of weight magnitude 1e-4 or less are not stored. The
    /// first entry's DOF decides the mass group, whatever its weight. Returns
    /// the term's index, none when no entry was stored.
    template <std::ranges::input_range R>
    std::optional<std::uint64_t> add(R&& entries, float coefficient);

    /// The mass group of velocity DOF `dof` in this step's hierarchy.
    std::uint64_t mass_group_of(std::uint64_t dof) const;
};

struct ImplicitDampingContext {
    const model::Model& model;
    data::InstanceState& data;
    ImplicitDampingForceBuilder& builder;
};

/// A source of implicit damping terms. Plug-ins keep no mutable state.
class ImplicitDampingForcePlugin : public anyset::AsAny {
public:
    virtual std::unique_ptr<ImplicitDampingForcePlugin> clone_box() const = 0;
    virtual std::string_view name() const { return "unnamed"; }
    virtual bool is_active(const model::Model& model) const = 0;
    virtual void build_implicit_damping_forces(ImplicitDampingContext& ctx) const = 0;
    /// Unites the articulations coupled by the plug-in's terms into one mass group.
    virtual void build_effective_mass_group(constraints::island::UnionContext& ctx) const = 0;
};

/// Refills both entries from the active implicit-damping plug-ins.
/// Reads scratch `ConstraintIslandHierarchy`, world `DofKinematics`; writes
/// scratch `ImplicitDampingForces`, `MassGroupToDampingForces` (docs/step.md).
struct BuildImplicitDampingForce {
    void run(graph::StepContext ctx) const;
};

template <std::ranges::input_range R>
std::optional<std::uint64_t> ImplicitDampingForceBuilder::add(R&& entries, float coefficient) {
    auto it = std::ranges::begin(entries);
    const auto end = std::ranges::end(entries);
    if (it == end) return std::nullopt;
    const std::uint64_t group = mass_group_of(static_cast<std::uint64_t>((*it).first));
    if (group >= mass_group_forces.group_lists.size()) {
        throw IndexError(fmt::format("mass group {} out of range ({})", group, mass_group_forces.group_lists.size()));
    }
    // The entries may be a single-pass range: a DOF outside the rows is found
    // while appending, and the term's entries appended so far are dropped.
    const std::size_t stored_before = forces.entry_dofs.size();
    for (; it != end; ++it) {
        const auto [dof, weight] = *it;
        const auto index = static_cast<std::uint64_t>(dof);
        if (index >= forces.num_dofs) {
            forces.entry_dofs.resize(stored_before);
            forces.entry_weights.resize(stored_before);
            throw IndexError(fmt::format("DOF {} out of range ({})", index, forces.num_dofs));
        }
        if (std::abs(static_cast<float>(weight)) > 1e-4f) {
            forces.entry_dofs.push_back(index);
            forces.entry_weights.push_back(static_cast<float>(weight));
        }
    }
    if (forces.entry_dofs.size() == stored_before) return std::nullopt;
    forces.entry_offsets.push_back(forces.entry_weights.size());
    const std::uint64_t term = forces.coefficients.size();
    forces.coefficients.push_back(coefficient);
    mass_group_forces.add(group, term);
    return term;
}

}  // namespace rararerud_core::pipeline::implicit_damping_force
