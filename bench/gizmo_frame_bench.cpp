// The gizmo frame: milliseconds per frame of the debug drawing systems for
// a 30-link arm with every drawing switched on, and for 200 mesh colliders
// of 5,000 triangles each drawn as their triangle outlines; with the
// allocations of a warmed-up frame.
//
// build/bench/gizmo_frame_bench [--frames F]

#include <zirivirid/gizmos/settings.hpp>
#include <zirivirid/scene/scene_plugin.hpp>
#include <zirivirid/visual/gizmo_tags.hpp>

#include <allocation_counter.hpp>

#include <rararerud/asset/loader.hpp>
#include <rararerud/compiler.hpp>
#include <rararerud/rararerud.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <render_platform/app/app.hpp>
#include <render_platform/app/default_plugins.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/render/gizmos.hpp>
#include <test_support/world_scene.hpp>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;
namespace rp = render_platform::app;
namespace rr = render_platform::render;
namespace tsd = tarquen_scene_descriptor;
namespace scene = rararerud_hl::testing;
using Sim = rararerud::rararerud::RarareRud;
using scene::ShapeType;

/// A chain of 30 hinged links, each with a capsule and a box, standing on a plane.
tsd::World arm() {
    // The chain is built from its tip to its base: each link has to be complete before it can be
    // moved into its parent. The tip j29 is made here, outside the loop.
    tsd::multibody::Link chain = scene::hinged("j29", Eigen::Vector3f::UnitY(), 0.5f, Eigen::Vector3f(0, 0, 0.05f), 0.01f);
    // Makes the other 29 links, j28 down to j0, each with two geometries, so the loop adds 58 in
    // all. Hinge axes alternate between Y for even and X for odd numbers.
    for (int k = 28; k >= 0; --k) {
        tsd::multibody::Link parent = scene::at(scene::hinged(fmt::format("j{}", k), k % 2 ? Eigen::Vector3f::UnitX() : Eigen::Vector3f::UnitY(),
                                                              0.5f, Eigen::Vector3f(0, 0, 0.05f), 0.01f),
                                                Eigen::Vector3f(0, 0, 0.1f));
        parent = scene::with_geom(std::move(parent), scene::geom(ShapeType::Capsule, {0.02f, 0.05f, 0}));
        parent = scene::with_geom(std::move(parent), scene::geom(ShapeType::Box, {0.03f, 0.03f, 0.01f}, Eigen::Vector3f(0, 0, 0.08f)));
        // The finished part of the chain becomes the new link's child, then the new link takes its
        // place as the chain. The moved-from variable is refilled at once, before the next pass
        // reads it.
        parent.children.push_back(std::move(chain));
        chain = std::move(parent);
    }
    tsd::World world = scene::world_of({scene::body(scene::link("base", {std::move(chain)}))});
    // The plane goes into the world's own geometry list rather than a link's, so it has no link to
    // follow.
    world.hierarchy.geoms.push_back(scene::geom(ShapeType::InfinitePlane, {0, 0, 0}));
    return world;
}

/// 200 world geometries of one mesh of 5,000 triangles (a 50 x 50 grid of quads).
tsd::World meshes() {
    tsd::assets::MeshData sheet;
    // Vertices per side, one more than the quads: 50 x 50 quads of two triangles give the 5,000.
    constexpr std::uint32_t kSide = 51;
    // Row by row, so vertex (i, j) has index j * kSide + i. Heights cycle through 0, 0.01 and
    // 0.02, which keeps the sheet from being flat.
    for (std::uint32_t j = 0; j < kSide; ++j)
        for (std::uint32_t i = 0; i < kSide; ++i) sheet.vertices.emplace_back(0.02f * float(i), 0.02f * float(j), 0.01f * float((i + j) % 3));
    std::vector<tsd::assets::Triangle> triangles;
    for (std::uint32_t j = 0; j + 1 < kSide; ++j)
        for (std::uint32_t i = 0; i + 1 < kSide; ++i) {
            // The quad's lowest index. For i = 1, j = 1 it is 52, the other corners are 53, 103
            // and 104, and the triangles are (52, 53, 103) and (53, 104, 103). Both wind the same
            // way, so their normals agree.
            const std::uint32_t a = j * kSide + i;
            triangles.push_back({a, a + 1, a + kSide});
            triangles.push_back({a + 1, a + kSide + 1, a + kSide});
        }
    sheet.triangles = std::move(triangles);
    sheet.name = "sheet";
    tsd::World world;
    tsd::assets::MeshAsset asset;
    asset.source.value = tsd::assets::MeshSource::Buffer{std::move(sheet)};
    world.assets.add_mesh("sheet", std::move(asset));
    // All 200 geometries refer to one stored mesh by name. They stand in 20 columns and 10 rows,
    // one unit apart, which is the sheet's own width of 50 x 0.02.
    for (int g = 0; g < 200; ++g) {
        tsd::multibody::geom::Geometry mesh = scene::geom(ShapeType::Mesh, {1, 1, 1}, Eigen::Vector3f(float(g % 20), float(g / 20), 0));
        // Must be the name the asset was added under above, as this string is the geometry's only
        // tie to it.
        mesh.mesh = "sheet";
        world.hierarchy.geoms.push_back(std::move(mesh));
    }
    return world;
}

