/*
 * Resolves viewport camera bindings to camera entities in a bare world and compares the answers
 * with cameras the rig spawned. Each check spawns a viewport with a binding, runs frames through
 * the rig and reads the binding's resolved camera. A table covers the binding kinds from a cold
 * start, and a second test follows one viewport through a change of binding. Change trackers are
 * cleared after every run, so an edit made between frames is still fresh when the next one starts.
 */
#include <zirivirid/ui/camera/binding_resolution.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/schedule.hpp>
#include <render_platform/app/world.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zirivirid::ui::camera {
namespace {

namespace rp = render_platform::app;
namespace vp = tarquen_editor::viewport;
using render_toolkit::spawn::camera::SystemCamera;

/// A world with `system_cameras` free cameras and one scene of two cameras,
/// the resolution system run frame by frame.
struct Rig {
    explicit Rig(int system_cameras) : schedule(rp::Update{}) {
        // With a count of 0 the list stays empty, so free_cameras[0] may be read only in cases
        // that expect the system camera.
        for (int i = 0; i < system_cameras; ++i) free_cameras.push_back(world.spawn(SystemCamera{}));
        scene_cameras = {world.spawn(), world.spawn()};
        scene::SceneVisualization visualization;
        // Copied, not moved: the tests still compare against scene_cameras after the visualization
        // has gone into the world as scene 0.
        visualization.cameras = scene_cameras;
        world.insert_resource(render::RenderWorld{std::nullopt, {world.spawn(std::move(visualization))}});
        schedule.add_systems(rp::system(std::string(kResolveBindingsSystem), &resolve_changed_viewport_camera_bindings));
    }
    void frame() {
        schedule.run(world);
        world.clear_trackers();
    }
    std::optional<rp::Entity> resolved(rp::Entity viewport) { return world.get<vp::ViewportCameraBinding>(viewport)->resolved(); }

    rp::World world;
    rp::Schedule schedule;
    std::vector<rp::Entity> free_cameras;
    std::vector<rp::Entity> scene_cameras;
};

/// Which camera a case expects: none, the one system camera, a scene camera, or the direct one.
enum class Expect { None, SystemCamera, SceneCamera1, Direct };

TEST(ResolveViewportCameraBindings, EveryKindWithZeroOneAndTwoSystemCameras) {
    struct Case {
        const char* name;
        vp::ViewportCameraBinding binding;
        int system_cameras;
        Expect expect;
    };
    // The direct camera is the first entity of a fresh rig's world past its scene.
    const rp::Entity direct = [] {
        // The rig dies with the lambda and only the handle's value is kept; the direct case
        // compares that value and never reads the entity.
        Rig rig(1);
        return rig.world.spawn();
    }();
    // Free resolves with exactly one system camera, so counts of 0 and 2 give none. Indexed
    // ignores that count; with one scene of two cameras, camera 2 and scene 1 are each one past
    // the end.
    const Case cases[] = {
        {"unbound", {vp::Unbound{}}, 1, Expect::None},
        {"direct", {vp::Direct{direct}}, 1, Expect::Direct},
        {"free, no system camera", {vp::Free{}}, 0, Expect::None},
        {"free, one system camera", {vp::Free{}}, 1, Expect::SystemCamera},
        {"free, two system cameras", {vp::Free{}}, 2, Expect::None},
        {"indexed", {vp::Indexed{0, 1, std::nullopt}}, 0, Expect::SceneCamera1},
        {"indexed, two system cameras", {vp::Indexed{0, 1, std::nullopt}}, 2, Expect::SceneCamera1},
        {"indexed, camera out of range", {vp::Indexed{0, 2, std::nullopt}}, 1, Expect::None},
        {"indexed, scene out of range", {vp::Indexed{1, 0, std::nullopt}}, 1, Expect::None},
    };
    for (const Case& c : cases) {
        Rig rig(c.system_cameras);
        const rp::Entity viewport = rig.world.spawn(c.binding);
        rig.frame();
        // A second run without a new edit must not disturb the answer.
        rig.frame();
        std::optional<rp::Entity> expected;
        if (c.expect == Expect::SystemCamera) expected = rig.free_cameras[0];
        if (c.expect == Expect::SceneCamera1) expected = rig.scene_cameras[1];
        if (c.expect == Expect::Direct) expected = direct;
        EXPECT_EQ(rig.resolved(viewport), expected) << c.name;
        // Resolving must not rewrite the kind, for example turn an indexed binding into a direct
        // one.
        EXPECT_EQ(rig.world.get<vp::ViewportCameraBinding>(viewport)->binding.index(), c.binding.binding.index()) << c.name;
    }
}

TEST(ResolveViewportCameraBindings, AnUnresolvableChangeKeepsTheEarlierCameraAndAResolvedOneSettles) {
    Rig rig(2);
    const rp::Entity earlier = rig.scene_cameras[0];
    // Two system cameras make Free unresolvable, so the camera read back can only be the one
    // stored here.
    const rp::Entity viewport = rig.world.spawn(vp::ViewportCameraBinding{vp::Free{earlier}});
    rig.frame();
    EXPECT_EQ(rig.resolved(viewport), std::optional<rp::Entity>(earlier));

    // Once resolved, the re-inserted binding is found resolved and left alone.
    rig.world.get_mut<vp::ViewportCameraBinding>(viewport)->binding = vp::Indexed{0, 1, std::nullopt};
    rig.frame();
    EXPECT_EQ(rig.resolved(viewport), std::optional<rp::Entity>(rig.scene_cameras[1]));
    rig.frame();
    rig.frame();
    EXPECT_EQ(rig.resolved(viewport), std::optional<rp::Entity>(rig.scene_cameras[1]));
}

}  // namespace
}  // namespace zirivirid::ui::camera
