// Constraint plug-ins inside a step: their rows, row ranges, report entries,
// solved impulses and the mass-matrix factors they share.

#include "step_fixture.hpp"

#include "rararerud_core/pipeline/inertia_force.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace step_test;
namespace cs = rc::pipeline::constraints;

/// What the post-solve hooks of a world's plug-ins saw (a world component).
struct SolvedLog {
    struct Call {
        std::string plugin;
        cs::RowRange unilateral;
        cs::RowRange equality;
        std::vector<float> impulses;
    };
    std::vector<Call> calls;
};

/// Pushes one unilateral row per DOF of `dofs`, each bounding the DOF's
/// impulse to [lower, upper], and logs what its post-solve hook receives.
class RowMaker final : public rc::pipeline::plugin_set::Plugin<RowMaker, cs::plugin::ConstraintPlugin> {
public:
    RowMaker(std::string label, std::vector<std::uint64_t> dofs, bool active = true, bool named = true)
        : label_(std::move(label)), dofs_(std::move(dofs)), active_(active), named_(named) {}

    std::string_view name() const override { return named_ ? std::string_view(label_) : "unnamed"; }
    bool is_active(const rc::model::Model&) const override { return active_; }
    void build_constraint_island(cs::island::UnionContext&) const override {}

    void build_constraints(cs::ConstraintBuildContext& ctx) const {
        for (std::uint64_t dof : dofs_) {
            cs::buffer::UnilateralForceParams params;
            params.lambda_lower_bound = -1.0f;
            params.lambda_upper_bound = 1.0f;
            const std::array<std::pair<std::uint64_t, float>, 1> entry{{{dof, 1.0f}}};
            ctx.unilateral.push(entry, params, 0.0f);
        }
    }

    void post_constraint_solved(cs::ConstraintSolvedContext& ctx) const {
        if (!ctx.data.components.contains<SolvedLog>()) ctx.data.components.insert(SolvedLog{});
        SolvedLog::Call call{label_, ctx.unilateral_row_range, ctx.equality_row_range, {}};
        for (std::uint64_t g = ctx.unilateral_row_range.start; g < ctx.unilateral_row_range.end; ++g) {
            call.impulses.push_back(ctx.unilateral_lambda[ctx.unilateral_global_to_local.at(g)]);
        }
        ctx.data.components.get_mut<SolvedLog>().calls.push_back(std::move(call));
    }

private:
    std::string label_;
    std::vector<std::uint64_t> dofs_;
    bool active_;
    bool named_;
};

/// What each plug-in of a build saw of the shared factors (a world component).
struct FactorLog {
    struct Read {
        const void* factor;
        /// Largest |Lᵀ L − M| over the articulation's block of this step's M.
        float error;
        float scale;
    };
    std::vector<Read> reads;
};

/// Reads articulation 0's factor from the build's shared factors.
class FactorReader final : public rc::pipeline::plugin_set::Plugin<FactorReader, cs::plugin::ConstraintPlugin> {
public:
    bool is_active(const rc::model::Model&) const override { return true; }
    void build_constraint_island(cs::island::UnionContext&) const override {}

    void build_constraints(cs::ConstraintBuildContext& ctx) const {
        const auto& art = ctx.model.components().get<rc::model::scene::LowPhyScene>().articulations.articulations.at(0);
        const auto& mass = ctx.data.components.get<rc::pipeline::inertia_force::InertiaMatrixBiasForce>().mass_matrix;
        const auto* ltl = ctx.mass_factors.factor(0);
        ASSERT_NE(ltl, nullptr);
        const auto n = static_cast<Eigen::Index>(art.num_dof);
        const Eigen::MatrixXf l = ltl->factor().triangularView<Eigen::Lower>();
        const Eigen::Map<const Eigen::MatrixXf> m(mass.data() + art.mass_matrix_offset, n, n);
        ctx.data.components.get_mut<FactorLog>().reads.push_back(
            {ltl, (l.transpose() * l - m).cwiseAbs().maxCoeff(), m.cwiseAbs().maxCoeff()});
    }
};

