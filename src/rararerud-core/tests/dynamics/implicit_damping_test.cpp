/*
 * Builds small articulated worlds, runs the union stage and then the implicit damping stage, and
 * compares the resulting lists with values worked out by hand. A term is one coefficient plus a
 * run of DOF and weight entries, filed under a mass group. Terms come from damped joints, from a
 * plug-in, or from direct calls on the builder. The direct-call tests run both stages first,
 * because the builder appends to the lists those stages leave behind and takes the island
 * hierarchy as an input.
 */
#include "../support/model_fixture.hpp"

#include "rararerud_core/pipeline/union.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <ranges>
#include <vector>

namespace dynamics_test {
namespace {

using namespace test_support;

using rc::pipeline::constraints::island::ConstraintIslandHierarchy;
using rc::pipeline::constraints::island::NONE;
using rc::pipeline::constraints::island::UnionContext;
using rc::pipeline::implicit_damping_force::BuildImplicitDampingForce;
using rc::pipeline::implicit_damping_force::ImplicitDampingContext;
using rc::pipeline::implicit_damping_force::ImplicitDampingForceBuilder;
using rc::pipeline::implicit_damping_force::ImplicitDampingForcePlugin;
using rc::pipeline::implicit_damping_force::ImplicitDampingForces;
using rc::pipeline::implicit_damping_force::MassGroupToDampingForces;
using Entries = std::vector<std::pair<std::uint64_t, float>>;
using Node = std::pair<std::uint64_t, std::uint64_t>;

/// Terms over DOFs of possibly several articulations, united into one mass group.
class Damper final : public rc::pipeline::plugin_set::Plugin<Damper, ImplicitDampingForcePlugin> {
public:
    explicit Damper(std::vector<Entries> terms) : terms_(std::move(terms)) {}
    bool is_active(const rc::model::Model&) const override { return true; }
    void build_implicit_damping_forces(ImplicitDampingContext& ctx) const override {
        for (const Entries& term : terms_) ctx.builder.add(term, 1.5f);
    }
    // Merges the DOFs of each term so that a term spanning two articulations belongs to a single
    // mass group. The projection hands over the DOF index and drops the weight, so an entry with
    // weight 0 still joins its articulation to the others.
    void build_effective_mass_group(UnionContext& ctx) const override {
        for (const Entries& term : terms_) ctx.unite_dof_mass_group(term, &Entries::value_type::first);
    }

private:
    std::vector<Entries> terms_;
};

rc::model::scene_builder::SpringDesc damping(float d) { return {0.0f, d, 0.0f, 0}; }

/// Articulation 0: three hinges with force dampings 2.0, 0.5 and 0; then
/// articulation 1, a single undamped hinge.
LowPhySceneBuilder damped_chain() {
    LowPhySceneBuilder b(2);
    // Parent 0 is the world link. The loop hangs each hinge on the previous one, giving DOFs 0, 1
    // and 2; the last hinge starts from the world again, so it opens a second articulation with
    // DOF 3.
    std::uint64_t parent = 0;
    for (const float d : {2.0f, 0.5f, 0.0f}) {
        auto desc = hinge(parent, at({1, 0, 0}), body(1.0f, {0.5f, 0, 0}, {0.1f, 0.1f, 0.1f}));
        desc.spring = damping(d);
        parent = b.add_link(desc);
    }
    b.add_link(hinge(0, at({0, 2, 0}), body(1.0f, {0.5f, 0, 0}, {0.1f, 0.1f, 0.1f})));
    return b;
}

struct Terms {
    const ImplicitDampingForces& forces;
    const MassGroupToDampingForces& groups;
};

// The union stage has to come first, since the damping stage panics without the hierarchy. The
// returned members refer into the pipeline entries of w, so they are valid only while w lives.
Terms run(World& w) {
    rc::pipeline::union_::UnionStage{}.run_with_mems(w.ctx(), vorrik_utils::mem::mem_pool());
    BuildImplicitDampingForce{}.run(w.ctx());
    return {w.pipeline.entries.get<ImplicitDampingForces>(), w.pipeline.entries.get<MassGroupToDampingForces>()};
}

/// The terms filed under group g, in list order.
std::vector<std::uint64_t> group_terms(const MassGroupToDampingForces& groups, std::size_t g) {
    std::vector<std::uint64_t> out;
    // Each node pairs a term index with the index of the next node, and NONE ends the chain. An
    // empty group has NONE as its head, so the loop body does not run and the result is empty.
    for (std::uint64_t node = groups.group_lists.at(g).first; node != NONE; node = groups.term_nodes.at(node).second) {
        out.push_back(groups.term_nodes[node].first);
    }
    return out;
}

TEST(ImplicitDamping, JointForceDampingGivesOneTermPerDampedDof) {
    World w(make_model(damped_chain()));
    const auto [forces, groups] = run(w);
    EXPECT_EQ(forces.coefficients, (std::vector<float>{2.0f, 0.5f}));
    EXPECT_EQ(forces.entry_dofs, (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(forces.entry_weights, (std::vector<float>{1.0f, 1.0f}));
    // Term t owns the entries from offset t up to offset t + 1, so two terms of one entry give 0,
    // 1, 2. The undamped DOFs 2 and 3 add no term, though num_dofs still counts them.
    EXPECT_EQ(forces.entry_offsets, (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_EQ(forces.num_dofs, 4u);
    ASSERT_EQ(groups.group_lists.size(), 2u);
    EXPECT_EQ(group_terms(groups, 0), (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(groups.group_lists[1], (Node{NONE, NONE}));
}

TEST(ImplicitDamping, BallJointDampingCoversItsThreeDofs) {
    LowPhySceneBuilder b(2);
    b.add_link(link(0, rc::model::joint::kBall, at({0, 0, 0}), body(1.0f, {0, 0, -1}, {0.1f, 0.1f, 0.1f})));
    World w(make_model(std::move(b)));
    auto& scene = w.model.components_mut().get_mut<rc::model::scene::LowPhyScene>();
    // The damping is written into the scene before the stages run. One value per joint has to fan
    // out into three terms, one for each rotational DOF.
    scene.joint_force_dampings[0] = 0.75f;
    const auto [forces, groups] = run(w);
    EXPECT_EQ(forces.coefficients, (std::vector<float>{0.75f, 0.75f, 0.75f}));
    EXPECT_EQ(forces.entry_dofs, (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_EQ(group_terms(groups, 0), (std::vector<std::uint64_t>{0, 1, 2}));
}

TEST(ImplicitDamping, DisableDampingLeavesNoTerms) {
    auto options = base_options();
    options.disable_damping = true;
    World w(make_model(damped_chain(), options));
    const auto [forces, groups] = run(w);
    EXPECT_TRUE(forces.coefficients.empty());
    // The leading 0 stays even with no terms, which keeps the rule that there is one more offset
    // than there are terms. Likewise each of the two mass groups keeps its list head, set to NONE.
    EXPECT_EQ(forces.entry_offsets, (std::vector<std::uint64_t>{0}));
    EXPECT_EQ(groups.group_lists, (std::vector<Node>(2, Node{NONE, NONE})));
    EXPECT_TRUE(groups.term_nodes.empty());
}

TEST(ImplicitDamping, UnstoredFirstEntryStillDecidesTheMassGroup) {
    rc::model::Model model = make_model(damped_chain());
    // Articulation 1 (DOF 3) and articulation 0 (DOF 2) in one mass group.
    model.components_mut().get_mut<DampingPluginSet>().add(Damper({{{3, 0.0f}, {2, -2.0f}}, {{3, 1.0f}}}));
    World w(std::move(model));
    const auto [forces, groups] = run(w);
    // The first plug-in term names DOFs 3 and 2, so the two articulations collapse into one group
    // although the weight on DOF 3 is 0.
    ASSERT_EQ(groups.group_lists.size(), 1u);
    EXPECT_EQ(forces.coefficients, (std::vector<float>{2.0f, 0.5f, 1.5f, 1.5f}));
    EXPECT_EQ(forces.entry_dofs, (std::vector<std::uint64_t>{0, 1, 2, 3}));
    // The joint terms come first, then the plug-in's. Term 2 keeps just DOF 2 with -2.0, because
    // its zero weight on DOF 3 is dropped; term 3 stores DOF 3 with 1.0.
    EXPECT_EQ(forces.entry_weights, (std::vector<float>{1.0f, 1.0f, -2.0f, 1.0f}));
    EXPECT_EQ(group_terms(groups, 0), (std::vector<std::uint64_t>{0, 1, 2, 3}));
}

TEST(ImplicitDamping, TermWithoutStorableWeightIsNotRecorded) {
    World w(make_model(damped_chain()));
    run(w);
    auto& forces = w.pipeline.entries.get_mut<ImplicitDampingForces>();
    auto& groups = w.pipeline.entries.get_mut<MassGroupToDampingForces>();
    const auto& hierarchy = w.pipeline.entries.get<ConstraintIslandHierarchy>();
    const ImplicitDampingForces forces_before = forces;
    const auto nodes_before = groups.term_nodes;
    ImplicitDampingForceBuilder builder{w.scene(), forces, groups, hierarchy};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Weights of magnitude 1e-4 and NaN are all left out, so no entry remains and add returns an
    // empty optional.
    EXPECT_FALSE(builder.add(Entries{{0, 1e-4f}, {1, -1e-4f}, {2, nan}}, 1.0f));
    EXPECT_FALSE(builder.add(Entries{}, 1.0f));
    EXPECT_EQ(forces.coefficients, forces_before.coefficients);
    EXPECT_EQ(forces.entry_dofs, forces_before.entry_dofs);
    EXPECT_EQ(forces.entry_offsets, forces_before.entry_offsets);
    EXPECT_EQ(groups.term_nodes, nodes_before);
    // Consecutive DOFs with a weight list, through the same entry point.
    const std::array<float, 2> weights{0.5f, 0.25f};
    const auto consecutive = std::views::iota(std::size_t{0}, weights.size()) |
                             std::views::transform([&](std::size_t i) { return std::pair{1 + i, weights[i]}; });
    // The view yields the pairs (1, 0.5) and (2, 0.25). Terms 0 and 1 already exist, so the new
    // index is 2, and the rejected calls above have used up no index.
    EXPECT_EQ(builder.add(consecutive, 4.0f), std::optional<std::uint64_t>(2));
    EXPECT_EQ(group_terms(groups, 0), (std::vector<std::uint64_t>{0, 1, 2}));
}

// A plug-in's DOF beyond the rows fails before the term is recorded, also
// when earlier entries of the term were already appended.
TEST(ImplicitDamping, DofOutsideTheRowsIsAnIndexErrorThatRecordsNothing) {
    World w(make_model(damped_chain()));
    run(w);
    auto& forces = w.pipeline.entries.get_mut<ImplicitDampingForces>();
    auto& groups = w.pipeline.entries.get_mut<MassGroupToDampingForces>();
    const auto& hierarchy = w.pipeline.entries.get<ConstraintIslandHierarchy>();
    const ImplicitDampingForces forces_before = forces;
    const auto nodes_before = groups.term_nodes;
    ImplicitDampingForceBuilder builder{w.scene(), forces, groups, hierarchy};
    // The rows cover DOFs 0 to 3, so 4 is the first index out of range. Here two good entries
    // precede it and have to be rolled back.
    EXPECT_THROW(builder.add(Entries{{0, 1.0f}, {1, 1.0f}, {4, 1.0f}}, 1.0f), rc::IndexError);
    // The range check applies even to an entry whose weight of 0 would not be stored.
    EXPECT_THROW(builder.add(Entries{{0, 1.0f}, {7, 0.0f}}, 1.0f), rc::IndexError);
    EXPECT_THROW(builder.add(Entries{{4, 1.0f}}, 1.0f), rc::IndexError);
    EXPECT_EQ(forces.coefficients, forces_before.coefficients);
    EXPECT_EQ(forces.entry_dofs, forces_before.entry_dofs);
    EXPECT_EQ(forces.entry_weights, forces_before.entry_weights);
    EXPECT_EQ(forces.entry_offsets, forces_before.entry_offsets);
    EXPECT_EQ(groups.term_nodes, nodes_before);
}

TEST(ImplicitDamping, NeedsTheIslandHierarchy) {
    World w(make_model(damped_chain()));
    try {
        // The union stage is skipped on purpose, so the lookup of the hierarchy has to panic with
        // its full type name.
        BuildImplicitDampingForce{}.run(w.ctx());
        FAIL();
    } catch (const vorrik_utils::Panic& e) {
        EXPECT_STREQ(e.what(),
                     "Data not found: \"rararerud_core::pipeline::constraints::island::ConstraintIslandHierarchy\"");
    }
}

}  // namespace
}  // namespace dynamics_test
