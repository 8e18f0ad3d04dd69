#include "tarquen_scene_descriptor/tools/instance.hpp"

#include "world_builders.hpp"

#include <gtest/gtest.h>

namespace {

using namespace world_builders;

std::string verdict(const std::optional<std::string>& failure) { return failure.value_or("ok"); }

/// A world whose one fault is a splat naming a missing cloud.
World with_lost_splat() {
    World world = world_of("w", {link("base")});
    world.hierarchy.gaussian_splats.emplace_back().asset = "cloud";
    return world;
}

/// A world whose one fault is a contact sensor recording far too many
/// contacts.
World with_hostile_sensor() {
    World world = world_of("w", {link("base")});
    world.sensors.contact.emplace_back().max_num = std::uint64_t{1} << 40;
    return world;
}

TEST(WorldValidate, StructureChecksEverythingButSplatReferences) {
    struct Case {
        World world;
        std::string structure;
        std::string whole;
    };
    World duplicate = world_of("w", {link("a"), link("a")});
    // Both a duplicate name and an in-memory height field of the wrong size:
    // the names are checked first.
    duplicate.assets.hfields["h"].ncol = 2;
    const std::string duplicate_text = "Duplicate link name found: `a`, previous occurrence in 'root'";
    const std::string sensor_text = "Contact sensor at index 0: max_num must be between 1 and 65536, got 1099511627776";
    const std::vector<Case> cases{
        {World{}, "ok", "ok"},
        {with_lost_splat(), "ok", "Gaussian splat '<unnamed>' references unknown asset 'cloud'."},
        {duplicate, duplicate_text, duplicate_text},
        {with_hostile_sensor(), sensor_text, sensor_text},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(verdict(c.world.validate_structure()), c.structure);
        EXPECT_EQ(verdict(c.world.validate()), c.whole);
    }
}

TEST(WorldValidate, MergeAndAttachRefuseAHostileSensor) {
    World target = world_of("t", {link("t_base")});
    EXPECT_EQ(failure_of([&] { target.merge(with_hostile_sensor()); }),
              "Contact sensor at index 0: max_num must be between 1 and 65536, got 1099511627776");
    EXPECT_EQ(failure_of([&] { instance::attach_tsd(target, "t_base", with_hostile_sensor()); }),
              "Contact sensor at index 0: max_num must be between 1 and 65536, got 1099511627776");
    EXPECT_EQ(target.sensors.contact.size(), 0u);
    EXPECT_EQ(target.hierarchy.bodies.size(), 1u);
}

}  // namespace
