/*
 * Tests a set that keeps assets in the order given, finds them by position or by optional name,
 * and panics on a repeated name.
 */
#include "vorrik_utils/asset.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using vorrik_utils::Panic;
using vorrik_utils::asset::AssetSet;

struct Field {
    std::optional<std::string> name;
    int rows = 0;
};

TEST(AssetSet, PositionsAndNames) {
    struct Case {
        std::vector<Field> assets;
        std::vector<std::pair<std::string, std::optional<std::size_t>>> lookups;
    };
    // An unnamed asset still takes up a position, so "hill" after one is found at 1. Names match
    // whole: "hil" finds nothing.
    const Case cases[] = {
        {{}, {{"a", std::nullopt}, {"", std::nullopt}}},
        {{{std::nullopt, 1}, {std::nullopt, 2}}, {{"", std::nullopt}}},
        {{{std::nullopt, 1}, {"hill", 2}}, {{"hill", 1}, {"hil", std::nullopt}}},
        {{{"a", 1}, {"b", 2}, {"c", 3}}, {{"a", 0}, {"b", 1}, {"c", 2}}},
    };
    for (const Case& c : cases) {
        const AssetSet<Field> set(c.assets);
        ASSERT_EQ(set.size(), c.assets.size());
        for (std::size_t i = 0; i < c.assets.size(); ++i) {
            ASSERT_NE(set.at(i), nullptr);
            EXPECT_EQ(set.at(i)->rows, c.assets[i].rows);
        }
        // One past the last position gives null, not a panic.
        EXPECT_EQ(set.at(c.assets.size()), nullptr);
        for (const auto& [name, position] : c.lookups) EXPECT_EQ(set.position_of(name), position) << name;
    }
}

TEST(AssetSet, DuplicateNamePanics) {
    // The equal names sit at positions 0 and 2 with an unnamed asset between them, so comparing
    // neighbours would not be enough.
    const std::vector<Field> assets{{"a", 1}, {std::nullopt, 2}, {"a", 3}};
    try {
        AssetSet<Field> set(assets);
        FAIL();
    } catch (const Panic& e) {
        EXPECT_STREQ(e.what(), "asset name already exists: a");
    }
}

// The unique_ptr makes this type move-only, so the set can be built from it only by moving the
// elements out of the vector.
struct Owned {
    std::optional<std::string> name;
    std::unique_ptr<int> data;
};

TEST(AssetSet, MovesFromOwnedSequencesAndCopiesWhole) {
    std::vector<Owned> assets;
    assets.push_back({"x", std::make_unique<int>(5)});
    const AssetSet<Owned> set(std::move(assets));
    EXPECT_EQ(*set.at(0)->data, 5);

    const AssetSet<Field> original(std::vector<Field>{{"a", 1}});
    AssetSet<Field> copy = original;
    // The copy must answer by name as well as by position, so the name lookup has to come along
    // with the assets.
    EXPECT_EQ(copy.position_of("a"), 0u);
    EXPECT_EQ(copy.at(0)->rows, 1);
}

}  // namespace
