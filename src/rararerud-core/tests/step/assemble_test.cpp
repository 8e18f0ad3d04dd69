// Assembly of the islanded system from the rows of a step.

#include "step_fixture.hpp"

#include "test_support/panic.hpp"

#include "rararerud_core/pipeline/constraints/build.hpp"
#include "rararerud_core/pipeline/explicit_force.hpp"
#include "rararerud_core/pipeline/forward.hpp"
#include "rararerud_core/pipeline/implicit_damping_force.hpp"
#include "rararerud_core/pipeline/inertia_force.hpp"
#include "rararerud_core/pipeline/union.hpp"

#include <gtest/gtest.h>
#include <algebra_sparse/ltl.hpp>
#include <fmt/format.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace step_test;
namespace cs = rc::pipeline::constraints;
namespace im = rc::algorithm::impulse_method;
using rc::pipeline::constraints::buffer::DenseRow;
using rc::pipeline::constraints::buffer::ForceParams;
using rc::pipeline::constraints::buffer::UnilateralForceParams;

/// One damping term over `dofs` (weight 1 each), uniting their articulations
/// into one mass group in list order unless told not to.
class Damper final
    : public rc::pipeline::plugin_set::Plugin<Damper,
                                              rc::pipeline::implicit_damping_force::ImplicitDampingForcePlugin> {
public:
    // Passing `unite` as false still emits the damping term but leaves its DOFs in whatever mass
    // groups they had, which is how a test gets a row that spans two groups.
    explicit Damper(std::vector<std::uint64_t> dofs, bool unite = true) : dofs_(std::move(dofs)), unite_(unite) {}
    bool is_active(const rc::model::Model&) const override { return true; }
    void build_implicit_damping_forces(
        rc::pipeline::implicit_damping_force::ImplicitDampingContext& ctx) const override {
        std::vector<std::pair<std::uint64_t, float>> entries;
        for (std::uint64_t dof : dofs_) entries.emplace_back(dof, 1.0f);
        // The entries go in just as the list gives them, so `Damper({4, 0})` hands over DOF 4
        // before DOF 0 and leaves the ordering of columns to assembly.
        ctx.builder.add(entries, 0.5f);
    }
    // List order matters when uniting: the articulation of the first DOF becomes the root of the
    // merged group. `ThreeChains` relies on this by naming DOF 4 before DOF 0.
    void build_effective_mass_group(cs::island::UnionContext& ctx) const override {
        if (unite_) ctx.unite_dof_mass_group(dofs_);
    }

private:
    std::vector<std::uint64_t> dofs_;
    bool unite_;
};

/// Runs the stages before constraint building and empties the row buffers.
cs::AssemblyInputs prepare(World& world) {
    auto ctx = world.ctx();
    auto& mems = vorrik_utils::mem::mem_pool();
    // Kinematics come first because the later stages work from the poses and axes found here; the
    // islands and damping forces returned below exist only once the union and damping stages have
    // run.
    rc::pipeline::forward::ForwardKinematic{}.run(ctx);
    rc::pipeline::forward::ComputeDofWorldAxes{}.run(ctx);
    rc::pipeline::inertia_force::ComputeInertiaMatrixBiasForce{}.run_with_mems(ctx, mems);
    rc::pipeline::explicit_force::BuildExplicitForce{}.run_with_mems(ctx, mems);
    rc::pipeline::union_::UnionStage{}.run_with_mems(ctx, mems);
    rc::pipeline::implicit_damping_force::BuildImplicitDampingForce{}.run(ctx);
    // The constraint building stage is not run here, so its data entry has to be made by hand
    // before the row buffers are reached.
    world.pipeline.ensure<cs::ConstraintData>();
    auto& buffers = world.system_data().buffers;
    // Both buffers are sized by the world's velocity DOFs, since rows are pushed with world DOF
    // indices and become island-local only in assembly. Tests push after `prepare`, as this reset
    // would drop earlier rows.
    buffers.unilateral.reset(world.scene().num_dof_vel);
    buffers.equality.reset(world.scene().num_dof_vel);
    const auto& entries = world.pipeline.entries;
    return {
        world.scene(),
        entries.get<cs::island::ConstraintIslandHierarchy>(),
        world.state.components.get<rc::data::kinematics::DofKinematics>(),
        world.state.components.get<rc::pipeline::inertia_force::InertiaMatrixBiasForce>(),
        entries.get<rc::pipeline::explicit_force::ExplicitForceData>(),
        entries.get<rc::pipeline::implicit_damping_force::ImplicitDampingForces>(),
        entries.get<rc::pipeline::implicit_damping_force::MassGroupToDampingForces>(),
    };
}

