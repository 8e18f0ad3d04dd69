/*
 * Stores a simple box type in the shape container and checks the ways to reach it: typed lookup by
 * kind and id, and untyped queries through the shape set of a kind. The tests separate lookups
 * that yield null from those that panic, and check that ids remain usable in a copied container.
 * The box supplies the queries that a stored shape needs, with results easy to work out by hand.
 */
#include "phys_collision/shapes/container.hpp"

#include <gtest/gtest.h>

namespace phys_collision::shapes {
namespace {

// A box-shaped stand-in for the stored shape kinds.
struct Block {
    float half = 1.0f;
    phys_geom::aabb3::Aabb3 compute_aabb() const {
        return {Eigen::Vector3f::Constant(-half), Eigen::Vector3f::Constant(half)};
    }
    std::pair<float, float> max_radius_and_max_angular_expansion() const { return {half, 0.0f}; }
    std::optional<RayHit> raycast(const Ray&) const { return std::nullopt; }
    // The threshold is ignored, and the strict comparison counts the surface as outside.
    std::optional<bool> contains_point_with_threshold(const Eigen::Vector3f& p, float) const {
        return p.cwiseAbs().maxCoeff() < half;
    }
    // Uses the largest coordinate: with half = 1, the point (3, 0, 0) gives 2 and the centre gives
    // -1.
    std::optional<float> signed_distance_to_point(const Eigen::Vector3f& p) const {
        return p.cwiseAbs().maxCoeff() - half;
    }
    float compute_volume() const { return 8.0f * half * half * half; }
};

// Same data and methods as its base but a distinct type, so a rejection can come only from the
// type check.
struct Other : Block {};

TEST(ShapeContainer, TypedLookupResolvesIdsOfItsOwnGeneration) {
    ShapeContainer container;
    const auto first = container.insert(CONVEX_HULL_KIND, Block{2.0f});
    const auto second = container.insert(CONVEX_HULL_KIND, Block{3.0f});
    // The upper 32 bits of an id hold the generation, which starts at 1, and the lower 32 bits the
    // slot, here 0. Adding 1 << 32 therefore keeps the slot and changes only the generation.
    EXPECT_EQ(first, std::uint64_t{1} << 32);
    EXPECT_EQ(container.get<Block>(CONVEX_HULL_KIND, second)->half, 3.0f);
    EXPECT_EQ(container.get<Block>(CONVEX_HULL_KIND, second + (std::uint64_t{1} << 32)), nullptr);  // other generation
    EXPECT_EQ(container.get<Block>(SDF_KIND, first), nullptr);                                      // no such set
    // A wrong type panics instead of giving null, on lookup and on insertion: the first insertion
    // of a kind settles its stored type.
    EXPECT_THROW(container.get<Other>(CONVEX_HULL_KIND, first), vorrik_utils::Panic);
    EXPECT_THROW(container.insert(CONVEX_HULL_KIND, Other{}), vorrik_utils::Panic);
}

TEST(ShapeContainer, UntypedQueriesGoThroughTheSetOfThePluginId) {
    ShapeContainer container;
    const auto id = container.insert(HEIGHT_FIELD_KIND, Block{0.5f});
    const ShapeSetTrait& set = container.set(HEIGHT_FIELD_KIND);
    // The edge is 2 * 0.5 = 1, so the volume is 8 * 0.125 = 1.
    EXPECT_EQ(set.compute_volume(id), 1.0f);
    EXPECT_EQ(set.compute_aabb(id).max, Eigen::Vector3f::Constant(0.5f));
    EXPECT_EQ(set.contains_point_with_threshold(id, Eigen::Vector3f::Zero(), 0.01f), std::optional<bool>(true));
    // Untyped queries have no null to return, so an id of an unused slot panics.
    EXPECT_THROW(set.compute_volume(id + 1), vorrik_utils::Panic);
    try {
        container.set(0x1234);
        FAIL() << "no panic";
    } catch (const vorrik_utils::Panic& panic) {
        EXPECT_STREQ(panic.what(), "plugin not found");
    }
}

TEST(ShapeContainer, ACopyKeepsIdsMeaningful) {
    ShapeContainer container;
    const auto id = container.insert(SDF_KIND, Block{4.0f});
    const ShapeContainer copy = container;
    EXPECT_EQ(copy.get<Block>(SDF_KIND, id)->half, 4.0f);
    // The copy holds its own shape: the same id resolves in both containers, but to different
    // addresses.
    EXPECT_NE(copy.get<Block>(SDF_KIND, id), container.get<Block>(SDF_KIND, id));
}

}  // namespace
}  // namespace phys_collision::shapes
