/*
 * Builds the constraint rows of one step and hands them to the islanded system. The active
 * plug-ins append, in set order, to one unilateral and one equality buffer, and the growth of each
 * buffer becomes the offsets that tell which rows belong to which plug-in. Lent entries must come
 * back before the buffers are reset, and assembly runs last because it reads what the plug-ins
 * left in the buffers and the pipeline.
 */
#include "rararerud_core/pipeline/constraints/build.hpp"
#include "rararerud_core/pipeline/constraints/plugin.hpp"

#include "rararerud_core/model/options.hpp"
#include "rararerud_core/pipeline/constraints/constraint_data.hpp"
#include "rararerud_core/pipeline/mass_matrix_factors.hpp"
#include "rararerud_core/pipeline/plugin_set.hpp"
#include "rararerud_core/pipeline/taken_entry.hpp"
#include "rararerud_core/query.hpp"

#include "vorrik_utils/error.hpp"

#include <algorithm>
#include <string>

namespace rararerud_core::pipeline::constraints {

namespace {

using ConstraintPluginSet = plugin_set::GenericPluginSet<plugin::ConstraintPlugin>;

/// The report of this step, emptied, or none when reporting is off.
BuildConstraintReport* prepare_report(data::InstanceState& state, bool reporting) {
    // With reporting off, the solve report is removed along with the build report, so no counts
    // from an earlier step stay in the state.
    if (!reporting) {
        remove_constraints_reports(state);
        return nullptr;
    }
    if (!state.components.contains<BuildConstraintReport>()) state.components.insert(BuildConstraintReport{});
    auto& report = state.components.get_mut<BuildConstraintReport>();
    // The report outlives the step, so both maps are cleared; otherwise a plug-in that adds no
    // rows now would still show its old count.
    report.equality_rows.clear();
    report.unilateral_rows.clear();
    return &report;
}

// The offsets are created on first use and then kept between steps, sized from the plug-in set of
// the model they were prepared for.
ConstraintPluginData& plugin_offsets(data::PipelineData& pipeline, const model::Model& model, std::size_t plugins) {
    if (!pipeline.entries.contains<ConstraintPluginData>()) {
        ConstraintPluginData offsets;
        offsets.prepare_for_model(model);
        pipeline.entries.insert(std::move(offsets));
    }
    auto& offsets = pipeline.entries.get_mut<ConstraintPluginData>();
    // The build loop writes up to index plugins, so both arrays need one slot more than there are
    // plug-ins: three plug-ins need four offsets.
    if (offsets.unilateral_offsets.size() < plugins + 1 || offsets.equality_offsets.size() < plugins + 1) {
        vorrik_utils::panic("ConstraintPluginData holds {} and {} offsets for {} constraint plug-ins",
                            offsets.unilateral_offsets.size(), offsets.equality_offsets.size(), plugins);
    }
    return offsets;
}

// A zero count is not stored, so a missing name means no rows. If two plug-ins share a name, the
// later non-zero count replaces the earlier one.
void set_row_count(std::unordered_map<std::string, std::uint64_t>& rows, std::string_view name, std::uint64_t count) {
    if (count > 0) rows.insert_or_assign(std::string(name), count);
}

}  // namespace

void BuildConstraints::run_with_mems(graph::StepContext ctx, vorrik_utils::mem::ObjectPools& mems) const {
    const auto [scene, options, report_model, plugins] =
        query::query<const model::scene::LowPhyScene, const model::options::Options, const ConstraintsReportModel,
                     const ConstraintPluginSet>(ctx.model.components());
    BuildConstraintReport* report = prepare_report(ctx.state, report_model.flag != 0);

    ctx.pipeline.ensure<ConstraintData>();
    ctx.pipeline.ensure<explicit_force::ExplicitForceData>();
    ctx.pipeline.ensure<implicit_damping_force::ImplicitDampingForces>();
    ctx.pipeline.ensure<implicit_damping_force::MassGroupToDampingForces>();
    ConstraintPluginData& offsets = plugin_offsets(ctx.pipeline, ctx.model, plugins.size());

    // Held apart so that plug-ins can borrow the buffers and the rest of the
    // scratch at once.
    TakenEntry<ConstraintData, data::AnyPipelineData> system_data(ctx.pipeline.entries);
    auto& unilateral = system_data->buffers.unilateral;
    auto& equality = system_data->buffers.equality;
    // The islanded system of the previous step may still hold the row entries, so they are
    // reclaimed before reset prepares the buffers for new rows.
    take_back_lent_entries(*system_data);
    unilateral.reset(scene.num_dof_vel);
    equality.reset(scene.num_dof_vel);

    // Boxed world components stay in place while the plug-ins add their own.
    const auto [dofs, inertia] =
        query::query<const data::kinematics::DofKinematics, const inertia_force::InertiaMatrixBiasForce>(
            std::as_const(ctx.state.components));
    // One factor per articulation and step, whichever stages and plug-ins
    // ask for it; the next step's matrix is factored afresh.
    ctx.pipeline.ensure<MassMatrixFactors>();
    // Taken out of the pipeline for the same reason as the constraint data: plug-ins receive the
    // pipeline and a reference to these factors in one context.
    TakenEntry<MassMatrixFactors, data::AnyPipelineData> step_factors(ctx.pipeline.entries);
    // Declared after step_factors and so destroyed before it, which means finish() still has a
    // valid object to work on. It also runs when a plug-in throws.
    const struct Finish {
        MassMatrixFactors& factors;
        ~Finish() { factors.finish(); }
    } finish{*step_factors};
    algorithm::ArticulationFactors& mass_factors = step_factors->of(scene, inertia.mass_matrix);

    // No plug-in runs here, but the offsets persist between steps and must be zeroed so that every
    // plug-in gets an empty range. Assembly below still runs, as it also takes the inertia and the
    // forces.
    if (options.disable_constraints) {
        std::fill(offsets.unilateral_offsets.begin(), offsets.unilateral_offsets.end(), 0);
        std::fill(offsets.equality_offsets.begin(), offsets.equality_offsets.end(), 0);
    } else {
        offsets.unilateral_offsets[0] = 0;
        offsets.equality_offsets[0] = 0;
        for (std::size_t i = 0; i < plugins.size(); ++i) {
            const plugin::ConstraintPlugin& plugin = *plugins.plugins()[i];
            // A plug-in's share is measured by how far the buffers grow, not by what it reports.
            // An inactive plug-in adds zero rows but keeps its slot, so index i matches the set's
            // order.
            const std::uint64_t unilateral_before = unilateral.num_rows();
            const std::uint64_t equality_before = equality.num_rows();
            if (plugin.is_active(ctx.model)) {
                ConstraintBuildContext build_ctx{ctx.model, ctx.state,     ctx.pipeline,    mems,
                                                 unilateral, equality, mass_factors, options.timestep};
                plugin.build_constraints(build_ctx);
            }
            const std::uint64_t unilateral_added = unilateral.num_rows() - unilateral_before;
            const std::uint64_t equality_added = equality.num_rows() - equality_before;
            if (report != nullptr) {
                set_row_count(report->unilateral_rows, plugin.name(), unilateral_added);
                set_row_count(report->equality_rows, plugin.name(), equality_added);
            }
            // Running sums: plug-in i owns the rows from offset i up to, but not including, offset
            // i + 1. Plug-ins adding 4, 0 and 3 rows give 0, 4, 4, 7.
            offsets.unilateral_offsets[i + 1] = offsets.unilateral_offsets[i] + unilateral_added;
            offsets.equality_offsets[i + 1] = offsets.equality_offsets[i] + equality_added;
        }
    }

    // Queried only after the plug-ins have run, so assembly sees whatever they wrote to these
    // entries. The island hierarchy is not ensured in this function, so it has to be in the
    // pipeline by now.
    const auto& entries = std::as_const(ctx.pipeline.entries);
    const AssemblyInputs inputs{
        scene,
        query::query<const island::ConstraintIslandHierarchy>(entries),
        dofs,
        inertia,
        query::query<const explicit_force::ExplicitForceData>(entries),
        query::query<const implicit_damping_force::ImplicitDampingForces>(entries),
        query::query<const implicit_damping_force::MassGroupToDampingForces>(entries),
        ctx.solver_backend,
    };
    assemble_islanded_system(inputs, *system_data, mems);
}

}  // namespace rararerud_core::pipeline::constraints
