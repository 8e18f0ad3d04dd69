#include "tarquen_scene_descriptor/tools/check_name.hpp"

#include "world_builders.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace world_builders;

struct Case {
    const char* what;
    std::function<World()> make;
    std::optional<std::string> expected;
};

Link link_with_joints(std::string name, std::vector<std::string> joints, std::vector<Link> children = {}) {
    Link made = link(std::move(name), std::move(children));
    for (std::string& each : joints) made.joints.push_back(joint(std::move(each)));
    return made;
}

template <class Item>
Link link_with(std::optional<std::string> name, std::vector<Item> Link::*items, std::vector<Item> values,
               std::vector<Link> children = {}) {
    Link made = link(std::move(name), std::move(children));
    made.*items = std::move(values);
    return made;
}

TEST(CheckNames, OneDuplicatePerKind) {
    const std::vector<Case> cases{
        {"empty world", [] { return World{}; }, std::nullopt},
        {"unnamed items",
         [] {
             World w = world_of("w", {link(std::nullopt), link(std::nullopt)});
             w.hierarchy.geoms = {geometry(std::nullopt), geometry(std::nullopt)};
             w.keyframes = {a_keyframe(std::nullopt), a_keyframe(std::nullopt)};
             return w;
         },
         std::nullopt},
        {"keyframes",
         [] {
             World w;
             w.keyframes = {a_keyframe("k"), a_keyframe("x"), a_keyframe("k"), a_keyframe("k")};
             return w;
         },
         "Duplicate keyframe name found: `k`, at indices 0 and 2"},
        {"plug-in instances",
         [] {
             World w;
             w.extension.plugins["a"] = {"alpha", {{"i", {}}}};
             w.extension.plugins["b"] = {"beta", {{"i", {}}, {"j", {}}, {"i", {}}}};
             return w;
         },
         "Plugin 'beta' has duplicate instance name: `i`, at indices 0 and 2"},
        {"joints on two links",
         [] { return world_of("w", {link_with_joints("l1", {"j"}, {link_with_joints("l2", {"j"})})}); },
         "Duplicate joint name found: `j`, in link 'l1' and link 'l2'"},
        {"free joint beside a joint",
         [] {
             World w = world_of("w", {link_with_joints("l1", {"j"})});
             w.hierarchy.bodies.push_back(Body{link("l2"), false, FreeJoint{"j", 0.0f, 0.0f}});
             return w;
         },
         std::nullopt},
        {"world and link geometries",
         [] {
             World w = world_of("w", {link_with("arm", &Link::geoms, {geometry("g")})});
             w.hierarchy.geoms.push_back(geometry("g"));
             return w;
         },
         "Duplicate geom name found: `g`, in 'world' and 'arm'"},
        {"two world geometries",
         [] {
             World w;
             w.hierarchy.geoms = {geometry("g"), geometry("g")};
             return w;
         },
         "Duplicate geom name found: `g`, in 'world' and 'world'"},
        {"empty geometry names on an unnamed link",
         [] {
             return world_of("w", {link_with(std::nullopt, &Link::geoms, {geometry("")}),
                                   link_with("b", &Link::geoms, {geometry("")})});
         },
         "Duplicate geom name found: ``, in '<unnamed>' and 'b'"},
        {"sites",
         [] {
             World w = world_of("w", {link_with("a", &Link::sites, {a_site("s")})});
             w.hierarchy.sites.push_back(a_site("s"));
             return w;
         },
         "Duplicate site name found: `s`, in 'world' and 'a'"},
        {"links in two bodies", [] { return world_of("w", {link("hip"), link("x", {link("hip")})}); },
         "Duplicate link name found: `hip`, previous occurrence in 'root'"},
        {"link and joint share a name", [] { return world_of("w", {link_with_joints("hip", {"hip"})}); },
         std::nullopt},
        {"geometry and site share a name",
         [] {
             Link l = link_with("l", &Link::geoms, {geometry("n")});
             l.sites.push_back(a_site("n"));
             return world_of("w", {std::move(l)});
         },
         std::nullopt},
        {"cameras",
         [] { return world_of("w", {link_with("a", &Link::cameras, {a_camera("c")}, {link_with("b", &Link::cameras, {a_camera("c")})})}); },
         "Duplicate camera name found: `c`, in 'a' and 'b'"},
        {"keyframes come before links",
         [] {
             World w = world_of("w", {link("hip"), link("hip")});
             w.keyframes = {a_keyframe("k"), a_keyframe("k")};
             return w;
         },
         "Duplicate keyframe name found: `k`, at indices 0 and 1"},
        {"joints come before links",
         [] { return world_of("w", {link_with_joints("a", {"j"}), link_with_joints("a", {"j"})}); },
         "Duplicate joint name found: `j`, in link 'a' and link 'a'"},
        {"geometries come before sites",
         [] {
             Link b = link_with("b", &Link::sites, {a_site("s")});
             b.geoms.push_back(geometry("g"));
             return world_of("w", {link_with("a", &Link::sites, {a_site("s")}), std::move(b),
                                   link_with("c", &Link::geoms, {geometry("g")})});
         },
         "Duplicate geom name found: `g`, in 'b' and 'c'"},
        {"links come before cameras",
         [] {
             return world_of("w", {link_with("a", &Link::cameras, {a_camera("c")}),
                                   link_with("a", &Link::cameras, {a_camera("c")})});
         },
         "Duplicate link name found: `a`, previous occurrence in 'root'"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.make().check_names(), c.expected) << c.what;
}

TEST(CheckNames, ListedAndGroupedItems) {
    const auto named = [](std::optional<std::string> name, auto item) {
        item.name = std::move(name);
        return item;
    };
    const std::vector<Case> cases{
        {"actuators",
         [&] {
             World w;
             for (const char* name : {"m", "x", "m", "m"}) w.actuators.push_back(named(name, actuator::Actuator{}));
             w.actuators[1].name.reset();
             return w;
         },
         "Duplicate actuator name found: `m`, at indices 0 and 2"},
        {"tendons",
         [&] {
             World w;
             w.tendon_set.joint_tendons = {named("t", tendon::JointTendon{}), named(std::nullopt, tendon::JointTendon{}),
                                           named(std::nullopt, tendon::JointTendon{}), named("t", tendon::JointTendon{})};
             return w;
         },
         "Duplicate tendon name found: `t`, at indices 0 and 3"},
        {"sensors share one name space",
         [&] {
             World w;
             w.sensors.subtree = {named("f", sensor::SubtreeSensor{})};
             w.sensors.frame = {named("x", sensor::FrameSensor{}), named(std::nullopt, sensor::FrameSensor{})};
             w.sensors.lidar = {named("f", sensor::LidarSensor{})};
             return w;
         },
         "Duplicate sensor name found: `f`, in subtree sensor at index 0 and lidar sensor at index 0"},
        {"equality constraints share one name space",
         [&] {
             World w;
             w.equality_constraint_set.welds = {named("w", constraint::EqualityWeld{})};
             w.equality_constraint_set.joints = {named(std::nullopt, constraint::EqualityJoint{}),
                                                 named("w", constraint::EqualityJoint{})};
             return w;
         },
         "Duplicate equality constraint name found: `w`, in weld constraint at index 0 and joint constraint at index 1"},
        {"empty and absent constraint names",
         [&] {
             World w;
             w.equality_constraint_set.connects = {named("", constraint::EqualityConnect{})};
             w.equality_constraint_set.welds = {named("a", constraint::EqualityWeld{})};
             w.equality_constraint_set.joints = {named(std::nullopt, constraint::EqualityJoint{})};
             return w;
         },
         std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(c.make().check_names(), c.expected) << c.what;
}

}  // namespace
