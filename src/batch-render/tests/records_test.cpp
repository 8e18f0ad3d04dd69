/*
 * Checks how `BatchWorldInfo` files entities into mesh and camera rows whose slots are indexed by
 * world. The tests follow a row's life: how it is keyed and filled, how skipped worlds are padded,
 * and how removing a world closes the gap, with `world_count` and `dirty` checked along the way.
 */
#include <batch_render/types.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace batch_render {
namespace {
namespace app = render_platform::app;
using types::BatchWorldInfo;

app::Entity entity(std::uint32_t index) { return app::Entity(index, 1); }

TEST(Records, EveryBundleOfAnObjectGetsARowKeyedByObjectAndOrdinal) {
    BatchWorldInfo info;
    // Two worlds of geometries with 1, 2 and 3 bundles (object indices 0; 1, 1; 3, 3, 3).
    std::uint32_t next = 1;
    for (std::size_t w = 0; w < 2; ++w) {
        // No bundle ordinal is passed in: it comes from repeats of an object within one world, so
        // it has to restart at 0 for world 1. World 0 gets entities 1 to 6 and world 1 gets 7 to
        // 12.
        for (const std::size_t object : {0, 1, 1, 3, 3, 3}) info.record_entity(entity(next++), w, false, object);
    }
    ASSERT_EQ(info.meshes.size(), 6u);
    const std::vector<std::pair<std::size_t, std::size_t>> keys{{0, 0}, {1, 0}, {1, 1}, {3, 0}, {3, 1}, {3, 2}};
    for (std::size_t r = 0; r < keys.size(); ++r) {
        EXPECT_EQ(info.meshes[r].object_index, keys[r].first);
        EXPECT_EQ(info.meshes[r].bundle, keys[r].second);
        ASSERT_EQ(info.meshes[r].worlds.size(), 2u);
        EXPECT_EQ(info.meshes[r].worlds[0], entity(static_cast<std::uint32_t>(1 + r)));
        EXPECT_EQ(info.meshes[r].worlds[1], entity(static_cast<std::uint32_t>(7 + r)));
    }
    EXPECT_EQ(info.world_count, 2u);
    EXPECT_TRUE(info.dirty);
}

TEST(Records, UnfilledWorldsHoldThePlaceholderAndCountUpToTheHighestWorld) {
    BatchWorldInfo info;
    info.record_entity(entity(1), 2, true, 1);
    ASSERT_EQ(info.cameras.size(), 2u);
    EXPECT_TRUE(info.cameras[0].empty());
    EXPECT_EQ(info.cameras[1], (std::vector<app::Entity>{app::Entity::PLACEHOLDER, app::Entity::PLACEHOLDER, entity(1)}));
    EXPECT_EQ(info.world_count, 3u);
}

TEST(Records, RemovingAWorldMovesTheLaterWorldsDownAndRefusesBadIndices) {
    BatchWorldInfo info;
    for (std::uint32_t w = 0; w < 3; ++w) {
        info.record_entity(entity(10 + w), w, false, 0);
        info.record_entity(entity(20 + w), w, true, 0);
    }
    // Recording has set the flag; clearing it lets the checks below tell a refused removal from
    // one that took effect.
    info.dirty = false;
    EXPECT_FALSE(info.remove_world(3));
    EXPECT_FALSE(info.dirty);
    ASSERT_TRUE(info.remove_world(1));
    EXPECT_EQ(info.world_count, 2u);
    EXPECT_TRUE(info.dirty);
    EXPECT_EQ(info.meshes[0].worlds, (std::vector<app::Entity>{entity(10), entity(12)}));
    EXPECT_EQ(info.cameras[0], (std::vector<app::Entity>{entity(20), entity(22)}));
    ASSERT_TRUE(info.remove_world(0));
    // Index 0 is valid again because the last remaining world has moved down into it.
    ASSERT_TRUE(info.remove_world(0));
    EXPECT_EQ(info.world_count, 0u);
    EXPECT_FALSE(info.remove_world(0));
}

}  // namespace
}  // namespace batch_render
