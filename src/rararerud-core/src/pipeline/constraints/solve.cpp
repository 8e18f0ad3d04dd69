/*
 * Solves the step's constraint system and carries the result back to the world. The solver works
 * on velocities packed in island order, so these are first scattered to the world's DOFs, and the
 * positions are then integrated from them. Last, each active constraint plug-in is handed the
 * impulses with the range of its own rows. The system is taken from the pipeline entries under a
 * scope of its own for the solve, and once more for the hand-back.
 */
#include "rararerud_core/pipeline/constraints/solve.hpp"
#include "rararerud_core/pipeline/constraints/plugin.hpp"

#include "rararerud_core/algorithm/integrator.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/pipeline/constraints/constraints.hpp"
#include "rararerud_core/pipeline/constraints/free_flow.hpp"
#include "rararerud_core/pipeline/constraints/island.hpp"
#include "rararerud_core/pipeline/inertia_force.hpp"
#include "rararerud_core/pipeline/plugin_set.hpp"
#include "rararerud_core/pipeline/taken_entry.hpp"
#include "rararerud_core/query.hpp"

#include "vorrik_utils/check.hpp"
#include "vorrik_utils/error.hpp"

#include <algorithm>

namespace rararerud_core::pipeline::constraints {

namespace {

namespace im = algorithm::impulse_method;
using ConstraintPluginSet = plugin_set::GenericPluginSet<plugin::ConstraintPlugin>;

namespace check = vorrik_utils::check;
using check::at;

// Both ranges are checked first because std::copy_n checks no bounds itself and would read or
// write past the end of a vector.
void copy_range(const std::vector<float>& from, std::uint64_t first, std::uint64_t count, std::vector<float>& to,
                std::uint64_t to_first) {
    check::range(first, count, from.size());
    check::range(to_first, count, to.size());
    std::copy_n(from.begin() + first, count, to.begin() + to_first);
}

/// Island-ordered velocities and accelerations back to the world's DOFs.
void scatter(const model::scene::LowPhyScene& scene, const island::ConstraintIslandHierarchy& hierarchy,
             const im::IslandedDynamicSystem& system, data::kinematics::DofKinematics& dofs) {
    // Running offset into the system's vectors, where the DOFs of the articulations lie back to
    // back in island order. If the first island holds articulations of 6 and 3 DOFs, they are read
    // from 0 and 6, and the next island starts at 9. It is therefore not reset between islands.
    std::uint64_t local = 0;
    for (const island::ConstraintIsland& island : hierarchy.islands) {
        for (std::uint64_t k = 0; k < island.num_articulation; ++k) {
            const island::IslandArticulation& entry = at(hierarchy.articulations, island.articulation_start + k);
            const auto& articulation = at(scene.articulations.articulations, entry.articulation);
            copy_range(system.v, local, articulation.num_dof, dofs.vel, articulation.dof_start);
            copy_range(system.acceleration, local, articulation.num_dof, dofs.acc, articulation.dof_start);
            local += articulation.num_dof;
        }
    }
}

// Records for each reported island which links it holds, as one half-open range per articulation:
// a start of 4 with 3 links gives (4, 7).
void report_island_links(const model::scene::LowPhyScene& scene, const island::ConstraintIslandHierarchy& hierarchy,
                         SolveConstraintsReport& report) {
    // Only islands present in both lists are filled in, so neither list is indexed past its end.
    const std::size_t count = std::min(report.islands.size(), hierarchy.islands.size());
    for (std::size_t k = 0; k < count; ++k) {
        const island::ConstraintIsland& island = hierarchy.islands[k];
        IslandSolveReport& entry = report.islands[k];
        // The report stays in the state from step to step, so the ranges of an earlier step have
        // to go before new ones are appended.
        entry.links.clear();
        for (std::uint64_t a = 0; a < island.num_articulation; ++a) {
            const auto& articulation = at(scene.articulations.articulations,
                                          at(hierarchy.articulations, island.articulation_start + a).articulation);
            entry.links.emplace_back(articulation.link_start, articulation.link_start + articulation.num_link);
        }
        entry.num_articulation = island.num_articulation;
    }
}

// Plug-in i owns the rows from offset i up to, but not including, offset i + 1. With offsets 0, 4,
// 4, 10, plug-in 0 has rows 0 to 3, plug-in 1 has none and plug-in 2 has rows 4 to 9. Hence both
// lists need one offset more than there are plug-ins, and a shorter list panics before any plug-in
// is called.
void hand_back_impulses(graph::StepContext ctx, const ConstraintData& system_data) {
    const auto& plugins = query::query<const ConstraintPluginSet>(ctx.model.components());
    const auto& offsets = ctx.pipeline.entries.get<ConstraintPluginData>();
    if (offsets.unilateral_offsets.size() < plugins.size() + 1 ||
        offsets.equality_offsets.size() < plugins.size() + 1) {
        vorrik_utils::panic("ConstraintPluginData holds {} and {} offsets for {} constraint plug-ins",
                            offsets.unilateral_offsets.size(), offsets.equality_offsets.size(), plugins.size());
    }
    for (std::size_t i = 0; i < plugins.size(); ++i) {
        const plugin::ConstraintPlugin& plugin = *plugins.plugins()[i];
        // An inactive plug-in is skipped but still counts in i, because the offsets follow the
        // position in the full plug-in set.
        if (!plugin.is_active(ctx.model)) continue;
        // The impulse vectors are passed whole, together with the row order, and the plug-in finds
        // its share through its two row ranges.
        ConstraintSolvedContext solved{
            .model = ctx.model,
            .unilateral_lambda = system_data.system.lambda,
            .unilateral_global_to_local = system_data.unilateral_order(),
            .unilateral_row_range = {offsets.unilateral_offsets[i], offsets.unilateral_offsets[i + 1]},
            .equality_lambda = system_data.system.eq_lambda,
            .equality_global_to_local = system_data.equality_order(),
            .equality_row_range = {offsets.equality_offsets[i], offsets.equality_offsets[i + 1]},
            .data = ctx.state,
            .pipeline = ctx.pipeline,
        };
        plugin.post_constraint_solved(solved);
    }
}

/// Positions from the solved velocities: one update from the step's start
/// pose, except for the articulations the inertia stage marked, which drift
/// along the free flow.
void integrate(graph::StepContext ctx, const model::scene::LowPhyScene& scene, float dt,
               data::kinematics::DofKinematics& dofs, vorrik_utils::mem::ObjectPools& mems) {
    const auto* inertia = ctx.state.components.find<inertia_force::InertiaMatrixBiasForce>();
    // The inertia stage empties `free_flow` in each run and sizes it only when it marks an
    // articulation, so an empty list means that none drifts and the plain update serves the whole
    // world.
    if (inertia == nullptr || inertia->free_flow.empty()) {
        algorithm::integrator::integrate_position(scene.links, scene.joints, dofs.vel, dofs.pos, dt);
        return;
    }
    free_flow::integrate(ctx, inertia->free_flow, inertia->mass_matrix, dt, dofs, mems);
}

}  // namespace

// Reads the backend from the environment; callers that already know the backend use the overload
// below, which does not touch the environment.
im::IslandSolveParams solve_params(const model::options::Options& options) {
    return solve_params(options, im::solver_backend_from_env());
}

im::IslandSolveParams solve_params(const model::options::Options& options, im::SolverBackend backend) {
    return {
        .options =
            {
                .max_iterations = options.max_iterations,
                .relaxation = options.relaxation,
                .tolerance = options.solver_tolerance,
                .solver_type = static_cast<solver::SolverType>(options.solver_type),
            },
        .dt = options.timestep,
        .backend = backend,
    };
}

void SolveConstraints::run_with_mems(graph::StepContext ctx, vorrik_utils::mem::ObjectPools& mems) const {
    const auto [scene, options, report_model] =
        query::query<const model::scene::LowPhyScene, const model::options::Options, const ConstraintsReportModel>(
            ctx.model.components());
    const bool reporting = report_model.flag != 0;
    // Reports of an earlier step must not be mistaken for this step's once reporting is switched
    // off.
    if (!reporting) remove_constraints_reports(ctx.state);

    {
        TakenEntry<ConstraintData, data::AnyPipelineData> system_data(ctx.pipeline.entries);
        const auto& hierarchy =
            query::query<const island::ConstraintIslandHierarchy>(std::as_const(ctx.pipeline.entries));
        // Stays null without reporting; the solver is passed the null as it is, and the link
        // report at the end is skipped.
        SolveConstraintsReport* report = nullptr;
        if (reporting) {
            if (!ctx.state.components.contains<SolveConstraintsReport>()) {
                ctx.state.components.insert(SolveConstraintsReport{});
            }
            report = &ctx.state.components.get_mut<SolveConstraintsReport>();
        }

        // The environment is read by the caller of the step or here, on the
        // thread stepping the world, and never by the solver's worker threads.
        const im::IslandSolveParams params =
            ctx.solver_backend ? solve_params(options, *ctx.solver_backend) : solve_params(options);
        system_data->system.solve(params, report);

        auto& dofs = query::query<data::kinematics::DofKinematics>(ctx.state.components);
        // Has to come before the position update, which advances the positions with the velocities
        // written here.
        scatter(scene, hierarchy, system_data->system, dofs);
        integrate(ctx, scene, options.timestep, dofs, mems);
        if (report != nullptr) report_island_links(scene, hierarchy, *report);
    }

    // The plug-ins run after the write-back, so the state they are given already holds the new
    // velocities and positions.
    TakenEntry<ConstraintData, data::AnyPipelineData> system_data(ctx.pipeline.entries);
    hand_back_impulses(ctx, *system_data);
}

}  // namespace rararerud_core::pipeline::constraints
