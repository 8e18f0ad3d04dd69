/*
 * Checks what happens to viewport camera bindings when a scene has spawned. The fixture registers
 * the observer under test, the tests spawn viewports with various bindings, and triggering the
 * spawn event makes the observer resolve them and, if arranging is on, find a place for the free
 * camera. The outcome is read from the bindings and from the queue of viewer commands, where a
 * request for a new viewport ends up.
 */
#include <zirivirid/event.hpp>
#include <zirivirid/render/render_world.hpp>
#include <zirivirid/ui/camera.hpp>
#include <zirivirid/visual/scene_visualization.hpp>

#include <render_platform/app/observer.hpp>
#include <render_toolkit/spawn/camera.hpp>
#include <tarquen_editor/editor_gui.hpp>
#include <tarquen_editor/layout.hpp>
#include <tarquen_editor/viewport.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <variant>
#include <vector>

namespace zirivirid::ui::camera {
namespace {

namespace rp = render_platform::app;
namespace ev = tarquen_editor::viewport;
using render_toolkit::spawn::camera::SystemCamera;

/// One scene with two cameras, the free camera, and the spawn observer.
class Arrangement : public ::testing::Test {
protected:
    Arrangement() {
        world.insert_resource(tarquen_editor::ViewerCommands{});
        world.insert_resource(tarquen_editor::layout::ViewerLayoutOptions{true});
        // The free camera is the world's single SystemCamera; the last test adds a second one to
        // make the choice ambiguous.
        free = world.spawn(SystemCamera{});
        cameras = {world.spawn(), world.spawn()};
        scene::SceneVisualization visualization;
        // The scene lists the cameras in the same order as the fixture, so camera index 1 in a
        // binding means cameras[1].
        visualization.cameras = cameras;
        world.insert_resource(render::RenderWorld{std::nullopt, {world.spawn(std::move(visualization))}});
        world.add_observer(rp::observer("zirivirid::ui::camera::on_scene_spawned", on_scene_spawned));
    }

    // Without a side the viewport gets no frame at all, which the arrangement treats as area 0.
    rp::Entity viewport(ev::ViewportCameraBinding binding, std::optional<float> side = std::nullopt) {
        const rp::Entity spawned = world.spawn(ev::ViewportState{}, std::move(binding));
        if (side) {
            ev::ViewportFrame frame;
            frame.logical_rect = ev::LogicalRect{0, 0, *side, *side};
            world.insert(spawned, frame);
        }
        return spawned;
    }
    void spawn_scene() {
        world.trigger(event::SceneSpawnedEvent{{0}, world.resource<render::RenderWorld>().scenes});
        // Flushed before returning, so that a test reads the world with deferred changes applied.
        world.flush();
    }
    std::optional<rp::Entity> shown(rp::Entity viewport) { return world.get<ev::ViewportCameraBinding>(viewport)->resolved(); }
    bool direct(rp::Entity viewport) {
        return std::holds_alternative<ev::Direct>(world.get<ev::ViewportCameraBinding>(viewport)->binding);
    }
    const std::vector<tarquen_editor::workspace::ViewerCommand>& requests() {
        return world.resource<tarquen_editor::ViewerCommands>().commands;
    }