/// Three pendulums; plug-ins a (rows on DOFs 2 and 0), b (inactive), c (no
/// rows) and d (a row on DOF 1).
World world_with_row_makers(std::uint8_t report, bool unnamed = false) {
    LowPhySceneBuilder builder(2);
    for (int i = 0; i < 3; ++i) add_pendulum(builder, 1.0f, 1.0f, 0, Eigen::Vector3f(2.0f * float(i), 0.0f, 0.0f));
    Plugins plugins;
    plugins.constraints.add(RowMaker("a", {2, 0}, true, !unnamed));
    plugins.constraints.add(RowMaker("b", {1}, false));
    plugins.constraints.add(RowMaker("c", {}));
    plugins.constraints.add(RowMaker("d", {1}, true, !unnamed));
    return World(make_model(std::move(builder), step_options(), report, std::move(plugins)));
}

TEST(PluginHooksTest, EachPluginOwnsItsRowsAndGetsTheirImpulses) {
    World world = world_with_row_makers(1);
    world.dofs().pos = {0.5f, -0.5f, 0.5f};
    world.step();

    const auto& offsets = world.pipeline.entries.get<cs::ConstraintPluginData>();
    EXPECT_EQ(offsets.unilateral_offsets, (std::vector<std::uint64_t>{0, 2, 2, 2, 3}));
    EXPECT_EQ(offsets.equality_offsets, (std::vector<std::uint64_t>{0, 0, 0, 0, 0}));
    const auto& report = world.state.components.get<cs::BuildConstraintReport>();
    EXPECT_EQ(report.unilateral_rows.size(), 2u);
    EXPECT_EQ(report.unilateral_rows.at("a"), 2u);
    EXPECT_EQ(report.unilateral_rows.at("d"), 1u);
    EXPECT_TRUE(report.equality_rows.empty());

    // The inactive plug-in is not called; the one without rows gets empty ranges.
    const auto& calls = world.state.components.get<SolvedLog>().calls;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].plugin, "a");
    EXPECT_EQ(calls[0].unilateral, (cs::RowRange{0, 2}));
    EXPECT_EQ(calls[1].plugin, "c");
    EXPECT_EQ(calls[1].unilateral, (cs::RowRange{2, 2}));
    EXPECT_EQ(calls[2].plugin, "d");
    EXPECT_EQ(calls[2].unilateral, (cs::RowRange{2, 3}));
    // Each row held its DOF still: the impulse cancels one step of gravity's
    // torque m·g·l·sin(q)·dt, within the ±1 bounds.
    const float dt = 0.01f;
    EXPECT_NEAR(calls[0].impulses[0], 9.81f * std::sin(0.5f) * dt, 1e-4f);
    EXPECT_NEAR(calls[0].impulses[1], 9.81f * std::sin(0.5f) * dt, 1e-4f);
    EXPECT_NEAR(calls[2].impulses[0], -9.81f * std::sin(0.5f) * dt, 1e-4f);
    for (float v : world.dofs().vel) EXPECT_NEAR(v, 0.0f, 1e-5f);
}

