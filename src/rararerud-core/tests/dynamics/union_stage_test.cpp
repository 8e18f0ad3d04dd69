/*
 * Runs UnionStage on small worlds and checks which articulations end up in the same island and
 * mass group. The plug-ins defined here report couplings through UnionContext, which unites
 * articulations in the forests held by ConstraintData; the stage then leaves the result as a
 * ConstraintIslandHierarchy in the world's pipeline entries. Most tests build a world with
 * model_with, call run and compare the output of islands_of. The scenes come from chains, whose
 * articulations differ in length so that DOF and matrix sizes tell them apart.
 */
#include "../support/model_fixture.hpp"
#include "test_support/panic.hpp"

#include "rararerud_core/pipeline/constraints/constraint_data.hpp"
#include "rararerud_core/pipeline/default_pipeline.hpp"
#include "rararerud_core/pipeline/union.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace dynamics_test {
namespace {

using namespace test_support;

using rc::pipeline::constraints::ConstraintData;
using rc::pipeline::constraints::island::ConstraintIslandHierarchy;
using rc::pipeline::constraints::island::UnionContext;
using rc::pipeline::constraints::plugin::ConstraintPlugin;
using rc::pipeline::implicit_damping_force::ImplicitDampingContext;
using rc::pipeline::implicit_damping_force::ImplicitDampingForcePlugin;
using rc::pipeline::union_::UnionStage;

/// Constraints between pairs of links, optionally switched off.
class LinkPairs final : public rc::pipeline::plugin_set::Plugin<LinkPairs, ConstraintPlugin> {
public:
    LinkPairs(std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs, bool active = true)
        : pairs_(std::move(pairs)), active_(active) {}
    bool is_active(const rc::model::Model&) const override { return active_; }
    void build_constraint_island(UnionContext& ctx) const override {
        // A pair may name link 0, the world, which joins nothing.
        for (const auto& [a, b] : pairs_) ctx.unite_two_link_constraint(a, b);
    }

private:
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs_;
    bool active_;
};

struct TendonEntry {
    std::uint64_t dof;
    float coefficient;
};

/// A tendon constraint over DOFs.
class Tendon final : public rc::pipeline::plugin_set::Plugin<Tendon, ConstraintPlugin> {
public:
    explicit Tendon(std::vector<TendonEntry> entries) : entries_(std::move(entries)) {}
    bool is_active(const rc::model::Model&) const override { return true; }
    void build_constraint_island(UnionContext& ctx) const override {
        // The member pointer tells the context where to find the DOF in an entry, so tendon and
        // damper entries can have different types.
        ctx.unite_dof_constraint(entries_, &TendonEntry::dof);
    }

private:
    std::vector<TendonEntry> entries_;
};

/// A tendon damper: one implicit term over DOFs.
class TendonDamper final : public rc::pipeline::plugin_set::Plugin<TendonDamper, ImplicitDampingForcePlugin> {
public:
    explicit TendonDamper(std::vector<std::pair<std::uint64_t, float>> entries) : entries_(std::move(entries)) {}
    bool is_active(const rc::model::Model&) const override { return true; }
    void build_implicit_damping_forces(ImplicitDampingContext& ctx) const override { ctx.builder.add(entries_, 3.0f); }
    // Implicit damping couples the DOFs inside the mass matrix itself, so its articulations need
    // one shared dense block and not just a common island.
    void build_effective_mass_group(UnionContext& ctx) const override {
        ctx.unite_dof_mass_group(entries_, &std::pair<std::uint64_t, float>::first);
    }

private:
    std::vector<std::pair<std::uint64_t, float>> entries_;
};

/// `n` articulations, articulation i a chain of i + 1 hinges (DOFs 0, 1-2, 3-5, ...).
LowPhySceneBuilder chains(std::size_t n) {
    LowPhySceneBuilder b(2);
    for (std::size_t i = 0; i < n; ++i) {
        // Each chain starts again from link 0, the world, which makes it a new articulation. Links
        // are numbered in the order they are added: chain 0 is link 1, chain 1 is links 2 and 3,
        // chain 2 is links 4 to 6, so first_link(2) = 1 + 2*3/2 = 4.
        std::uint64_t parent = 0;
        for (std::size_t k = 0; k <= i; ++k) {
            parent = b.add_link(hinge(parent, at({1, 0, 0}), body(1.0f, {0.5f, 0, 0}, {0.1f, 0.1f, 0.1f})));
        }
    }
    return b;
}

/// First link of articulation i in `chains`.
std::uint64_t first_link(std::size_t i) { return 1 + i * (i + 1) / 2; }

// Runs this one stage without the rest of the graph. The returned reference points into
// w.pipeline, so it must not be used after w is gone or its pipeline has been moved away.
const ConstraintIslandHierarchy& run(World& w) {
    UnionStage{}.run_with_mems(w.ctx(), vorrik_utils::mem::mem_pool());
    return w.pipeline.entries.get<ConstraintIslandHierarchy>();
}

/// Per island its articulations, and per articulation its mass group.
std::vector<std::vector<std::uint64_t>> islands_of(const ConstraintIslandHierarchy& h) {
    std::vector<std::vector<std::uint64_t>> out;
    for (const auto& island : h.islands) {
        auto& list = out.emplace_back();
        for (std::uint64_t k = 0; k < island.num_articulation; ++k) {
            // articulation_start indexes the sorted list, so the articulation's own number has to
            // be read from the entry.
            list.push_back(h.articulations[island.articulation_start + k].articulation);
        }
    }
    return out;
}

// Plug-ins are added after the model is made, straight into its plug-in sets, which take ownership
// of them.
rc::model::Model model_with(std::size_t n, std::vector<std::unique_ptr<ConstraintPlugin>> constraints,
                            std::vector<std::unique_ptr<ImplicitDampingForcePlugin>> dampers,
                            const rc::model::options::Options& options = base_options()) {
    rc::model::Model model = make_model(chains(n), options);
    auto& set = model.components_mut().get_mut<ConstraintPluginSet>();
    for (auto& plugin : constraints) set.add_boxed(std::move(plugin));
    auto& damping = model.components_mut().get_mut<DampingPluginSet>();
    for (auto& plugin : dampers) damping.add_boxed(std::move(plugin));
    return model;
}

// Boxes plug-ins of different types into one list. The elements of an initializer list are const
// and unique_ptr cannot be copied, so the vector is filled by push_back.
template <class... P>
std::vector<std::unique_ptr<ConstraintPlugin>> constraints(P... plugins) {
    std::vector<std::unique_ptr<ConstraintPlugin>> out;
    (out.push_back(std::make_unique<P>(std::move(plugins))), ...);
    return out;
}

template <class... P>
std::vector<std::unique_ptr<ImplicitDampingForcePlugin>> dampers(P... plugins) {
    std::vector<std::unique_ptr<ImplicitDampingForcePlugin>> out;
    (out.push_back(std::make_unique<P>(std::move(plugins))), ...);
    return out;
}

using Islands = std::vector<std::vector<std::uint64_t>>;

TEST(UnionStage, ReportsItsFullNameWithUnion) {
    // The namespace is spelled union_ in code because union is a keyword, but the reported name
    // must read union.
    constexpr std::string_view full = "rararerud_core::pipeline::union::UnionStage";
    EXPECT_EQ(vorrik_utils::type_key<UnionStage>().name, full);

    rc::graph::ComputeGraph<rc::graph::StepContext> graph;
    rc::pipeline::add_default_stages(graph);
    graph.compile();
    std::vector<std::string_view> names;
    for (const auto& [id, depth] : graph.order()) {
        const auto* node = graph.nodes().get(id);
        if (node->name == "UnionStage") names.push_back(node->type_name);
    }
    EXPECT_EQ(names, std::vector<std::string_view>{full});

    rc::graph::ComputeGraph<rc::graph::StepContext> empty;
    EXPECT_EQ(test_support::panic_message([&] {
                  // The graph holds no stages, so the dependency on UnionStage cannot be resolved
                  // and the message has to show the full name.
                  empty.add<rc::pipeline::implicit_damping_force::BuildImplicitDampingForce, UnionStage>({});
              }),
              "Stage not found: rararerud_core::pipeline::union::UnionStage");
}

TEST(UnionStage, WithoutCouplingEveryArticulationIsItsOwnIsland) {
    World w(model_with(3, {}, {}));
    const auto& h = run(w);
    EXPECT_EQ(islands_of(h), (Islands{{0}, {1}, {2}}));
    EXPECT_EQ(h.mass_groups.size(), 3u);
    // Without coupling there is one block per chain, with 1, 2 and 3 DOFs.
    EXPECT_EQ(h.mass_matrix_size, 1u + 4u + 9u);
    EXPECT_EQ(h.island_dof_index, (std::vector<std::uint64_t>{0, 0, 1, 0, 1, 2}));
}

TEST(UnionStage, IslandOrderFollowsTheOrderOfUnion) {
    World forward(model_with(3, constraints(LinkPairs({{first_link(0), first_link(2)}})), {}));
    const auto& h = run(forward);
    EXPECT_EQ(islands_of(h), (Islands{{0, 2}, {1}}));
    EXPECT_EQ(h.islands[0].num_mass_group, 2u);
    EXPECT_EQ(h.islands[0].mass_matrix_size, 1u + 9u);

    // Link 4 + 2 = 6 is the last of chain 2, so a link further down stands for its whole
    // articulation. Naming chain 2 first makes 2 the root, and the island of articulation 1 sorts
    // ahead. Inside the joined island 0 still precedes 2, because their mass group roots are 0 and
    // 2.
    World swapped(model_with(3, constraints(LinkPairs({{first_link(2) + 2, first_link(0)}})), {}));
    EXPECT_EQ(islands_of(run(swapped)), (Islands{{1}, {0, 2}}));
}

TEST(UnionStage, CouplingKindsDecideIslandsAndMassGroups) {
    struct Case {
        const char* name;
        std::vector<std::unique_ptr<ConstraintPlugin>> constraints;
        std::vector<std::unique_ptr<ImplicitDampingForcePlugin>> dampers;
        Islands islands;
        std::size_t mass_groups;
    };
    // Cases hold unique_ptr members and are move-only, so they are pushed one at a time. DOF 0
    // belongs to articulation 0, DOFs 1 and 2 to articulation 1, and DOFs 3 to 5 to articulation
    // 2.
    std::vector<Case> cases;
    cases.push_back({"link to world", constraints(LinkPairs({{0, first_link(1)}, {first_link(2), 0}})), {},
                     {{0}, {1}, {2}}, 3});
    cases.push_back({"tendon inside one articulation", constraints(Tendon({{3, 1.0f}, {5, -1.0f}})), {},
                     {{0}, {1}, {2}}, 3});
    cases.push_back({"tendon over one DOF", constraints(Tendon({{0, 1.0f}})), {}, {{0}, {1}, {2}}, 3});
    // A constraint joins the islands but leaves three mass groups. The damper over the same DOFs
    // below also merges two groups, leaving two.
    cases.push_back({"tendon across articulations", constraints(Tendon({{2, 1.0f}, {0, 1.0f}})), {},
                     {{0, 1}, {2}}, 3});
    cases.push_back({"damper across articulations", {}, dampers(TendonDamper({{2, 1.0f}, {0, 1.0f}})),
                     {{0, 1}, {2}}, 2});
    cases.push_back({"inactive plug-in", constraints(LinkPairs({{first_link(0), first_link(1)}}, false)), {},
                     {{0}, {1}, {2}}, 3});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Moves the plug-ins out of the case, which is why the loop takes it by non-const
        // reference.
        World w(model_with(3, std::move(c.constraints), std::move(c.dampers)));
        const auto& h = run(w);
        EXPECT_EQ(islands_of(h), c.islands);
        EXPECT_EQ(h.mass_groups.size(), c.mass_groups);
    }
}

