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
        {"links come before cameras",
         [] {
             return world_of("w", {link_with("a", &Link::cameras, {a_camera("c")}),
                                   link_with("a", &Link::cameras, {a_camera("c")})});
         },
         "Duplicate link name found: `a`, previous occurrence in 'root'"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.make().check_names(), c.expected) << c.what;
}

}  // namespace

namespace {

using tarquen_scene_descriptor::tools::check_name::check_grouped;
using tarquen_scene_descriptor::tools::check_name::check_indexed;

struct Named {
    std::optional<std::string> name;
};

/// Shaped like the sensor set: one list per kind, in label order.
struct Sensors {
    std::vector<Named> subtree;
    std::vector<Named> frame;
};
VORRIK_FIELDS(Sensors, subtree, frame)

/// Shaped like the equality constraints, whose labels are not field names.
struct Equalities {
    std::vector<Named> connects;
    std::vector<Named> welds;
    std::vector<Named> joints;
};
VORRIK_FIELDS(Equalities, connects, welds, joints)

constexpr std::array<std::string_view, 2> kSensorLabels{"subtree", "frame"};
constexpr std::array<std::string_view, 3> kEqualityLabels{"connect", "weld", "joint"};

TEST(CheckNames, ListedAndGroupedItems) {
    const std::vector<Named> three{{"m"}, {std::nullopt}, {"m"}, {"m"}};
    EXPECT_EQ(check_indexed(three, "actuator"), "Duplicate actuator name found: `m`, at indices 0 and 2");
    EXPECT_EQ(check_indexed(std::vector<Named>{{"t"}, {std::nullopt}, {std::nullopt}}, "tendon"), std::nullopt);

    const Sensors sensors{{{"f"}}, {{"x"}, {std::nullopt}, {"f"}}};
    EXPECT_EQ(check_grouped(sensors, kSensorLabels, "sensor", "sensor"),
              "Duplicate sensor name found: `f`, in subtree sensor at index 0 and frame sensor at index 2");

    const Equalities equalities{{}, {{"w"}}, {{std::nullopt}, {"w"}}};
    EXPECT_EQ(check_grouped(equalities, kEqualityLabels, "equality constraint", "constraint"),
              "Duplicate equality constraint name found: `w`, in weld constraint at index 0 and joint constraint at "
              "index 1");
    EXPECT_EQ(check_grouped(Equalities{{{""}}, {{"a"}}, {{std::nullopt}}}, kEqualityLabels, "equality constraint",
                            "constraint"),
              std::nullopt);
}

}  // namespace
