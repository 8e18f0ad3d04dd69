/*
 * Checks how ConstraintIslandHierarchy::rebuild_from lays out articulations, mass groups and
 * islands from hand-made input, without a model or a pipeline. A test unites elements in a
 * DualHierarchicalDSU, sorted_keys turns the two forests into ordered keys, and rebuild_from turns
 * the keys into contiguous ranges with DOF and mass matrix offsets. The expected sizes follow from
 * the DOF counts, because a mass group of n DOFs takes an n by n block.
 */
#include "rararerud_core/pipeline/constraints/island.hpp"

#include "vorrik_utils/error.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using rararerud_core::algorithm::hierarchical_union_find::DualHierarchicalDSU;
using rararerud_core::algorithm::hierarchical_union_find::HierarchicalKey;
using rararerud_core::pipeline::constraints::island::ConstraintIslandHierarchy;
using rararerud_core::pipeline::constraints::island::NONE;

// Carries just the articulation fields these tests give to rebuild_from, so the layout can be
// checked without building a scene.
struct Art {
    std::uint64_t dof_start;
    std::uint64_t num_dof;
    bool has_acc_damping;
};

// Needs the forests reset to at least n elements. Sorting puts articulations with the same island
// root side by side, and within them those with the same mass group root, so islands come out in
// the order of their root index.
std::vector<HierarchicalKey> sorted_keys(DualHierarchicalDSU& dsu, std::size_t n) {
    std::vector<HierarchicalKey> keys;
    for (std::uint32_t i = 0; i < n; ++i) keys.push_back({dsu.island.find(i), dsu.mass_group.find(i), i});
    std::sort(keys.begin(), keys.end());
    return keys;
}

TEST(ConstraintIslandHierarchy, NothingUnitedGivesOneIslandPerArticulation) {
    const std::vector<Art> arts{{0, 2, false}, {2, 3, true}, {5, 1, false}};
    DualHierarchicalDSU dsu;
    dsu.reset(arts.size());
    const auto keys = sorted_keys(dsu, arts.size());
    ConstraintIslandHierarchy h;
    h.rebuild_from(std::span<const Art>(arts), 6, std::span(keys));

    ASSERT_EQ(h.islands.size(), 3u);
    ASSERT_EQ(h.mass_groups.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(h.articulations[i].articulation, i);
        EXPECT_EQ(h.articulations[i].island, i);
        EXPECT_EQ(h.articulations[i].mass_group, i);
        EXPECT_EQ(h.articulation_position[i], i);
        EXPECT_EQ(h.islands[i].num_articulation, 1u);
        EXPECT_EQ(h.islands[i].num_dof, arts[i].num_dof);
        EXPECT_EQ(h.islands[i].mass_matrix_size, arts[i].num_dof * arts[i].num_dof);
    }
    // Island offsets are running sums of the blocks before them: 2*2 = 4, then 4 + 3*3 = 13, and
    // the last 1*1 block brings the total to 14.
    EXPECT_EQ(h.islands[1].mass_matrix_offset, 4u);
    EXPECT_EQ(h.islands[2].mass_matrix_offset, 13u);
    EXPECT_EQ(h.mass_matrix_size, 14u);
    EXPECT_TRUE(h.islands[1].has_acc_damping);
    EXPECT_FALSE(h.islands[0].has_acc_damping);
    // The index restarts at 0 in each island, so DOFs 2, 3 and 4 of the second articulation map to
    // 0, 1 and 2.
    EXPECT_EQ(h.island_dof_index, (std::vector<std::uint64_t>{0, 1, 0, 1, 2, 0}));
}

