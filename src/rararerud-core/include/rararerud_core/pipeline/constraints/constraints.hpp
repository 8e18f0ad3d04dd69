#pragma once

// The step-scratch entries, world components and model switch shared by the
// constraint-building and constraint-solving stages.

#include "rararerud_core/algorithm/articulation_factors.hpp"
#include "rararerud_core/algorithm/impulse_method/islanded_system.hpp"
#include "rararerud_core/algorithm/impulse_method/report.hpp"
#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/model/model.hpp"
#include "rararerud_core/pipeline/constraints/buffer.hpp"
#include "rararerud_core/pipeline/constraints/constraint_data.hpp"

#include "vorrik_utils/mem/object.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace rararerud_core::pipeline::constraints {

/// The report switch (model component): when 0 the constraint reports are
/// removed from every world stepped; otherwise they are refreshed every step.
struct ConstraintsReportModel {
    std::uint8_t flag = 0;
};

/// Rows each constraint plug-in produced in the last step, by plug-in name
/// (world component, present while reporting is on). Plug-ins without rows of
/// a kind are absent from that kind's map; a later plug-in of the same name
/// replaces an earlier one's count.
struct BuildConstraintReport {
    std::unordered_map<std::string, std::uint64_t> equality_rows;
    std::unordered_map<std::string, std::uint64_t> unilateral_rows;
};

/// The last solve's statistics (world component, present while reporting is on).
using SolveConstraintsReport = algorithm::impulse_method::SolveConstraintsReport;
using IslandSolveReport = algorithm::impulse_method::IslandSolveReport;

/// Each constraint plug-in's share of the step's rows (step-scratch entry):
/// plug-in i owns the global rows [offsets[i], offsets[i + 1]) of each kind.
struct ConstraintPluginData {
    std::vector<std::uint64_t> unilateral_offsets;
    std::vector<std::uint64_t> equality_offsets;

    /// Both lists sized to the model's constraint plug-ins plus one, all 0.
    /// "Data not found: {}" for a model without a constraint plug-in set.
    void prepare_for_model(const model::Model& model);
};

/// What a plug-in's `build_constraints` receives. The plug-in appends its rows
/// to the two buffers; the scratch set does not hold them meanwhile.
struct ConstraintBuildContext {
    const model::Model& model;
    data::InstanceState& data;
    data::PipelineData& pipeline;
    vorrik_utils::mem::ObjectPools& mems;
    buffer::GenericConstraintBuffer<buffer::UnilateralForceParams>& unilateral;
    buffer::GenericConstraintBuffer<buffer::ForceParams>& equality;
    /// Each articulation's factor of the world's undamped mass matrix
    /// (`InertiaMatrixBiasForce`), keeping Lᵀ above the diagonal: made on
    /// first use in this step and shared by every plug-in and by the stage
    /// that writes the matrix.
    algorithm::ArticulationFactors& mass_factors;
    /// The model's time step.
    float dt;
};

/// Build-order rows [start, end) of one plug-in.
struct RowRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;

    friend bool operator==(const RowRange&, const RowRange&) = default;
};

/// What a plug-in's `post_constraint_solved` receives: the solved impulses of
/// all rows in island order, each build-order row's position among them, and
/// the plug-in's own build-order rows.
struct ConstraintSolvedContext {
    const model::Model& model;
    std::span<const float> unilateral_lambda;
    algorithm::impulse_method::RowOrder unilateral_global_to_local;
    RowRange unilateral_row_range;
    std::span<const float> equality_lambda;
    algorithm::impulse_method::RowOrder equality_global_to_local;
    RowRange equality_row_range;
    data::InstanceState& data;
    data::PipelineData& pipeline;
};

/// Removes the world's `BuildConstraintReport` and `SolveConstraintsReport`,
/// each if present.
void remove_constraints_reports(data::InstanceState& state);

}  // namespace rararerud_core::pipeline::constraints