// Two plug-ins of one build get the same factor of each articulation, made
// from that step's mass matrix: a double pendulum's changes with its elbow.
TEST(PluginHooksTest, PluginsOfOneBuildShareTheStepsMassMatrixFactor) {
    LowPhySceneBuilder builder(2);
    const std::uint64_t upper = add_pendulum(builder, 1.0f, 1.0f);
    add_pendulum(builder, 0.5f, 0.8f, upper, Eigen::Vector3f(0.0f, 0.0f, -1.0f));
    Plugins plugins;
    plugins.constraints.add(FactorReader{});
    plugins.constraints.add(FactorReader{});
    World world(make_model(std::move(builder), step_options(), 0, std::move(plugins)));
    world.state.components.insert(FactorLog{});
    std::vector<float> upper_left;
    for (const auto& pose : {std::vector<float>{0.3f, 0.1f}, std::vector<float>{-0.7f, 2.2f}}) {
        world.dofs().pos = pose;
        world.step();
        const auto& mass = world.state.components.get<rc::pipeline::inertia_force::InertiaMatrixBiasForce>().mass_matrix;
        upper_left.push_back(mass.at(world.scene().articulations.articulations.at(0).mass_matrix_offset));
    }
    EXPECT_GT(upper_left[0] - upper_left[1], 0.5f);
    const auto& reads = world.state.components.get<FactorLog>().reads;
    ASSERT_EQ(reads.size(), 4u);
    for (std::size_t build = 0; build < 2; ++build) {
        SCOPED_TRACE(build);
        EXPECT_EQ(reads[2 * build].factor, reads[2 * build + 1].factor);
        for (std::size_t k = 2 * build; k < 2 * build + 2; ++k) EXPECT_LT(reads[k].error, 1e-5f * reads[k].scale);
    }
}

// A turning floating body's factor is made before the build, for its
// velocity terms half a step on; the build's plug-ins read that one, which
// must be of the whole matrix, armature included, and of this step's pose.
TEST(PluginHooksTest, PluginsReadTheFactorOfATurningFloatingBodyMadeForItsHalfStep) {
    LowPhySceneBuilder builder(2);
    const std::uint64_t base =
        add_free_body(builder, body(2.0f, Eigen::Vector3f(0.02f, -0.01f, 0.05f), Eigen::Vector3f(0.05f, 0.04f, 0.02f)));
    LowLinkDesc arm = link(base, rc::model::joint::kHinge, at(Eigen::Vector3f(0.0f, 0.0f, 0.2f)),
                           body(1.2f, Eigen::Vector3f(0.06f, 0.0f, 0.15f), Eigen::Vector3f(0.02f, 0.03f, 0.006f)),
                           Eigen::Vector3f::UnitX());
    arm.armature = 0.5f;
    builder.add_link(arm);
    Plugins plugins;
    plugins.constraints.add(FactorReader{});
    World world(make_model(std::move(builder), step_options(), 0, std::move(plugins)));
    world.state.components.insert(FactorLog{});
    std::vector<float> arm_diagonal;
    for (const float elbow : {0.3f, 2.1f}) {
        world.dofs().pos.back() = elbow;
        for (float& v : world.dofs().vel) v = 3.0f;
        world.step();
        ASSERT_FALSE(world.state.components.get<rc::pipeline::inertia_force::InertiaMatrixBiasForce>()
                         .half_step_correction.empty());
        const auto& mass = world.state.components.get<rc::pipeline::inertia_force::InertiaMatrixBiasForce>().mass_matrix;
        arm_diagonal.push_back(mass.back());
    }
    EXPECT_GT(arm_diagonal[0], 0.5f);
    const auto& reads = world.state.components.get<FactorLog>().reads;
    ASSERT_EQ(reads.size(), 2u);
    for (const auto& read : reads) EXPECT_LT(read.error, 1e-5f * read.scale);
}

TEST(PluginHooksTest, PluginsOfOneNameShareTheLatersCount) {
    World world = world_with_row_makers(1, true);
    world.step();
    const auto& report = world.state.components.get<cs::BuildConstraintReport>();
    ASSERT_EQ(report.unilateral_rows.size(), 1u);
    EXPECT_EQ(report.unilateral_rows.at("unnamed"), 1u);
}

TEST(PluginHooksTest, DisabledConstraintsRunNoPlugin) {
    World world = world_with_row_makers(0);
    world.model.components_mut().get_mut<rc::model::options::Options>().disable_constraints = true;
    world.step();
    EXPECT_EQ(world.system_data().buffers.unilateral.num_rows(), 0u);
    EXPECT_TRUE(world.system_data().system.lambda.empty());
    EXPECT_EQ(world.pipeline.entries.get<cs::ConstraintPluginData>().unilateral_offsets,
              (std::vector<std::uint64_t>{0, 0, 0, 0, 0}));
}

}  // namespace