/// The application with the gizmo plug-in, the model in one world, and
/// the tag entities model visuals would spawn, placed at the links' poses.
struct GizmoFrame {
    // Order matters here: the simulation is built and stepped first, the tags are spawned from its
    // poses, and only then is it moved into the app as a resource.
    explicit GizmoFrame(tsd::World world) {
        app.add_plugins(rp::DefaultPlugins());
        app.init_resource<rr::Gizmos>();
        Sim sim;
        (void)sim.set_model(rararerud::compiler::compile_tsd(std::move(world), rararerud::asset::Loader{}));
        // Instance 0, allocated here, is the one whose state is read below and which the spawned
        // scene entity refers to.
        sim.alloc_instance();
        for (int step = 0; step < 3; ++step) sim.step();
        // The link poses are read right after this, so kinematics is run once more on the state
        // the last step left.
        sim.forward_kinematics();
        const rararerud_hl::model::viewer::SceneTreeViewer viewer(*sim.model());
        const auto& apparent = viewer.apparent();
        // A reference into sim, so every pose has to be read before sim is moved away below.
        const auto& state = sim.instances.items[0].state;
        // World placement of a point given in a link's frame: the link's pose followed by the
        // local offset. Without a link the pose stays the identity and the offset is already a
        // world position.
        const auto placed = [&](const std::optional<std::size_t>& link, const Eigen::Vector3f& position) {
            rp::Transform t;
            if (link) {
                const auto pose = viewer.link(*link).get_pose(state);
                t.translation = pose.translation;
                t.rotation = pose.rotation;
            }
            return rp::GlobalTransform::from(t).mul_transform(rp::Transform::from_translation(position));
        };
        auto& ecs = app.world();
        for (std::size_t g = 0; g < apparent.geometries.size(); ++g) {
            const auto& low = apparent.geom_low_maps[g];
            // A geometry that produced no collider gets no tag, as there would be no collider
            // range to refer to.
            if (!low.present || low.collider_count == 0) continue;
            const rp::GlobalTransform t = placed(apparent.geometries[g].link, apparent.geometries[g].position);
            // Link 0 counts as the world, just like having no link at all; only links from 1 up
            // own their colliders as links.
            const auto owner = apparent.geometries[g].link && *apparent.geometries[g].link != 0 ? zirivirid::visual::ColliderOwnerKind::link
                                                                                                 : zirivirid::visual::ColliderOwnerKind::world;
            // The local and the global transform are spawned from the same placement, so the two
            // agree from the start.
            ecs.spawn(t.compute_transform(), t, zirivirid::visual::ColliderGizmosTag{apparent.geometries[g], low.first_collider, low.collider_count, owner});
        }
        for (const auto& joint : apparent.joints) {
            const rp::GlobalTransform t = placed(joint.link, joint.pos);
            ecs.spawn(t.compute_transform(), t, zirivirid::visual::JointGizmosTag{.kind = 0, .axis = joint.axis});
        }
        // Last use of sim in this constructor: state and the viewer look into it and must not be
        // used past this point.
        ecs.insert_resource(std::move(sim));
        ecs.spawn(zirivirid::scene::SyncSceneVisualFromPhysics{0}, zirivirid::gizmos::MultibodyGizmos{});
        app.add_plugins(zirivirid::gizmos::MultibodyGizmosPlugin());
    }

    void frame() {
        // Empties the line buffer before the update, so that lines() afterwards counts what a
        // single frame drew.
        app.world().resource_mut<rr::Gizmos>().bypass_change_detection().clear();
        app.update();
    }

    /// Milliseconds per frame over `frames` frames, after three to warm up.
    double measure(int frames) {
        for (int f = 0; f < 3; ++f) frame();
        const auto start = Clock::now();
        for (int f = 0; f < frames; ++f) frame();
        // The divisor is the caller's frame count, so it has to be above zero for a meaningful
        // figure.
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
    }

    std::size_t lines() { return app.world().resource<rr::Gizmos>().lines().size(); }

    rp::App app;
};

}  // namespace

int main(int argc, char** argv) {
    int frames = 60;
    // Stops one short of the end because a flag needs a value after it: a trailing --frames is
    // ignored and 60 stays. If the flag is repeated, the last one wins; atoi turns text that is no
    // number into 0.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::atoi(argv[i + 1]);
    }
    GizmoFrame robot(arm());
    // Switched on before measure, so that the warm-up frames already draw everything and buffers
    // reach full size untimed.
    auto& settings = robot.app.world().resource_mut<zirivirid::gizmos::GizmosSettings>().bypass_change_detection();
    for (bool* flag : {&settings.draw_axes, &settings.draw_collider, &settings.draw_static_collider, &settings.draw_joint,
                       &settings.draw_hierarchy, &settings.draw_contacts, &settings.draw_init_bound, &settings.draw_collider_aabb,
                       &settings.draw_bounding_volume, &settings.draw_bvh, &settings.draw_bp_grid, &settings.draw_velocity,
                       &settings.draw_site, &settings.draw_camera_frustum})
        *flag = true;
    const double robot_ms = robot.measure(frames);
    // One extra frame after the timed ones, so counting does not disturb the timing and the frame
    // counted is warmed up.
    const std::size_t robot_allocations = bench::count_allocations_on_every_thread([&] { robot.frame(); });

    GizmoFrame sheets(meshes());
    // The sheets hang on no link, so their colliders are tagged as the world's; this is the one
    // switch changed for them.
    sheets.app.world().resource_mut<zirivirid::gizmos::GizmosSettings>()->draw_static_collider = true;
    const double sheets_ms = sheets.measure(frames);
    const std::size_t sheets_allocations = bench::count_allocations_on_every_thread([&] { sheets.frame(); });

    fmt::print("{} frames each\n", frames);
    fmt::print("30-link arm, every switch  {:.3f} ms per frame, {} lines, {} allocations\n", robot_ms, robot.lines(), robot_allocations);
    fmt::print("200 meshes of 5,000 tris   {:.3f} ms per frame, {} lines, {} allocations\n", sheets_ms, sheets.lines(), sheets_allocations);
    return 0;
}
