#pragma once

// A small model for the panels: one fixed body of four links with a ball and
// two hinge joints, capsule, box, sphere and mesh geometries, and a floating
// body whose base link has no name.
//
//   link 0 "a/b/c"       box "frame/box" (geometry 0), unnamed sphere (1)
//     link 1 "ball_link"   ball joint "ball" (joint 0), capsule "upper" (2)
//     link 2 "hinge_link"  hinge "hinge" (joint 1), no geometry
//       link 3 "tip"         hinge "a/j" (joint 2), mesh "tip/mesh" (3), box "tip/box" (4)
//   link 4 (no name)     free joint, box "float/box" (5)

#include "render_assets_fixture.hpp"

#include <zirivirid/ui/scene_tree.hpp>
#include <zirivirid/ui/selection.hpp>

#include <rararerud/rararerud.hpp>
#include <test_support/world_scene.hpp>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace zirivirid::testing::panels {

namespace tsd = tarquen_scene_descriptor;
namespace scene = rararerud_hl::testing;
using tsd::multibody::JointType;
using tsd::multibody::geom::ShapeType;
using ui::scene_tree::SceneTreeViewState;
using ui::selection::GeomItem;
using ui::selection::LinkItem;
using ui::selection::MeshItem;
using ui::selection::SceneTreeItem;
using ui::selection::SceneTreeSelectionEvent;
using ui::selection::SelectionItem;
using ui::selection::SelectionState;

inline tsd::multibody::geom::Geometry named(ShapeType shape, std::array<float, 3> size, std::optional<std::string> name) {
    return scene::geom(shape, size, Eigen::Vector3f::Zero(), std::move(name));
}

/// A unit cube (half size 0.5) of 12 triangles.
inline tsd::assets::MeshData cube_mesh() {
    tsd::assets::MeshData mesh;
    for (int i = 0; i < 8; ++i) mesh.vertices.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
    mesh.triangles = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                      {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    return mesh;
}

inline tsd::World panel_world() {
    tsd::World world;
    io::render::testing::add_mesh_asset(world, "cube", cube_mesh());
    auto mesh = named(ShapeType::Mesh, {1, 1, 1}, "tip/mesh");
    mesh.mesh = "cube";
    auto tip = scene::with_geom(scene::with_geom(scene::with_joint(scene::link("tip"), "a/j", JointType::Revolute), std::move(mesh)),
                                named(ShapeType::Box, {0.1f, 0.1f, 0.1f}, "tip/box"));
    tip = scene::massive(scene::at(std::move(tip), {0, 0, 0.4f}), 1.0f, Eigen::Vector3f::Constant(0.01f), {0.1f, -0.2f, 0.3f});
    auto hinge = scene::massive(scene::with_joint(scene::link("hinge_link", {std::move(tip)}), "hinge", JointType::Revolute), 1.0f,
                                Eigen::Vector3f::Constant(0.01f));
    auto ball = scene::with_geom(scene::with_joint(scene::link("ball_link"), "ball", JointType::Ball),
                                 named(ShapeType::Capsule, {0.05f, 0.2f, 0}, "upper"));
    ball = scene::massive(std::move(ball), 2.0f, Eigen::Vector3f(0.5f, 0.4f, 0.3f));
    auto base = scene::with_geom(scene::with_geom(scene::link("a/b/c", {std::move(ball), std::move(hinge)}),
                                                  named(ShapeType::Box, {0.2f, 0.2f, 0.2f}, "frame/box")),
                                 named(ShapeType::Sphere, {0.1f, 0, 0}, std::nullopt));
    auto floating = scene::massive(scene::with_geom(scene::link(std::nullopt), named(ShapeType::Box, {0.1f, 0.1f, 0.1f}, "float/box")),
                                   1.0f, Eigen::Vector3f::Constant(0.01f));
    world.hierarchy.bodies.push_back(scene::body(std::move(base)));
    world.hierarchy.bodies.push_back(scene::free_body(scene::at(std::move(floating), {1, 0, 0})));
    world.simulate_option.timestep = 0.002f;
    return world;
}

inline rararerud_core::model::Model panel_model() { return io::render::testing::compile(panel_world()); }

/// A chain of `count` links, each with one box, on one fixed body.
inline rararerud_core::model::Model chain_model(std::size_t count) {
    std::optional<tsd::multibody::Link> below;
    for (std::size_t i = count; i-- > 0;) {
        std::vector<tsd::multibody::Link> children;
        if (below) children.push_back(std::move(*below));
        auto link = scene::with_geom(scene::link("link" + std::to_string(i), std::move(children)),
                                     named(ShapeType::Box, {0.05f, 0.05f, 0.05f}, "box" + std::to_string(i)));
        if (i > 0) link = scene::with_joint(std::move(link), "joint" + std::to_string(i), JointType::Revolute);
        below = scene::massive(scene::at(std::move(link), {0, 0, 0.1f}), 1.0f, Eigen::Vector3f::Constant(0.01f));
    }
    return io::render::testing::compile(scene::world_of({scene::body(std::move(*below))}));
}

/// A simulation holding `model` with one world.
inline rararerud::rararerud::RarareRud simulation_of(rararerud_core::model::Model model) {
    rararerud::rararerud::RarareRud sim;
    sim.set_model(std::move(model));
    sim.alloc_instance();
    return sim;
}

/// Whether `parts` occur in `text` one after the other.
template <class Parts>
::testing::AssertionResult in_order_of(const std::string& text, const Parts& parts) {
    std::size_t from = 0;
    for (const std::string_view part : parts) {
        const std::size_t at = text.find(part, from);
        if (at == std::string::npos) return ::testing::AssertionFailure() << "\"" << part << "\" not found in order in\n" << text;
        from = at + part.size();
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult in_order(const std::string& text, std::initializer_list<std::string_view> parts) {
    return in_order_of(text, parts);
}

}  // namespace zirivirid::testing::panels
