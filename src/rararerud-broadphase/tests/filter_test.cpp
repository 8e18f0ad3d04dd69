/*
 * Tests the rules that drop a collider pair before any finer check. The pair filters run on small
 * hand-made mask tables, where a collider is just its index, first one by one and then combined in
 * a tuple. The owner rule needs real links instead, so OwnerScene compiles a small world and looks
 * its colliders up by name. Verdicts must not depend on argument order, so most pairs are asked
 * both ways.
 */
#include "fixture.hpp"

#include "test_support/world_scene.hpp"

#include "rararerud_broadphase/impls/compile.hpp"

#include "rararerud_broadphase/broad_phase/filter.hpp"
#include "rararerud_broadphase/broad_phase/owner_skip.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace bp_test;
namespace filter = rararerud_broadphase::broad_phase::filter;
namespace scene = rararerud_hl::testing;

filter::CollisionMasks masked(std::uint32_t group, std::uint32_t with) { return {group, with}; }

TEST(PairFilter, MaskRuleNeedsOneDirectionToMatch) {
    struct Case {
        std::array<std::uint32_t, 2> a, b;
        bool accept;
    };
    // A pair passes when either group meets the other's mask. In the fifth case 4 & 1 and 8 & 2
    // are both zero, so it fails; the last case rests on the top bit alone, matched by the first
    // side's full mask.
    const std::vector<Case> cases = {
        {{1, 2}, {2, 1}, true},   // each one's group is in the other's mask
        {{1, 1}, {2, 2}, false},  // neither direction
        {{1, 0}, {2, 1}, true},   // a collides with nothing, but b's mask covers a's group
        {{4, 1}, {1, 0}, true},   // only a's mask covers b's group
        {{4, 2}, {8, 1}, false},
        {{0xFFFFFFFF, 0xFFFFFFFF}, {0x80000000, 0}, true},
    };
    for (const Case& c : cases) {
        const std::vector<filter::CollisionMasks> table = {c.a, c.b};
        EXPECT_EQ(filter::CollisionMaskPairFilter{}.accept_pair(table, 0, 1), c.accept) << c.a[0] << "/" << c.a[1];
        EXPECT_EQ(filter::CollisionMaskPairFilter{}.accept_pair(table, 1, 0), c.accept);
    }
}

TEST(PairFilter, SelfCollisionGroupsRejectOnlyTheSameGroup) {
    // Colliders 0 and 1 have no group. Two empty optionals compare equal, so a bare comparison of
    // the entries would wrongly reject that pair.
    const filter::DisableSelfCollisionPairFilter groups{{std::nullopt, std::nullopt, 3, 3, 4}};
    const std::vector<filter::CollisionMasks> table(5);
    EXPECT_TRUE(groups.accept_pair(table, 0, 1));
    EXPECT_TRUE(groups.accept_pair(table, 0, 2));
    EXPECT_FALSE(groups.accept_pair(table, 2, 3));
    EXPECT_FALSE(groups.accept_pair(table, 3, 2));
    EXPECT_TRUE(groups.accept_pair(table, 3, 4));
}

TEST(PairFilter, TupleRejectsWhenAnyMemberRejects) {
    filter::CollisionIgnores ignores;
    // Inserted with the larger index first but queried as (0, 2) and (2, 0), so both must come
    // down to one stored form.
    ignores.pairs.insert(filter::OrderedPair::from({2, 0}));
    const filter::FullPairFilter full{{filter::DisableSelfCollisionPairFilter{{std::nullopt, 7, 7}},
                                       filter::CollisionMaskPairFilter{}, filter::CollisionIgnorePairFilter{ignores}}};
    // Each rejected pair trips exactly one member: 0 and 2 share no group and their masks meet, 1
    // and 2 are not on the ignore list, and 3 is stopped by its masks only.
    const std::vector<filter::CollisionMasks> table = {masked(1, 1), masked(1, 1), masked(1, 1), masked(2, 2)};
    EXPECT_FALSE(full.accept_pair(table, 0, 2));  // ignored, either order
    EXPECT_FALSE(full.accept_pair(table, 2, 0));
    EXPECT_FALSE(full.accept_pair(table, 1, 2));  // one group
    EXPECT_FALSE(full.accept_pair(table, 0, 3));  // masks
    EXPECT_TRUE(full.accept_pair(table, 0, 1));
    EXPECT_EQ(full.debug_text(),
              "(DisableSelfCollisionPairFilter, CollisionMaskPairFilter, CollisionIgnorePairFilter)");
}