TEST(ConstraintIslandHierarchy, ConstraintBetweenFirstAndLastJoinsThemIntoTwoGroups) {
    const std::vector<Art> arts{{0, 2, false}, {2, 1, false}, {3, 3, true}};
    for (const bool swapped : {false, true}) {
        DualHierarchicalDSU dsu;
        dsu.reset(3);
        // On a tie the first argument stays root. With unite(2, 0) the joined island has root 2
        // and sorts after articulation 1; with unite(0, 2) it has root 0 and sorts first.
        if (swapped) {
            dsu.island.unite(2, 0);
        } else {
            dsu.island.unite(0, 2);
        }
        const auto keys = sorted_keys(dsu, 3);
        ConstraintIslandHierarchy h;
        h.rebuild_from(std::span<const Art>(arts), 6, std::span(keys));

        ASSERT_EQ(h.islands.size(), 2u);
        const std::size_t joined = swapped ? 1 : 0;
        const std::size_t free = swapped ? 0 : 1;
        const auto& island = h.islands[joined];
        EXPECT_EQ(island.num_articulation, 2u);
        EXPECT_EQ(island.num_mass_group, 2u);
        EXPECT_EQ(island.num_dof, 5u);
        // Only the island forest was united, so the two articulations keep separate 2x2 and 3x3
        // blocks instead of sharing a 5x5 one.
        EXPECT_EQ(island.mass_matrix_size, 4u + 9u);
        EXPECT_TRUE(island.has_acc_damping);
        EXPECT_EQ(h.islands[free].num_articulation, 1u);
        // Sorting moves articulations, so articulation_position is needed to get from an
        // articulation's own index to its slot in h.articulations.
        EXPECT_EQ(h.articulations[h.articulation_position[1]].island, free);
        // The second group of the joined island starts after the first one's block.
        const auto& second_group = h.mass_groups[island.mass_group_start + 1];
        // The group offset counts from the start of its island: it is 4 in both orders, although
        // the swapped run places the 1x1 block of the free island ahead of the joined one.
        EXPECT_EQ(second_group.mass_matrix_offset, 4u);
        // DOFs 3 to 5 belong to articulation 2, which follows the two DOFs of articulation 0 in
        // the island, so they map to 2 to 4. DOF 2 is alone in the free island and maps to 0.
        EXPECT_EQ(h.island_dof_index[3], 2u);
        EXPECT_EQ(h.island_dof_index[5], 4u);
        EXPECT_EQ(h.island_dof_index[2], 0u);
        EXPECT_EQ(h.mass_matrix_size, 14u);
    }
}

// Both forests are united here, so the group spans 2 + 3 DOFs and stores 5*5 = 25 entries, where
// separate groups would need 4 + 9 = 13.
TEST(ConstraintIslandHierarchy, MassGroupUnionMakesOneDenseBlock) {
    const std::vector<Art> arts{{0, 2, false}, {2, 3, false}};
    DualHierarchicalDSU dsu;
    dsu.reset(2);
    dsu.island.unite(0, 1);
    dsu.mass_group.unite(0, 1);
    const auto keys = sorted_keys(dsu, 2);
    ConstraintIslandHierarchy h;
    h.rebuild_from(std::span<const Art>(arts), 5, std::span(keys));

    ASSERT_EQ(h.islands.size(), 1u);
    ASSERT_EQ(h.mass_groups.size(), 1u);
    EXPECT_EQ(h.mass_groups[0].num_dof, 5u);
    EXPECT_EQ(h.islands[0].mass_matrix_size, 25u);
    EXPECT_EQ(h.articulations[1].group_dof_offset, 2u);
    EXPECT_EQ(h.articulations[1].island_dof_offset, 2u);
}

// The model has three DOFs but the single articulation covers only DOF 1, so the entries on either
// side hold NONE.
TEST(ConstraintIslandHierarchy, DofsOfNoArticulationStayUnmapped) {
    const std::vector<Art> arts{{1, 1, false}};
    DualHierarchicalDSU dsu;
    dsu.reset(1);
    const auto keys = sorted_keys(dsu, 1);
    ConstraintIslandHierarchy h;
    h.rebuild_from(std::span<const Art>(arts), 3, std::span(keys));
    EXPECT_EQ(h.island_dof_index, (std::vector<std::uint64_t>{NONE, 0, NONE}));
}

TEST(ConstraintIslandHierarchy, NoKeysEmptiesEverything) {
    const std::vector<Art> arts{{0, 1, false}};
    DualHierarchicalDSU dsu;
    dsu.reset(1);
    const auto keys = sorted_keys(dsu, 1);
    ConstraintIslandHierarchy h;
    h.rebuild_from(std::span<const Art>(arts), 1, std::span(keys));
    // The first rebuild fills the lists so that this one has something to clear. With no keys the
    // DOF index ends up empty, not filled with NONE, even though the DOF count passed is 1.
    h.rebuild_from(std::span<const Art>(arts), 1, std::span<const HierarchicalKey>());
    EXPECT_TRUE(h.islands.empty());
    EXPECT_TRUE(h.articulation_position.empty());
    EXPECT_TRUE(h.island_dof_index.empty());
    EXPECT_EQ(h.mass_matrix_size, 0u);
}

TEST(ConstraintIslandHierarchy, KeyOfAnUnknownArticulationIsABrokenInvariant) {
    const std::vector<Art> arts{{0, 1, false}};
    // The key names articulation 1 while the list holds only articulation 0.
    const std::vector<HierarchicalKey> keys{{1, 1, 1}};
    ConstraintIslandHierarchy h;
    EXPECT_THROW(h.rebuild_from(std::span<const Art>(arts), 1, std::span(keys)), vorrik_utils::Panic);
}

}  // namespace
