/*
 * Describes a small robot scene, compiles it, and spawns its visuals into an application world
 * that is inspected but not drawn. The compiled model goes to VisualRig::spawn together with
 * placeholder render assets, whose bundle counts match the model's geometries by index. spawn
 * queues the entities through one command buffer and flushes it, so the lookups by scene, parent
 * or component belong after it. Changes to the configuration belong before it, because spawn hands
 * the configuration to the spawning code.
 */
#pragma once

// An application world to spawn model visuals into, and a small robot scene:
// a world plane, a three-link arm (base box, upper capsule on a hinge,
// forearm box on a limited slide) with a camera, a site and a light.

#include "render_assets_fixture.hpp"

#include <zirivirid/visual/visual.hpp>

#include <render_platform/app/hierarchy.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/render/light.hpp>
#include <render_toolkit/visual/visual_config.hpp>
#include <test_support/world_scene.hpp>

#include <vector>

namespace zirivirid::visual::testing {

namespace rp = render_platform;
namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace tsd = tarquen_scene_descriptor;
using rararerud_hl::testing::at;
using rararerud_hl::testing::body;
using rararerud_hl::testing::link;
using rararerud_hl::testing::with_geom;
using rararerud_hl::testing::with_joint;
using tsd::multibody::JointType;
using tsd::multibody::geom::ShapeType;

// For an ordinary shape the visual group picks the render layer within a world's bank of eight:
// group 2 in world 1 lands on layer 8 + 2 = 10.
inline tsd::multibody::geom::Geometry shape(ShapeType kind, std::array<float, 3> size, std::uint8_t group = 0) {
    auto g = io::render::testing::geom(kind, size);
    g.visual.group = group;
    return g;
}

inline tsd::visual::Light light(tsd::visual::LightType type, std::optional<std::string> name) {
    tsd::visual::Light out;
    out.type_ = std::move(type);
    out.name = std::move(name);
    return out;
}

/// Geometries in order: the world's infinite plane, then base box (group 0),
/// upper capsule (group 1), forearm box (group 2).
inline tsd::World robot_scene() {
    // Links are built from the tip inwards, because link() takes its finished children: a change
    // to fore after upper is built would not reach the scene.
    auto fore = with_geom(at(link("fore"), {0, 0, 0.5f}), shape(ShapeType::Box, {0.05f, 0.05f, 0.2f}, 2));
    fore.joints.push_back(rararerud_hl::testing::joint("slide", JointType::Slide, Eigen::Vector3f::UnitZ()));
    // The limit goes on the joint just pushed. The hinge below gets none, so the scene has one
    // limited and one unlimited joint.
    fore.joints.back().pos_limit = {-0.1f, 0.3f};
    tsd::visual::Camera wrist;
    wrist.name = "wrist";
    fore.cameras.push_back(wrist);
    // With this tilt the order of pose composition matters: fore's offset of 0.5 along z becomes
    // about (0, -0.24, 0.44) in base's axes.
    auto upper = with_joint(with_geom(at(link("upper", {fore}), {0, 0, 0.2f},
                                         Eigen::Quaternionf(Eigen::AngleAxisf(0.5f, Eigen::Vector3f::UnitX()))),
                                      shape(ShapeType::Capsule, {0.05f, 0.2f, 0.0f}, 1)),
                            "hinge", JointType::Revolute, Eigen::Vector3f::UnitY());
    tsd::multibody::site::Site tip;
    tip.name = "tip";
    tip.shape = tsd::multibody::site::SiteShape::Capsule;
    tip.position = {0, 0, 0.3f};
    upper.sites.push_back(tip);
    upper.lights.push_back(light(tsd::visual::LightType{tsd::visual::PointLightDesc{}}, "bulb"));
    auto base = with_geom(at(link("base", {upper}), {1, 0, 0}), shape(ShapeType::Box, {0.1f, 0.1f, 0.1f}));
    tsd::World world = rararerud_hl::testing::world_of({body(base)});
    // World geometries come before link geometries in the compiled model, so the plane gets index
    // 0 although it is added last.
    world.hierarchy.geoms.push_back(shape(ShapeType::InfinitePlane, {0, 0, 0}));
    auto sun = light(tsd::visual::LightType{tsd::visual::DirectionalLightDesc{}}, "sun");
    sun.direction = {0, 0.5f, -1};
    world.hierarchy.lights.push_back(sun);
    return world;
}

inline rararerud_core::model::Model robot() { return io::render::testing::compile(robot_scene()); }

class VisualRig {
public:
    // The asset stores and the configuration have to be present before the accessors below fetch
    // them with resource_mut.
    VisualRig() {
        application.add_plugins(rp::app::AssetPlugin());
        rp::app::init_asset<rr::Mesh>(application);
        rp::app::init_asset<rr::StandardMaterial>(application);
        rp::app::init_asset<rr::Image>(application);
        world().insert_resource(render_toolkit::visual::VisualConfig{});
    }