    rp::World world;
    rp::Entity free;
    std::vector<rp::Entity> cameras;
};

TEST_F(Arrangement, FollowingBindingsResolveAndAnIndexOutOfRangeKeepsItsCamera) {
    // With arranging off, any change seen below comes from resolving the bindings alone.
    world.resource_mut<tarquen_editor::layout::ViewerLayoutOptions>()->arrange_camera_viewports = false;
    const rp::Entity following = viewport(ev::ViewportCameraBinding{ev::Free{}});
    const rp::Entity second = viewport(ev::ViewportCameraBinding{ev::Indexed{0, 1, std::nullopt}});
    // There is no scene 1, so the binding keeps the camera it already had. The next one has a
    // valid scene but only cameras 0 and 1, and with no earlier camera it stays empty.
    const rp::Entity beyond = viewport(ev::ViewportCameraBinding{ev::Indexed{1, 0, cameras[0]}});
    const rp::Entity past_cameras = viewport(ev::ViewportCameraBinding{ev::Indexed{0, 2, std::nullopt}});
    const rp::Entity unbound = viewport(ev::ViewportCameraBinding{ev::Unbound{}});
    spawn_scene();
    EXPECT_EQ(shown(following), free);
    EXPECT_EQ(shown(second), cameras[1]);
    EXPECT_EQ(shown(beyond), cameras[0]);
    EXPECT_EQ(shown(past_cameras), std::nullopt);
    EXPECT_EQ(shown(unbound), std::nullopt);
    // Resolving fills in the camera but leaves the kind of binding as it was, so the viewport goes
    // on following.
    EXPECT_FALSE(direct(following));
    EXPECT_TRUE(requests().empty());
}

TEST_F(Arrangement, TheFreeCameraGoesToTheLargestViewportWithoutALiveCamera) {
    // A despawned entity gives a binding that names a camera which no longer exists; such a
    // viewport counts as free to take.
    const rp::Entity gone = world.spawn();
    world.despawn(gone);
    struct Case {
        const char* name;
        std::vector<std::pair<ev::ViewportCameraBinding, std::optional<float>>> viewports;
        std::optional<std::size_t> receiver;
        bool new_viewport;
        /// The receiver is whichever of the first two has the lower entity.
        bool lower_entity = false;
    };
    const ev::ViewportCameraBinding first{ev::Direct{cameras[0]}};
    const ev::ViewportCameraBinding second{ev::Direct{cameras[1]}};
    const ev::ViewportCameraBinding none{ev::Unbound{}};
    const ev::ViewportCameraBinding dead{ev::Direct{gone}};
    // Sides are squared: 10 and 20 give areas 100 and 400, so the dead binding wins, and the
    // larger viewport of side 50 is out because its camera is alive. A new viewport is requested
    // only if every one shows a live camera, and nothing moves if the free camera is already
    // shown.
    const Case cases[] = {
        {"one unbound of area 0", {{first, 10.0f}, {none, std::nullopt}, {second, 20.0f}}, 1, false},
        {"all bound", {{first, 10.0f}, {second, 20.0f}, {first, 30.0f}}, std::nullopt, true},
        {"areas 100 and 400", {{none, 10.0f}, {first, 50.0f}, {dead, 20.0f}}, 2, false},
        {"equal areas", {{none, 10.0f}, {none, 10.0f}}, std::nullopt, false, true},
        {"already shown", {{ev::ViewportCameraBinding{ev::Free{}}, 10.0f}, {none, 20.0f}}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one world, so old requests are cleared here and the viewports despawned
        // at the end of each row.
        world.resource_mut<tarquen_editor::ViewerCommands>()->commands.clear();
        std::vector<rp::Entity> spawned;
        for (const auto& [binding, side] : c.viewports) spawned.push_back(viewport(binding, side));
        spawn_scene();
        std::optional<std::size_t> receiver = c.receiver;
        // The indices are compared at run time, as spawn order need not match index order once
        // entities have been despawned.
        if (c.lower_entity) receiver = spawned[0].index() < spawned[1].index() ? 0 : 1;
        for (std::size_t i = 0; i < spawned.size(); ++i) {
            if (receiver == i) {
                EXPECT_EQ(shown(spawned[i]), free);
                EXPECT_TRUE(direct(spawned[i]));
            } else if (!std::holds_alternative<ev::Free>(c.viewports[i].first.binding)) {
                EXPECT_NE(shown(spawned[i]), free) << i;
            }
        }
        ASSERT_EQ(requests().size(), c.new_viewport ? 1u : 0u);
        if (c.new_viewport) {
            const auto* show = std::get_if<tarquen_editor::workspace::ViewerCommand::ShowAt>(&requests().front().command);
            ASSERT_NE(show, nullptr);
            EXPECT_EQ(show->target.debug_form(), "AutoSibling");
            // The requested layout already carries a binding that resolves to the free camera, so
            // the new viewport needs no later arranging.
            EXPECT_EQ(show->layout.root->declaration()->components.get<ev::ViewportCameraBinding>()->resolved(), free);
        }
        for (const rp::Entity each : spawned) world.despawn(each);
    }
}

TEST_F(Arrangement, WithTwoSystemCamerasOrTheFlagOffNothingIsArranged) {
    world.resource_mut<tarquen_editor::layout::ViewerLayoutOptions>()->arrange_camera_viewports = false;
    const rp::Entity unbound = viewport(ev::ViewportCameraBinding{ev::Unbound{}}, 10.0f);
    viewport(ev::ViewportCameraBinding{ev::Direct{cameras[0]}}, 10.0f);
    spawn_scene();
    EXPECT_EQ(shown(unbound), std::nullopt);
    EXPECT_TRUE(requests().empty());

    world.resource_mut<tarquen_editor::layout::ViewerLayoutOptions>()->arrange_camera_viewports = true;
    // With two system cameras there is no single free camera: the unbound viewport stays empty
    // although arranging is on, and the Free binding keeps cameras[1].
    world.spawn(SystemCamera{});
    const rp::Entity following = viewport(ev::ViewportCameraBinding{ev::Free{cameras[1]}});
    spawn_scene();
    EXPECT_EQ(shown(unbound), std::nullopt);
    EXPECT_EQ(shown(following), cameras[1]);
    EXPECT_TRUE(requests().empty());
}

}  // namespace
}  // namespace zirivirid::ui::camera
