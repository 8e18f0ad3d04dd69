/*
 * Adds contact handling to a model and its stages to a step graph. Installation puts the contact
 * modules on the model and registers the constraint plugin that turns contacts into solver rows.
 * The graph functions fix the order in which these run: broad phase, collision, explicit forces
 * and islands, then contact forces after the constraint solve, then the report. A default graph
 * with all of this is built once and shared.
 */
#include "rararerud_collision/builder.hpp"

#include "rararerud_collision/low/force.hpp"
#include "rararerud_collision/low/model.hpp"
#include "rararerud_collision/low/report.hpp"
#include "rararerud_collision/plugin.hpp"

#include "rararerud_broadphase/impls/builder.hpp"
#include "rararerud_broadphase/impls/plugin.hpp"
#include "rararerud_core/pipeline/clear.hpp"
#include "rararerud_core/pipeline/constraints/plugin.hpp"
#include "rararerud_core/pipeline/constraints/solve.hpp"
#include "rararerud_core/pipeline/default_pipeline.hpp"
#include "rararerud_core/pipeline/explicit_force.hpp"
#include "rararerud_core/pipeline/plugin_set.hpp"
#include "rararerud_core/pipeline/union.hpp"

namespace rararerud_collision::builder {

namespace {

namespace rc = rararerud_core;
using Graph = rc::graph::ComputeGraph<rc::graph::StepContext>;

// Two or more directions make a pyramid, so with the limit checked by `install_contact_handling`
// the counts 2 to 5 end up here as Pyramid.
low::model::FrictionModel friction_model_of(std::uint64_t count) {
    if (count == 0) return low::model::FrictionModel::None;
    if (count == 1) return low::model::FrictionModel::Cone;
    return low::model::FrictionModel::Pyramid;
}

}  // namespace

void install_contact_handling(rc::model::Model& model, const ContactSceneOptions& options) {
    // Checked before any module or plugin is added, so a rejected count leaves the model as it
    // was.
    if (options.friction_model > 5) throw ContactCompileError("Friction model does not allowed more than 5!");
    auto& plugins = model.components_mut().get_mut<
        rc::pipeline::plugin_set::GenericPluginSet<rc::pipeline::constraints::plugin::ConstraintPlugin>>();
    low::model::ContactModel contact;
    contact.friction_model = friction_model_of(options.friction_model);
    // The raw count is kept beside the model, since Pyramid alone does not tell 3 directions from
    // 4.
    contact.direction_count = options.friction_model;
    model.add_module(contact);
    model.add_module(low::model::CollisionOptions{options.override_contact_margin, options.sdf_iterations,
                                                  options.sdf_initpoints});
    // The shapes and the reference overlaps start empty; `ContactModelBuilder::build` replaces
    // both after this call.
    model.add_module(low::model::ComplexLowCollisionShapes{});
    model.add_module(low::model::ReferenceOverlaps{});
    plugins.add(plugin::BuildContactConstraints{});
}

void add_collision_stage(Graph& graph) {
    graph.add<plugin::CollisionStage, rararerud_broadphase::impls::plugin::BroadPhase>({});
}

void add_contact_stages(Graph& graph) {
    add_collision_stage(graph);
    // Islands are united over the links of the detected contacts, so the union stage has to wait
    // for this step's collision results.
    graph.add_dep<rc::pipeline::explicit_force::BuildExplicitForce, plugin::CollisionStage>();
    graph.add_dep<rc::pipeline::union_::UnionStage, plugin::CollisionStage>();
    graph.add<low::force::ComputeContactForces, rc::pipeline::constraints::SolveConstraints>({});
    graph.add<low::report::ContactReportStage, low::force::ComputeContactForces>({});
    // Forces are cleared last, after the contact forces and their report, not in registration order.
    graph.add_dep<rc::pipeline::clear::ClearAccumulatedForce, low::report::ContactReportStage>();
}

const rc::sim::StepGraph& contact_step_graph() {
    // A function-local static: the first call builds and compiles the graph, and later calls
    // return the same one.
    static const rc::sim::StepGraph graph = [] {
        rc::sim::StepGraph g;
        rc::pipeline::add_default_stages(g);
        rararerud_broadphase::impls::builder::add_broad_phase_stages(g);
        add_contact_stages(g);
        g.compile();
        return g;
    }();
    return graph;
}

}  // namespace rararerud_collision::builder