TEST(UnionStage, DisableSwitchesSkipTheirPlugins) {
    auto options = base_options();
    options.disable_constraints = true;
    World no_constraints(model_with(3, constraints(LinkPairs({{first_link(0), first_link(2)}})),
                                    dampers(TendonDamper({{1, 1.0f}, {0, 1.0f}})), options));
    // The constraint would link articulations 0 and 2, the damper links 0 and 1. Only the damper's
    // union shows; with both active all three would share one island.
    EXPECT_EQ(islands_of(run(no_constraints)), (Islands{{0, 1}, {2}}));

    options.disable_damping = true;
    World neither(model_with(3, constraints(LinkPairs({{first_link(0), first_link(2)}})),
                             dampers(TendonDamper({{1, 1.0f}, {0, 1.0f}})), options));
    EXPECT_EQ(islands_of(run(neither)), (Islands{{0}, {1}, {2}}));
}

TEST(UnionStage, SmallerModelOnTheSameScratchResetsOnlyItsArticulations) {
    World big(model_with(5, constraints(LinkPairs({{first_link(3), first_link(4)}})), {}));
    run(big);
    World small(model_with(2, {}, {}));
    // Hands over scratch whose forest still joins articulations 3 and 4. The smaller model must
    // reset its own two elements and ignore the rest, while the lists keep their 1024 entries.
    small.pipeline = std::move(big.pipeline);
    const auto& h = run(small);
    EXPECT_EQ(islands_of(h), (Islands{{0}, {1}}));
    const auto& dsu = small.pipeline.entries.get<ConstraintData>().dsu;
    EXPECT_EQ(dsu.len, 2u);
    EXPECT_EQ(dsu.island.parent().size(), 1024u);
    EXPECT_EQ(h.articulation_position.size(), 2u);
}

TEST(UnionStage, ArticulationIndexBeyondU32IsABrokenInvariant) {
    World w(model_with(1, {}, {}));
    auto& scene = w.model.components_mut().get_mut<rc::model::scene::LowPhyScene>();
    // 2^32 is the smallest value that does not fit in 32 bits; cut down to std::uint32_t it would
    // become 0 and pass for articulation 0.
    scene.articulations.link_to_articulation[1] = std::uint64_t{1} << 32;
    rc::data::PipelineData pipeline;
    rc::algorithm::hierarchical_union_find::DualHierarchicalDSU dsu;
    // The context is built by hand, so the call can be tested without running the stage on the
    // altered scene.
    UnionContext ctx{w.model, w.state, pipeline, dsu, scene};
    try {
        // Both links are the same, yet the index check must still fire.
        ctx.unite_two_link_constraint(1, 1);
        FAIL();
    } catch (const vorrik_utils::Panic& e) {
        EXPECT_STREQ(e.what(), "articulation index exceeds u32::MAX");
    }
}

}  // namespace
}  // namespace dynamics_test