    app::World& world() { return application.world(); }
    app::Assets<rr::Image>& images() { return world().resource_mut<app::Assets<rr::Image>>().bypass_change_detection(); }
    render_toolkit::visual::VisualConfig& config() {
        return world().resource_mut<render_toolkit::visual::VisualConfig>().bypass_change_detection();
    }

    /// Render assets whose geometry g holds `bundle_counts[g]` bundles of one
    /// shared mesh and material.
    io::render::SceneRenderAssets assets_with(const std::vector<std::size_t>& bundle_counts) {
        io::render::SceneRenderAssets assets;
        auto mesh = world().resource_mut<app::Assets<rr::Mesh>>().bypass_change_detection().add(rr::Mesh{});
        auto& materials = world().resource_mut<app::Assets<rr::StandardMaterial>>().bypass_change_detection();
        // Counts {1, 1, 2, 3} give four geometries and seven bundles. Each bundle adds a new
        // default material and reuses the one mesh handle; a count of zero leaves a geometry with
        // no bundles.
        for (std::size_t count : bundle_counts) {
            render_toolkit::scene::MeshBundles bundles;
            for (std::size_t b = 0; b < count; ++b) {
                auto handle = std::make_unique<render_toolkit::shader::TypedMaterialHandle<rr::StandardMaterial>>(
                    materials.add(rr::StandardMaterial{}));
                bundles.bundles.push_back({render_toolkit::scene::MaterialBinding::shared(std::move(handle)), mesh});
            }
            assets.bundles.push_back(std::move(bundles));
        }
        return assets;
    }

    /// Spawns `count` worlds as scene spawning does; returns the scene entities.
    std::vector<app::Entity> spawn(const rararerud_core::model::Model& model, const io::render::SceneRenderAssets& assets,
                                   std::size_t count, const VisualSwitches& switches = {},
                                   InstanceVisualParams instance = {}) {
        app::Commands commands = world().commands();
        VisualSystemParams params{commands, config()};
        system_camera = spawn_model_visuals(params, model, assets, images(), count, switches);
        spawn_probes(params, model, assets);
        std::vector<app::Entity> scenes;
        for (std::size_t w = 0; w < count; ++w) {
            // These four fields are overwritten; switches such as show_infinite_plane keep the
            // caller's values. The scene entity is spawned directly, not queued, so it exists
            // before the visuals that refer to it. World 2 is offset by 2 * 3 = 6 along x.
            instance.world_index = w;
            instance.world_count = count;
            instance.scene_entity = world().spawn();
            instance.offset = Eigen::Vector3f(static_cast<float>(w) * 3.0f, 0, 0);
            spawn_instance_visuals(model, assets, {}, images(), params, switches, instance);
            scenes.push_back(instance.scene_entity);
        }
        world().flush();
        return scenes;
    }

    // Expects a scene entity returned by spawn, since the component pointer is dereferenced
    // without a check.
    const scene::SceneVisualization& visualization(app::Entity scene) { return *world().get<scene::SceneVisualization>(scene); }

    std::vector<app::Entity> children(app::Entity parent) {
        // A null component means no children and reads as an empty list.
        const auto* children = world().get<app::Children>(parent);
        return children ? children->get() : std::vector<app::Entity>{};
    }

    template <class T>
    std::vector<app::Entity> with() {
        std::vector<app::Entity> out;
        for (app::Entity e : world().query<app::Entity, app::With<T>>()) out.push_back(e);
        return out;
    }

    app::App application;
    // Holds the placeholder until the first spawn, then the camera of the latest one.
    app::Entity system_camera = app::Entity::PLACEHOLDER;
};

}  // namespace zirivirid::visual::testing