/// world link ─ a ─ (virtual) ─ b ─ c, and a mocap body: b carries two
/// hinges, so it becomes a virtual link and b.
struct OwnerScene {
    rc::model::Model model;
    // Declared after the model because members are initialised in declaration order and each index
    // is looked up in the finished model.
    std::uint64_t world_c, a_c, b_c, c_c, c_c2, mocap_c, mocap_c2;

    OwnerScene()
        : model(build()),
          world_c(collider("world")),
          a_c(collider("a")),
          b_c(collider("b")),
          c_c(collider("c")),
          c_c2(collider("c2")),
          mocap_c(collider("m")),
          mocap_c2(collider("m2")) {}

    std::uint64_t collider(const std::string& name) const { return scene::geometry_collider(model, name); }

    static rc::model::Model build() {
        const auto ball = [](const std::string& name) {
            return scene::geom(scene::ShapeType::Sphere, {0.1f, 0, 0}, Eigen::Vector3f::Zero(), name);
        };
        const auto hinged = [&](const std::string& name, std::vector<std::string> geoms) {
            auto out = scene::with_joint(scene::massive(scene::link(name), 1.0f, Eigen::Vector3f::Ones()), std::nullopt);
            for (const auto& g : geoms) out.geoms.push_back(ball(g));
            return out;
        };
        // The helper already gave b one joint; this second one brings in the virtual link that the
        // parent rule has to look past.
        auto b = scene::with_joint(hinged("b", {"b"}), std::nullopt);
        b.children = {hinged("c", {"c", "c2"})};
        auto a = hinged("a", {"a"});
        // The list copies b, so c has to be attached before this point or it would be missing from
        // the world.
        a.children = {b};
        auto mocap = scene::link("m");
        mocap.geoms = {ball("m"), ball("m2")};
        auto w = scene::world_of({scene::body(a), scene::body(mocap, true)});
        w.hierarchy.geoms = {ball("world")};
        rararerud_hl::tsd2model::PluginRegistry plugins;
        plugins.add(rararerud_broadphase::impls::builder::BroadphaseModelBuilder{});
        return scene::compile_world(std::move(w), std::move(plugins));
    }
};

TEST(OwnerSkip, SkipsSameLinkMocapPairsAndNearestNonVirtualParentBothWays) {
    OwnerScene s;
    const auto& scene = s.model.components().get<rc::model::scene::LowPhyScene>();
    struct Case {
        std::uint64_t a, b;
        bool skipped;
        const char* what;
    };
    // From b the search climbs over the virtual link and reaches a, so that pair is skipped. From
    // c it stops at b, the first link that is not virtual, so a is never reached and the
    // grandparent pair stays.
    const std::vector<Case> cases = {
        {s.c_c, s.c_c2, true, "same link"},
        {s.mocap_c, s.mocap_c2, true, "mocap against mocap"},
        {s.mocap_c, s.world_c, true, "mocap against the world link"},
        {s.b_c, s.a_c, true, "parent across a virtual link"},
        {s.c_c, s.b_c, true, "child collider first"},
        {s.c_c, s.a_c, false, "grandparent"},
        {s.world_c, s.a_c, false, "the world link is not filtered by the parent rule"},
        {s.mocap_c, s.a_c, false, "mocap against a link"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rararerud_broadphase::broad_phase::is_owner_pair_skipped(scene, c.a, c.b), c.skipped) << c.what;
        EXPECT_EQ(rararerud_broadphase::broad_phase::is_owner_pair_skipped(scene, c.b, c.a), c.skipped)
            << c.what << " (swapped)";
    }
}

}  // namespace
