/*
 * Registers the stages of one simulation step in the compute graph, each with the stages it has to
 * wait for. The first template argument is the stage itself, the others are its prerequisites.
 */
#include "rararerud_core/pipeline/default_pipeline.hpp"

#include "rararerud_core/pipeline/clear.hpp"
#include "rararerud_core/pipeline/constraints/build.hpp"
#include "rararerud_core/pipeline/constraints/solve.hpp"
#include "rararerud_core/pipeline/explicit_force.hpp"
#include "rararerud_core/pipeline/forward.hpp"
#include "rararerud_core/pipeline/implicit_damping_force.hpp"
#include "rararerud_core/pipeline/inertia_force.hpp"
#include "rararerud_core/pipeline/union.hpp"

namespace rararerud_core::pipeline {

void add_default_stages(graph::ComputeGraph<graph::StepContext>& graph) {
    using clear::ClearAccumulatedForce;
    using constraints::BuildConstraints;
    using constraints::SolveConstraints;
    using explicit_force::BuildExplicitForce;
    using forward::ComputeDofWorldAxes;
    using forward::ForwardKinematic;
    using implicit_damping_force::BuildImplicitDampingForce;
    using inertia_force::ComputeInertiaMatrixBiasForce;
    using union_::UnionStage;

    graph.add<ForwardKinematic>({});
    graph.add<ComputeDofWorldAxes, ForwardKinematic>({});
    graph.add<ComputeInertiaMatrixBiasForce, ForwardKinematic>({});
    graph.add<BuildExplicitForce, ComputeInertiaMatrixBiasForce, ComputeDofWorldAxes>({});
    graph.add<UnionStage, ComputeDofWorldAxes>({});
    // This stage reads the mass groups of the island hierarchy, which must be in place by then.
    graph.add<BuildImplicitDampingForce, ComputeDofWorldAxes, UnionStage>({});
    graph.add<BuildConstraints, ComputeDofWorldAxes, ComputeInertiaMatrixBiasForce, BuildExplicitForce,
              BuildImplicitDampingForce, UnionStage>({});
    // The inertia stage is named here too because the position update after the solve reads its
    // mass matrix and free-flow marks.
    graph.add<SolveConstraints, BuildConstraints, ComputeInertiaMatrixBiasForce, BuildExplicitForce>({});
    // By now the explicit-force stage, which reads the applied forces, has run.
    graph.add<ClearAccumulatedForce, SolveConstraints>({});
}

}  // namespace rararerud_core::pipeline