// `tangent_friction` stays unset, so the row is a plain bounded one. A test that wants a friction
// row fills that field in afterwards, with the build index of the normal row that bounds it.
UnilateralForceParams limit_row(float lower, float upper) {
    UnilateralForceParams params;
    params.lambda_lower_bound = lower;
    params.lambda_upper_bound = upper;
    return params;
}

/// Two single-hinge pendulums: two islands of one DOF each.
World two_pendulums() {
    // Both pendulums hang from parent 0 and no plugin joins them, so each is its own articulation,
    // mass group and island. Masses and lengths differ to give unlike inertias: 1·1² = 1 and
    // 2·0.5² = 0.5.
    LowPhySceneBuilder builder(2);
    add_pendulum(builder, 1.0f, 1.0f);
    add_pendulum(builder, 2.0f, 0.5f, 0, Eigen::Vector3f(1.0f, 0.0f, 0.0f));
    return World(make_model(std::move(builder), step_options()));
}

// Rows are optional, but the DOF state, mass blocks and per-island offsets are not: an island
// without constraints still has to be integrated, so its share of the system must be filled in.
TEST(AssembleTest, WorldWithoutRowsStillGetsEveryIslandsDofsAndBlocks) {
    World world = two_pendulums();
    // The state is set before `prepare` so that its stages compute from these values, and each DOF
    // has its own number so that swapped islands would show.
    world.dofs().vel = {0.25f, -0.5f};
    world.dofs().acc = {1.0f, 2.0f};
    const cs::AssemblyInputs inputs = prepare(world);
    auto& out = world.system_data();
    cs::assemble_islanded_system(inputs, out, vorrik_utils::mem::mem_pool());

    const im::IslandedDynamicSystem& system = out.system;
    EXPECT_EQ(system.v, (std::vector<float>{0.25f, -0.5f}));
    EXPECT_EQ(system.acceleration, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(system.bias_force, inputs.inertia.bias_force);
    // m·l² about each pivot.
    ASSERT_EQ(system.mass_matrix.size(), 2u);
    EXPECT_FLOAT_EQ(system.mass_matrix[0], 1.0f);
    EXPECT_FLOAT_EQ(system.mass_matrix[1], 0.5f);
    // Each island writes its own run of offsets, starting again from 0 and one entry longer than
    // its number of mass groups. With one 1×1 block per island the runs are {0, 1} and {0, 1},
    // laid end to end.
    EXPECT_EQ(system.block_row_offsets, (std::vector<std::size_t>{0, 1, 0, 1}));
    EXPECT_EQ(system.block_element_offsets, (std::vector<std::size_t>{0, 1, 0, 1}));
    ASSERT_EQ(system.partitions.size(), 2u);
    EXPECT_EQ(system.partitions[1].dof_offset, 1u);
    // This offset counts entries of the runs above, not mass groups: island 0 has one group but
    // takes two entries, so island 1 starts at 2.
    EXPECT_EQ(system.partitions[1].massgroup_offset, 2u);
    EXPECT_EQ(system.partitions[1].mass_element_offset, 1u);
    // An island without rows still gets a matrix, with no rows in it, so that matrices can be
    // looked up by island index.
    EXPECT_EQ(system.unilateral.matrices.num_matrices(), 2u);
    EXPECT_EQ(system.equality.matrices.num_matrices(), 2u);
    EXPECT_TRUE(system.lambda.empty());
    EXPECT_TRUE(system.eq_lambda.empty());
    EXPECT_TRUE(out.unilateral_global_to_local.empty());
    EXPECT_TRUE(out.equality_local_to_global.empty());
}

// Build order here visits island 1, 0, 1, so assembly must regroup the rows and carry multipliers,
// bounds and friction references along with them.
TEST(AssembleTest, InterleavedRowsComeOutInIslandOrder) {
    World world = two_pendulums();
    const cs::AssemblyInputs inputs = prepare(world);
    auto& out = world.system_data();
    auto& unilateral = out.buffers.unilateral;
    const std::array<float, 1> one{1.0f};
    // Island 1, island 0, then island 1's friction row bound by row 0.
    unilateral.push(DenseRow{one, 1}, limit_row(0.0f, 10.0f), 0.1f);
    unilateral.push(DenseRow{one, 0}, limit_row(-1.0f, 0.0f), 0.2f);
    // The 0 in `TangentFriction` is a build index: it names the first row pushed, which belongs to
    // island 1 like the friction row itself.
    UnilateralForceParams friction = limit_row(0.0f, 0.0f);
    friction.tangent_friction = im::TangentFriction{0, 0.8f};
    unilateral.push(DenseRow{std::array<float, 1>{-2.0f}, 1}, friction, 0.3f);
    out.buffers.equality.push2(DenseRow{one, 1}, ForceParams{2.0f, 0.5f, 0.25f}, 0.4f);

    cs::assemble_islanded_system(inputs, out, vorrik_utils::mem::mem_pool());
    const im::IslandedDynamicSystem& system = out.system;
    // Local row 0 comes from build row 1 (island 0), then build rows 0 and 2 follow for island 1
    // in the order they were pushed. This swap is its own inverse, so the map the other way holds
    // the same numbers.
    EXPECT_EQ(out.unilateral_local_to_global, (std::vector<std::uint32_t>{1, 0, 2}));
    EXPECT_EQ(out.unilateral_global_to_local, (std::vector<std::uint32_t>{1, 0, 2}));
    // One equality row keeps its place: no map is held for it.
    EXPECT_TRUE(out.equality_local_to_global.empty());
    // `equality_order()` stands in for the missing map and answers with the identity, so callers
    // need not test whether a map is held.
    EXPECT_EQ(out.equality_order().at(0), 0u);
    // Starting multipliers move with their rows: pushed as 0.1, 0.2, 0.3, they are read through
    // the order 1, 0, 2.
    EXPECT_EQ(system.lambda, (std::vector<float>{0.2f, 0.1f, 0.3f}));
    EXPECT_EQ(system.eq_lambda, (std::vector<float>{0.4f}));
    EXPECT_EQ(system.unilateral.lambda_lower_bound, (std::vector<float>{-1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(system.partitions[0].num_unilateral_rows, 1u);
    EXPECT_EQ(system.partitions[1].unilateral_row_offset, 1u);
    EXPECT_EQ(system.partitions[1].num_unilateral_rows, 2u);
    // Island 0 has no equality rows and so takes no space, which leaves island 1 starting at 0 as
    // well.
    EXPECT_EQ(system.partitions[1].equality_row_offset, 0u);
    EXPECT_EQ(system.partitions[1].num_equality_rows, 1u);
    // The friction row names its normal row by its index within island 1.
    ASSERT_TRUE(system.unilateral.tangent_friction[2].is_tangent());
    // Build row 0 became local row 1, and island 1's rows start at 1, so the index is 1 − 1 = 0.
    EXPECT_EQ(system.unilateral.tangent_friction[2].normal_jacobi_index, 0u);
    EXPECT_FLOAT_EQ(system.unilateral.tangent_friction[2].friction, 0.8f);
    // Columns are island-local: both pendulums' DOF is column 0 of its island.
    const auto island1 = system.unilateral.matrices.view(1);
    EXPECT_EQ(island1.nrows(), 2u);
    EXPECT_EQ(island1.row(1).indices[0], 0u);
    EXPECT_EQ(island1.row(1).values[0], -2.0f);
    EXPECT_EQ(system.equality.position_error, (std::vector<float>{0.25f}));
}

// When build order already is island order, nothing has to be permuted and the row storage passes
// to the system instead. Until it is taken back, the buffer must refuse reads of what it no longer
// holds.
TEST(AssembleTest, RowsInIslandOrderAreLentToTheIslandsAndTakenBack) {
    World world = two_pendulums();
    const cs::AssemblyInputs inputs = prepare(world);
    auto& out = world.system_data();
    auto& unilateral = out.buffers.unilateral;
    // Island 0, then island 1's normal row and its friction row bound by build row 1.
    unilateral.push(DenseRow{std::array<float, 1>{1.5f}, 0}, limit_row(-1.0f, 0.0f), 0.2f);
    unilateral.push(DenseRow{std::array<float, 1>{1.0f}, 1}, limit_row(0.0f, 10.0f), 0.1f);
    UnilateralForceParams friction = limit_row(0.0f, 0.0f);
    // The normal row is build row 1 here, so its build index differs from its index within the
    // island (0) and a missed conversion would be caught.
    friction.tangent_friction = im::TangentFriction{1, 0.8f};
    unilateral.push(DenseRow{std::array<float, 1>{-2.0f}, 1}, friction, 0.3f);
    // One equality row per island, in island order.
    auto& equality = out.buffers.equality;
    equality.push2(DenseRow{std::array<float, 1>{3.0f}, 0}, ForceParams{2.0f, 0.5f, 0.25f}, 0.4f);
    equality.push2(DenseRow{std::array<float, 1>{4.0f}, 1}, ForceParams{1.5f, 0.125f, -0.75f}, 0.6f);

    cs::assemble_islanded_system(inputs, out, vorrik_utils::mem::mem_pool());
    const im::IslandedDynamicSystem& system = out.system;
    // The remaining checks only make sense on the lending path, so the test stops here if the rows
    // were copied.
    ASSERT_TRUE(unilateral.entries_lent());
    EXPECT_EQ(test_support::panic_message([&] { (void)unilateral.row(0); }),
              "row 0's entries are lent to the islanded system until the next build");
    EXPECT_EQ(system.lambda, (std::vector<float>{0.2f, 0.1f, 0.3f}));
    EXPECT_EQ(system.unilateral.lambda_upper_bound, (std::vector<float>{0.0f, 10.0f, 0.0f}));
    // Island 1's friction row names its normal row by its index within the island.
    ASSERT_TRUE(system.unilateral.tangent_friction[2].is_tangent());
    // Island 0 holds one row, so build row 1 becomes 1 − 1 = 0. The conversion is needed even
    // though the rows themselves did not move.
    EXPECT_EQ(system.unilateral.tangent_friction[2].normal_jacobi_index, 0u);
    const std::array<std::vector<float>, 2> values{std::vector<float>{1.5f}, std::vector<float>{1.0f, -2.0f}};
    for (std::size_t island = 0; island < 2; ++island) {
        const auto matrix = system.unilateral.matrices.view(island);
        ASSERT_EQ(matrix.nrows(), values[island].size());
        for (std::size_t r = 0; r < matrix.nrows(); ++r) {
            const auto row = matrix.row(r);
            // Lent entries still have their columns rewritten: island 1's rows were pushed for
            // world DOF 1 and read as column 0.
            EXPECT_EQ(std::vector<std::size_t>(row.indices.begin(), row.indices.end()), (std::vector<std::size_t>{0}));
            EXPECT_EQ(row.values[0], values[island][r]);
        }
    }

    // The parameters are lent too, and no row map is held.
    ASSERT_TRUE(unilateral.params_lent());
    EXPECT_EQ(test_support::panic_message([&] { (void)unilateral.params_at(2); }),
              "row 2's entries are lent to the islanded system until the next build");
    // Multipliers are not part of the loan: `lambda_at` still answers for the same row whose
    // parameters were just refused.
    EXPECT_EQ(unilateral.lambda_at(2), 0.3f);
    EXPECT_TRUE(out.unilateral_global_to_local.empty());
    EXPECT_EQ(out.unilateral_order().at(2), 2u);
    ASSERT_TRUE(equality.entries_lent());
    ASSERT_TRUE(equality.params_lent());
    EXPECT_EQ(test_support::panic_message([&] { (void)equality.params_at(1); }),
              "row 1's entries are lent to the islanded system until the next build");
    EXPECT_TRUE(out.equality_global_to_local.empty());
    EXPECT_EQ(system.equality.inv_eff_mass_scale, (std::vector<float>{2.0f, 1.5f}));
    EXPECT_EQ(system.equality.inv_eff_mass_add, (std::vector<float>{0.5f, 0.125f}));
    EXPECT_EQ(system.equality.position_error, (std::vector<float>{0.25f, -0.75f}));
    EXPECT_EQ(system.eq_lambda, (std::vector<float>{0.4f, 0.6f}));
    EXPECT_EQ(system.equality.matrices.view(1).row(0).values[0], 4.0f);

    // Taking back empties the system's arrays and refills the buffers, so anything that needs the
    // assembled matrices has to read them before this call. `system` refers to `out.system` and
    // therefore sees them go.
    cs::take_back_lent_entries(out);
    EXPECT_FALSE(unilateral.entries_lent());
    EXPECT_FALSE(unilateral.params_lent());
    EXPECT_EQ(unilateral.row(2).values[0], -2.0f);
    EXPECT_TRUE(system.unilateral.matrices.values.empty());
    EXPECT_TRUE(system.unilateral.tangent_friction.empty());
    // Taken back as pushed: the friction row names its normal row in build order.
    ASSERT_TRUE(unilateral.params_at(2).tangent_friction.has_value());
    // The island's row offset is added back: 0 + 1 = 1, the build index given at the push. Left
    // island-local, it would name build row 0, which belongs to the other island.
    EXPECT_EQ(unilateral.params_at(2).tangent_friction->normal_jacobi_index, 1u);
    EXPECT_EQ(unilateral.params_at(1).lambda_upper_bound, 10.0f);
    EXPECT_FALSE(equality.params_lent());
    EXPECT_TRUE(system.equality.position_error.empty());
    // The three equality parameters sit in separate arrays while lent, so this checks that they
    // are gathered again into the right row: row 1's, not row 0's.
    const ForceParams taken = equality.params_at(1);
    EXPECT_EQ(taken.inv_eff_mass_scale, 1.5f);
    EXPECT_EQ(taken.inv_eff_mass_add, 0.125f);
    EXPECT_EQ(taken.position_error, -0.75f);
    EXPECT_EQ(equality.row(0).values[0], 3.0f);
}

// Three two-link chains. A damper listing articulation 2 before 0 makes 2 the
// root of their mass group, and a constraint between links of 1 and 0 joins
// all three in one island whose DOFs come in the order 1, 0, 2: ascending
// world DOFs of articulations 0 and 1 map to descending island columns.
struct ThreeChains {
    World world;

    /// With `lone`, a fourth articulation, a pendulum of DOF 6, makes an island of its own.
    static World make(bool lone = false) {
        LowPhySceneBuilder builder(2);
        for (int a = 0; a < 3; ++a) {
            // Articulation `a` gets links 2a + 1 and 2a + 2 and DOFs 2a and 2a + 1, with the
            // second link hanging from the first. Link 0 stands for the world.
            const std::uint64_t upper = add_pendulum(builder, 1.0f, 1.0f, 0, Eigen::Vector3f(2.0f * a, 0.0f, 0.0f));
            add_pendulum(builder, 1.0f, 1.0f, upper, Eigen::Vector3f(0.0f, 0.0f, -1.0f));
        }
        if (lone) add_pendulum(builder, 1.0f, 1.0f, 0, Eigen::Vector3f(8.0f, 0.0f, 0.0f));
        Plugins plugins;
        // Link 3 is the first link of articulation 1 and link 1 that of articulation 0. This joins
        // islands only; articulation 1 keeps a mass group of its own.
        plugins.constraints.add(UniteLinks({{3, 1}}));
        // DOF 4 is articulation 2's first and DOF 0 articulation 0's first, so this term puts
        // chains 0 and 2 in one mass group.
        plugins.damping.add(Damper({4, 0}));
        return World(make_model(std::move(builder), step_options(), 0, std::move(plugins)));
    }

    explicit ThreeChains(bool lone = false) : world(make(lone)) {}
};

// A row given in ascending world DOFs can come out descending once mapped to island columns.
// Assembly has to reorder indices and values together.
TEST(AssembleTest, RowsWithDescendingIslandColumnsAreSortedNotRefused) {
    ThreeChains chains;
    const cs::AssemblyInputs inputs = prepare(chains.world);
    ASSERT_EQ(inputs.hierarchy.islands.size(), 1u);
    // This order is what makes the test bite. DOF 1 sits at position 3 and DOF 2 at position 0;
    // were the island in world order, the row below would already be sorted.
    ASSERT_EQ(inputs.hierarchy.island_dof_index, (std::vector<std::uint64_t>{2, 3, 0, 1, 4, 5}));
    auto& out = chains.world.system_data();
    const std::array<std::pair<std::uint64_t, float>, 2> entries{{{1, 3.0f}, {2, 5.0f}}};
    out.buffers.unilateral.push(entries, limit_row(0.0f, 1.0f), 0.0f);
    out.buffers.equality.push2(entries, ForceParams{}, 0.0f);

    cs::assemble_islanded_system(inputs, out, vorrik_utils::mem::mem_pool());
    // World entries (1, 3.0) and (2, 5.0) map to columns 3 and 0, and sorting gives columns {0, 3}
    // with values {5.0, 3.0}. Both row kinds must agree.
    for (const auto* matrices : {&out.system.unilateral.matrices, &out.system.equality.matrices}) {
        const auto row = matrices->view(0).row(0);
        EXPECT_EQ(std::vector<std::size_t>(row.indices.begin(), row.indices.end()), (std::vector<std::size_t>{0, 3}));
        EXPECT_EQ(std::vector<float>(row.values.begin(), row.values.end()), (std::vector<float>{5.0f, 3.0f}));
    }
}

// Sorting and the island check must also hold when rows are out of island order and have to be
// copied, not only when they stay in place.
TEST(AssembleTest, RowsCopiedIslandByIslandAreSortedAndCheckedToo) {
    ThreeChains chains(true);
    const cs::AssemblyInputs inputs = prepare(chains.world);
    // Articulations are stored in hierarchy order, so a world articulation index goes through
    // `articulation_position` first. The test looks the island numbers up instead of assuming
    // them.
    const auto island_of = [&](std::uint64_t articulation) {
        return inputs.hierarchy.articulations[inputs.hierarchy.articulation_position[articulation]].island;
    };
    const std::uint64_t chained = island_of(0);
    const std::uint64_t lone = island_of(3);
    ASSERT_EQ(inputs.hierarchy.islands.size(), 2u);
    ASSERT_NE(chained, lone);
    auto& out = chains.world.system_data();
    const std::array<float, 1> one{1.0f};
    const std::array<std::pair<std::uint64_t, float>, 2> descending{{{1, 3.0f}, {2, 5.0f}}};
    // The later island's row first: the rows do not keep build order.
    if (lone > chained) out.buffers.unilateral.push(DenseRow{one, 6}, limit_row(0.0f, 1.0f), 0.5f);
    out.buffers.unilateral.push(descending, limit_row(0.0f, 2.0f), 0.25f);
    // Exactly one of the two conditional pushes runs. With the chains in island 0 the lone row
    // goes first, with them in island 1 it goes last; either way the build order runs against the
    // islands.
    if (lone < chained) out.buffers.unilateral.push(DenseRow{one, 6}, limit_row(0.0f, 1.0f), 0.5f);

    cs::assemble_islanded_system(inputs, out, vorrik_utils::mem::mem_pool());
    // Lent entries would mean the copying path was never taken and the checks below would prove
    // nothing about it.
    ASSERT_FALSE(out.buffers.unilateral.entries_lent());
    const auto row = out.system.unilateral.matrices.view(chained).row(0);
    EXPECT_EQ(std::vector<std::size_t>(row.indices.begin(), row.indices.end()), (std::vector<std::size_t>{0, 3}));
    EXPECT_EQ(std::vector<float>(row.values.begin(), row.values.end()), (std::vector<float>{5.0f, 3.0f}));
    const auto alone = out.system.unilateral.matrices.view(lone).row(0);
    EXPECT_EQ(std::vector<std::size_t>(alone.indices.begin(), alone.indices.end()), (std::vector<std::size_t>{0}));
    EXPECT_EQ(out.system.lambda[out.system.partitions[chained].unilateral_row_offset], 0.25f);
    EXPECT_EQ(out.system.unilateral.lambda_upper_bound[out.system.partitions[lone].unilateral_row_offset], 1.0f);

    // A row reaching into the other island is refused as the writers refuse it.
    out.buffers.unilateral.reset(inputs.scene.num_dof_vel);
    // DOF 0 belongs to the chains and DOF 6 to the lone pendulum. The row's first DOF settles
    // which island it counts for, so the message names the chained island first.
    const std::array<std::pair<std::uint64_t, float>, 2> both{{{0, 1.0f}, {6, 1.0f}}};
    if (lone > chained) out.buffers.unilateral.push(DenseRow{one, 6}, limit_row(0.0f, 1.0f), 0.0f);
    out.buffers.unilateral.push(both, limit_row(0.0f, 1.0f), 0.0f);
    if (lone < chained) out.buffers.unilateral.push(DenseRow{one, 6}, limit_row(0.0f, 1.0f), 0.0f);
    // The message gives the build index of the bad row: 1 when the lone row was pushed ahead of
    // it, otherwise 0.
    const std::uint64_t g = lone > chained ? 1 : 0;
    EXPECT_EQ(test_support::panic_message(
                  [&] { cs::assemble_islanded_system(inputs, out, vorrik_utils::mem::mem_pool()); }),
              fmt::format("constraint row {} couples islands {} and {}", g, chained, lone));
}

// Sharing a mass group puts chains 0 and 2 in one dense block but must not link them in the
// elimination tree, where each chain keeps its own root.
TEST(AssembleTest, GroupedArticulationsKeepTheirOwnEliminationTrees) {
    ThreeChains chains;
    const cs::AssemblyInputs inputs = prepare(chains.world);
    auto& out = chains.world.system_data();
    cs::assemble_islanded_system(inputs, out, vorrik_utils::mem::mem_pool());

    // Island order 1 | 0, 2 (one group): each chain's second DOF hangs from
    // its first, counted from the start of its group block.
    constexpr std::size_t none = algebra_sparse::kNoParent;
    EXPECT_EQ(out.system.elimination_parents, (std::vector<std::size_t>{none, 0, none, 0, none, 2}));
    // The groups have 2 and 4 DOFs, giving row offsets 0, 2, 6. Blocks are stored as full squares,
    // so the elements advance by 2·2 = 4 and then 4·4 = 16.
    EXPECT_EQ(out.system.block_row_offsets, (std::vector<std::size_t>{0, 2, 6}));
    EXPECT_EQ(out.system.block_element_offsets, (std::vector<std::size_t>{0, 4, 20}));
    // The damper's row over DOFs 4 and 0, with group-local columns ascending.
    ASSERT_EQ(out.system.damping.size(), 1u);
    const auto force = out.system.damping.view(0, 1).force(0);
    // The group's DOFs are 0, 1, 4, 5, which makes DOF 0 column 0 and DOF 4 column 2. The damper
    // listed them the other way round.
    EXPECT_EQ(std::vector<std::size_t>(force.indices.begin(), force.indices.end()), (std::vector<std::size_t>{0, 2}));
    // The 1 is the place of the group block within the island, not one of the articulations 0 and
    // 2 that the row touches.
    EXPECT_EQ(out.system.damping.articulation_indices, (std::vector<std::size_t>{1}));
    // The second group block holds chain 0's block, zeros, then chain 2's.
    const float* block = out.system.mass_matrix.data() + 4;
    const auto& source = inputs.inertia.mass_matrix;
    const auto& articulations = inputs.scene.articulations.articulations;
    EXPECT_EQ(block[0 * 4 + 0], source[articulations[0].mass_matrix_offset]);
    EXPECT_EQ(block[1 * 4 + 0], source[articulations[0].mass_matrix_offset + 1]);
    // Chain 2's 2×2 block starts at row 2, column 2 of the 4×4 group block, so row 3, column 2 is
    // its off-diagonal element.
    EXPECT_EQ(block[3 * 4 + 2], source[articulations[2].mass_matrix_offset + 2]);
    // Row 2, column 0 pairs DOFs 4 and 0, the very ones the damper couples. It stays zero because
    // the coupling is held in `damping` and not added to the mass matrix.
    EXPECT_EQ(block[2 * 4 + 0], 0.0f);
    EXPECT_EQ(block[0 * 4 + 3], 0.0f);
}

TEST(AssembleTest, RowReachingIntoAnotherIslandIsAnInvariant) {
    World world = two_pendulums();
    const cs::AssemblyInputs inputs = prepare(world);
    auto& out = world.system_data();
    const std::array<float, 2> both{1.0f, 1.0f};
    // A dense row covers consecutive DOFs from its start, so two values from DOF 0 reach DOF 1,
    // which is island 1's.
    out.buffers.unilateral.push(DenseRow{both, 0}, limit_row(0.0f, 1.0f), 0.0f);
    EXPECT_EQ(
        test_support::panic_message([&] { cs::assemble_islanded_system(inputs, out, vorrik_utils::mem::mem_pool()); }),
        "constraint row 0 couples islands 0 and 1");
}

TEST(AssembleTest, DampingRowOutsideItsMassGroupIsAnInvariant) {
    LowPhySceneBuilder builder(2);
    add_pendulum(builder, 1.0f, 1.0f);
    add_pendulum(builder, 1.0f, 1.0f, 0, Eigen::Vector3f(1.0f, 0.0f, 0.0f));
    Plugins plugins;
    // Without the union, DOFs 0 and 1 stay in groups 0 and 1 while the term still covers both. It
    // is filed under the group of its first DOF, and DOF 1 is the one reported.
    plugins.damping.add(Damper({0, 1}, false));
    World world(make_model(std::move(builder), step_options(), 0, std::move(plugins)));
    const cs::AssemblyInputs inputs = prepare(world);
    EXPECT_EQ(test_support::panic_message(
                  [&] { cs::assemble_islanded_system(inputs, world.system_data(), vorrik_utils::mem::mem_pool()); }),
              "implicit damping row 0 reaches DOF 1 outside its mass group 0");
}

TEST(AssembleTest, InconsistentIslandLayoutsAreInvariants) {
    using Hierarchy = cs::island::ConstraintIslandHierarchy;
    // Each case breaks one field of a sound layout with two islands of one group and one DOF.
    // Dropping an island leaves 1 articulation placed where 2 are expected; giving island 1 two
    // groups, starting from group 1, asks for groups up to 1 + 2 = 3 when only 2 exist.
    const std::vector<std::pair<std::string, std::function<void(Hierarchy&)>>> cases{
        // A group block too small for its articulation's block.
        {"Matrix slicing out of bounds.", [](Hierarchy& h) { h.mass_groups[1].num_dof = 0; }},
        // An articulation left out of every island.
        {"assertion `left == right` failed\n  left: 1\n right: 2", [](Hierarchy& h) { h.islands.pop_back(); }},
        // Islands reaching past the hierarchy's groups.
        {"range end index 3 out of range for slice of length 2", [](Hierarchy& h) { h.islands[1].num_mass_group = 2; }},
    };
    for (const auto& [message, breakage] : cases) {
        // A new world for each case keeps a half-finished assembly from one panic out of the next.
        World world = two_pendulums();
        const cs::AssemblyInputs inputs = prepare(world);
        // The damage is done to a copy, and every other input is passed on unchanged, so the
        // message can only come from the altered layout.
        Hierarchy broken = inputs.hierarchy;
        breakage(broken);
        const cs::AssemblyInputs bad{
            inputs.scene,         broken, inputs.dofs, inputs.inertia, inputs.explicit_forces, inputs.damping_forces,
            inputs.damping_groups};
        EXPECT_EQ(test_support::panic_message(
                      [&] { cs::assemble_islanded_system(bad, world.system_data(), vorrik_utils::mem::mem_pool()); }),
                  message);
    }
}

}  // namespace
