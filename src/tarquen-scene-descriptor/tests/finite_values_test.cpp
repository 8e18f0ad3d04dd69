#include "tarquen_scene_descriptor/multibody/finite_values.hpp"

#include "world_builders.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using namespace world_builders;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

/// A base `base` carrying `arm` on `hinge`, with a world geometry `floor`,
/// after `change`.
std::string verdict(const std::function<void(Link& arm, Joint& hinge, geom::Geometry& floor)>& change) {
    Link arm = link("arm");
    arm.joints.push_back(joint("hinge"));
    World world = world_of("w", {link("base")});
    world.hierarchy.geoms.push_back(geometry("floor"));
    change(arm, arm.joints.front(), world.hierarchy.geoms.front());
    world.hierarchy.bodies.front().link.children.push_back(arm);
    return find_non_finite(world.hierarchy).value_or("ok");
}

TEST(FiniteValues, TheFirstNumberThatIsNotFiniteIsNamedWithItsOwnerAndField) {
    struct Case {
        const char* what;
        std::function<void(Link&, Joint&, geom::Geometry&)> change;
        std::string text;
    };
    const Case cases[] = {
        {"finite", [](Link&, Joint&, geom::Geometry&) {}, "ok"},
        {"open limits", [](Link&, Joint& j, geom::Geometry&) { j.actuator_force_limit = physics::Range{-kInf, kInf}; },
         "ok"},
        {"NaN limit", [](Link&, Joint& j, geom::Geometry&) { j.pos_limit.upper = kNaN; },
         "joint `hinge` of link `arm`: position limit must not be NaN, got [-inf, NaN]"},
        {"NaN force limit",
         [](Link&, Joint& j, geom::Geometry&) { j.actuator_force_limit = physics::Range{kNaN, 1.0f}; },
         "joint `hinge` of link `arm`: actuator force limit must not be NaN, got [NaN, 1.0]"},
        {"rotation", [](Link& l, Joint&, geom::Geometry&) { l.local_rotation.w() = kNaN; },
         "link `arm`: rotation must be finite, got [0.0, 0.0, 0.0, NaN]"},
        {"unnamed link", [](Link& l, Joint&, geom::Geometry&) {
             l.name.reset();
             l.gravcomp = -kInf;
         },
         "unnamed link: gravcomp must be finite, got -inf"},
        {"world geometry scale", [](Link&, Joint&, geom::Geometry& g) { g.mesh_scale = Eigen::Vector3f(1, kNaN, 1); },
         "world geometry `floor`: mesh scale must be finite, got [1.0, NaN, 1.0]"},
        {"friction loss before the geometry",
         [](Link&, Joint& j, geom::Geometry& g) {
             j.friction_loss = kInf;
             g.margin = kNaN;
         },
         "joint `hinge` of link `arm`: friction loss must be finite, got inf"},
    };
    for (const Case& c : cases) EXPECT_EQ(verdict(c.change), c.text) << c.what;
}

TEST(FiniteValues, ValidationOfAHierarchyRefusesThemFirst) {
    World world = world_of("w", {link("base")});
    world.hierarchy.bodies.front().link.local_translation.x() = kNaN;
    EXPECT_EQ(world.validate().value_or("ok"), "link `base`: translation must be finite, got [NaN, 0.0, 0.0]");
}

}  // namespace
