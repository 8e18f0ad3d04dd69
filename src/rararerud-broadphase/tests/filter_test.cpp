#include "fixture.hpp"

#include "rararerud_broadphase/broad_phase/filter.hpp"
#include "rararerud_broadphase/broad_phase/owner_skip.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace bp_test;
namespace filter = rararerud_broadphase::broad_phase::filter;

filter::CollisionMasks masked(std::uint32_t group, std::uint32_t with) { return {group, with}; }

TEST(PairFilter, MaskRuleNeedsOneDirectionToMatch) {
    struct Case {
        std::array<std::uint32_t, 2> a, b;
        bool accept;
    };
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
    ignores.pairs.insert(filter::OrderedPair::from({2, 0}));
    const filter::FullPairFilter full{{filter::DisableSelfCollisionPairFilter{{std::nullopt, 7, 7}},
                                       filter::CollisionMaskPairFilter{}, filter::CollisionIgnorePairFilter{ignores}}};
    const std::vector<filter::CollisionMasks> table = {masked(1, 1), masked(1, 1), masked(1, 1), masked(2, 2)};
    EXPECT_FALSE(full.accept_pair(table, 0, 2));  // ignored, either order
    EXPECT_FALSE(full.accept_pair(table, 2, 0));
    EXPECT_FALSE(full.accept_pair(table, 1, 2));  // one group
    EXPECT_FALSE(full.accept_pair(table, 0, 3));  // masks
    EXPECT_TRUE(full.accept_pair(table, 0, 1));
    EXPECT_EQ(full.debug_text(),
              "(DisableSelfCollisionPairFilter, CollisionMaskPairFilter, CollisionIgnorePairFilter)");
}

/// world link ─ a ─ (virtual) ─ b ─ c, and a mocap body.
struct OwnerScene {
    SceneMaker maker;
    std::uint64_t world_c, a_c, b_c, c_c, c_c2, mocap_c, mocap_c2;
    rc::model::Model model;

    OwnerScene() : model(build()) {}

    rc::model::Model build() {
        const std::uint64_t a = maker.add_link(0, "a");
        const std::uint64_t v = maker.add_link(a, "v", true);
        const std::uint64_t b = maker.add_link(v, "b");
        const std::uint64_t c = maker.add_link(b, "c");
        const std::uint64_t m = maker.add_mocap();
        world_c = maker.add_collider(0);
        // Colliders in an order where the child's comes first.
        c_c = maker.add_collider(c);
        b_c = maker.add_collider(b);
        a_c = maker.add_collider(a);
        c_c2 = maker.add_collider(c);
        mocap_c = maker.add_collider(ColliderParent::mocap(m));
        mocap_c2 = maker.add_collider(ColliderParent::mocap(m));
        return maker.finish();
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
