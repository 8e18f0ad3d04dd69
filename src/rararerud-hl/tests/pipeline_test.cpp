/*
 * Finishes a pipeline builder and compares the compiled stage graphs, depth by depth, with the
 * expected stage names. A stage sits deeper than the stages it depends on, and stages without an
 * order between them may share a depth. The second test hooks an extra stage into the step graph
 * before finishing.
 */
#include <rararerud_hl/pipeline.hpp>

#include <rararerud_core/pipeline/constraints/build.hpp>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace rararerud_hl::pipeline;

// Stage names by compiled depth, counted from the root.
std::map<std::uint32_t, std::vector<std::string>> levels(const StageGraph& graph) {
    std::map<std::uint32_t, std::vector<std::string>> by_depth;
    // Depths are unsigned, so the subtraction below relies on the first entry of the order having
    // the smallest depth; a smaller one later would wrap around.
    const std::uint32_t root = graph.order().front().second;
    for (const auto& [id, depth] : graph.order()) by_depth[depth - root].push_back(graph.nodes().get(id)->name);
    // Sorting makes the comparison independent of the order of stages within one depth.
    for (auto& [depth, stage_names] : by_depth) std::sort(stage_names.begin(), stage_names.end());
    return by_depth;
}

struct PluginStage {
    void run(rararerud_core::graph::StepContext) const {}
};

TEST(PipelineBuilder, TheDefaultGraphsRunTheirStagesByDepth) {
    const Pipelines pipelines = PipelineBuilder().finish();
    using Levels = std::map<std::uint32_t, std::vector<std::string>>;
    EXPECT_EQ(levels(pipelines.step), (Levels{{0, {"ForwardKinematic"}},
                                              {1, {"ComputeDofWorldAxes", "ComputeInertiaMatrixBiasForce"}},
                                              {2, {"BuildExplicitForce", "UnionStage"}},
                                              {3, {"BuildImplicitDampingForce"}},
                                              {4, {"BuildConstraints"}},
                                              {5, {"SolveConstraints"}},
                                              {6, {"ClearAccumulatedForce"}}}));
    EXPECT_EQ(levels(pipelines.forward_kinematic), (Levels{{0, {"ForwardKinematic"}}, {1, {"ComputeDofWorldAxes"}}}));
    EXPECT_EQ(levels(pipelines.inertia_bias_force),
              (Levels{{0, {"ForwardKinematic"}}, {1, {"ComputeInertiaMatrixBiasForce"}}}));
    EXPECT_FALSE(pipelines.step.need_recompile());
}

TEST(PipelineBuilder, APluginStageAfterBuildConstraintsSharesTheSolversDepth) {
    PipelineBuilder builder;
    builder.step.add<PluginStage, rararerud_core::pipeline::constraints::BuildConstraints>({});
    const Pipelines pipelines = std::move(builder).finish();
    const auto by_depth = levels(pipelines.step);
    // BuildConstraints is at depth 4, so a stage depending on it alone lands at 5, beside the
    // solver, and ClearAccumulatedForce stays at 6.
    EXPECT_EQ(by_depth.at(5), (std::vector<std::string>{"PluginStage", "SolveConstraints"}));
    EXPECT_EQ(by_depth.at(6), std::vector<std::string>{"ClearAccumulatedForce"});
}

}  // namespace
