/*
 * Follows widgets from the client's list to the nodes the service shows for them. On the client,
 * adding, updating and removing queue commands, and a flush hands these over in order and empties
 * the queue. On the service, applying a command creates, changes or despawns a node and keeps the
 * map from widget id to entity in step. The halves are tested apart: one by naming the flushed
 * commands, the other by applying commands to a world built by hand. A command naming a world,
 * camera or image the service lacks is refused with a log message.
 */
#include <vorrik_render/asset/id_asset_map.hpp>
#include <vorrik_render/widget/widgets.hpp>

#include <zirivirid/render/render_world.hpp>
#include <zirivirid/visual/scene_visualization.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/transform.hpp>
#include <render_toolkit/spawn/camera.hpp>
#include <test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorrik_render::widget {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
namespace ui = zirivirid::widget;
using camera_vp::CameraViewport;
using image_widget::ImageWidget;
using rararerud_hl::testing::LogCapture;

constexpr std::string_view kTarget = "vorrik_render::widget";

// Two results differ only in left and width, which is enough for the tests to tell an old layout
// from a new one.
WidgetLayout placed(float left, float width) {
    WidgetLayout layout;
    layout.left = layout::Px{left};
    layout.top = layout::Percent{50};
    layout.width = layout::Px{width};
    return layout;
}

/// "create 0", "update 1", "remove 2" for the commands of one flush.
std::vector<std::string> flushed(framework::state::ClientStateRegistry& states) {
    command::CommandList out;
    // A temporary will do, since the queue lives in the registered widget state and not in the
    // system.
    WidgetSyncSystem{}.flush(states, out);
    std::vector<std::string> made;
    for (const auto& cmd : out) {
        if (const auto* c = dynamic_cast<const camera_vp::CreateCameraViewport*>(cmd.get())) {
            made.push_back("create " + std::to_string(c->id.id));
        } else if (const auto* u = dynamic_cast<const camera_vp::UpdateCameraViewport*>(cmd.get())) {
            made.push_back("update " + std::to_string(u->id.id));
        } else if (const auto* r = dynamic_cast<const RemoveWidget*>(cmd.get())) {
            made.push_back("remove " + std::to_string(r->id.id));
        } else {
            // Keeps an unexpected command visible, so it breaks the comparison instead of being
            // skipped.
            made.push_back("other");
        }
    }
    return made;
}

TEST(Widgets, IdsCountFromZeroAndChangesQueueInOrder) {
    framework::state::ClientStateRegistry states;
    ASSERT_FALSE(states.register_state(Widgets{}).has_value());
    Widgets& widgets = states.expect_mut<Widgets>();

    const WidgetId first = widgets.add(CameraViewport(placed(1, 2), 3, 4));
    const WidgetId second = widgets.add(CameraViewport{});
    EXPECT_EQ(first.id, 0U);
    EXPECT_EQ(second.id, 1U);
    EXPECT_TRUE(widgets.update(first, CameraViewport(placed(5, 6), 7, 8)));
    widgets.remove_widget(second);
    // Removing an id that is already gone queues nothing: the list below has "remove 1" once.
    widgets.remove_widget(second);
    EXPECT_FALSE(widgets.update(second, CameraViewport{}));
    // Widget 1 was added and removed before this flush, yet both commands are sent; they don't
    // cancel out.
    EXPECT_EQ(flushed(states), (std::vector<std::string>{"create 0", "create 1", "update 0", "remove 1"}));
    EXPECT_TRUE(flushed(states).empty());

    const CameraViewport* stored = widgets.find<CameraViewport>(first);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->layout, placed(5, 6));
    // The constructor takes the world before the camera, so (7, 8) means world 7, camera 8.
    EXPECT_EQ(stored->sim_world_index, 7U);
    EXPECT_EQ(stored->camera_index, 8U);
    EXPECT_EQ(widgets.find<ImageWidget>(first), nullptr) << "found only as its own kind";

    widgets.clear();
    // Clearing queues a removal for each widget still held; widget 1 left earlier, so only 0
    // remains, and a second clear finds none.
    EXPECT_EQ(flushed(states), std::vector<std::string>{"remove 0"});
    widgets.clear();
    EXPECT_TRUE(flushed(states).empty());
    EXPECT_EQ(widgets.add(CameraViewport{}).id, 2U) << "ids are never reused";
}

TEST(Widgets, AHeadlessClientFlushesNothing) {
    // No widget state is registered, as in a client without a window, and the flush has to accept
    // that instead of panicking.
    framework::state::ClientStateRegistry states;
    command::CommandList out;
    WidgetSyncSystem{}.flush(states, out);
    EXPECT_TRUE(out.empty());
}

TEST(Widgets, LayoutsBecomeTheNodeLengths) {
    WidgetLayout layout;
    layout.right = layout::Px{12.5F};
    layout.bottom = layout::Percent{30};
    const ui::UiRect rect = to_ui_rect(layout);
    // Sides left unset turn into the default value, not into zero pixels.
    EXPECT_EQ(rect.left, ui::UiVal{});
    EXPECT_EQ(rect.right, (ui::UiVal{ui::UiVal::Unit::Px, 12.5F}));
    EXPECT_EQ(rect.bottom, (ui::UiVal{ui::UiVal::Unit::Percent, 30}));
    EXPECT_EQ(rect.width, ui::UiVal{});
    EXPECT_EQ(WidgetId{3}.debug(), "WidgetId(3)");
}

/// A service world with one scene of one camera, an image under client
/// id 0 and, unless taken away, the system camera.
struct ServiceWorld : ::testing::Test {
    rp::App app;
    rp::Entity camera = rp::Entity::PLACEHOLDER;
    rp::Entity system = rp::Entity::PLACEHOLDER;
    // Must stay above the two handles, whose initializers add to it. They get ids 0 and 1 in that
    // order, and the expected log texts name id 1.
    asset::ImageAssetSet client_images;
    asset::Handle<asset::image::Image> known = client_images.add({});
    asset::Handle<asset::image::Image> unknown = client_images.add({});

    ServiceWorld() {
        // Plugins go first: the image store and the id map filled further down are not inserted
        // here, so they have to exist by then.
        app.add_plugins(asset::RenderAssetPlugin{});
        app.add_plugins(RenderWidgetPlugin{});
        rp::World& world = app.world();
        camera = world.spawn(rp::Transform{});
        zirivirid::scene::SceneVisualization visualization;
        visualization.cameras = {camera};
        zirivirid::render::RenderWorld scenes;
        // A single scene with a single camera, so only world 0, camera 0 can be found.
        scenes.scenes = {world.spawn(std::move(visualization))};
        world.insert_resource(std::move(scenes));
        system = world.spawn(render_toolkit::spawn::camera::SystemCamera{});
        rp::Handle<rr::Image> image = world.resource_mut<rp::Assets<rr::Image>>()->add(rr::Image{});
        // Only the known image is entered; the unknown one stays an id the service can't resolve.
        world.resource_mut<asset::ImageIdMap>()->handles.emplace(known->id(), std::move(image));
    }
    rp::World& world() { return app.world(); }
    const std::map<WidgetId, std::optional<rp::Entity>>& entities() { return world().resource<WidgetEntityMap>().entities; }
    // Takes over the command and runs it at once, so its effects can be checked on the next line.
    void apply(std::unique_ptr<command::SyncCommand> cmd) { cmd->apply(world()); }
};

TEST_F(ServiceWorld, AViewportOfAMissingWorldOrCameraIsLoggedAndRecordsNothing) {
    const LogCapture logs(kTarget);
    // World 4 is past the only scene; the next command has the right world but asks for camera 2
    // of one.
    apply(CameraViewport(placed(0, 320), 4, 0).new_command(WidgetId{0}));
    apply(CameraViewport(placed(0, 320), 0, 2).new_command(WidgetId{1}));
    EXPECT_TRUE(entities().empty());
    // Later commands of a widget that was never created are ignored.
    apply(CameraViewport{}.update_command(WidgetId{0}));
    // Widget 1 was refused above, so there is nothing to remove, and the log stays at two
    // messages.
    apply(std::make_unique<RemoveWidget>(WidgetId{1}));
    // Messages are compared only if the capture could be installed; the checks on the world run
    // either way.
    if (logs.installed()) {
        EXPECT_EQ(logs.messages(),
                  (std::vector<std::string>{
                      "Camera viewport WidgetId(0) not created: failed to get sensor camera (sim world 4, camera 0)",
                      "Camera viewport WidgetId(1) not created: failed to get sensor camera (sim world 0, camera 2)"}));
    }

    // The service goes on: a viewport of the scene's camera is shown.
    apply(CameraViewport(placed(0, 320), 0, 0).new_command(WidgetId{2}));
    // Fails by exception if the widget is missing from the map or is recorded without an entity.
    const rp::Entity node = entities().at(WidgetId{2}).value();
    EXPECT_EQ(world().get<ui::CameraViewportNode>(node)->camera, camera);
    EXPECT_EQ(world().get<ui::UiNode>(node)->rect, to_ui_rect(placed(0, 320)));
    // The new layout would be valid, but world 9 doesn't exist, so the whole update is dropped,
    // layout included.
    apply(CameraViewport(placed(7, 8), 9, 0).update_command(WidgetId{2}));
    EXPECT_EQ(world().get<ui::UiNode>(node)->rect, to_ui_rect(placed(0, 320))) << "a bad update changes nothing";
    if (logs.installed()) {
        EXPECT_EQ(logs.messages().back(),
                  "Camera viewport WidgetId(2) not updated: failed to get sensor camera (sim world 9, camera 0)");
    }
    apply(std::make_unique<RemoveWidget>(WidgetId{2}));
    // Removal takes away both the node and its map entry.
    EXPECT_FALSE(world().is_alive(node));
    EXPECT_TRUE(entities().empty());
}

TEST_F(ServiceWorld, AnImageWidgetShowsItsImageOnTheSystemCamera) {
    apply(ImageWidget(placed(10, 64), known).new_command(WidgetId{0}));
    const rp::Entity node = entities().at(WidgetId{0}).value();
    EXPECT_EQ(world().get<ui::UiNode>(node)->rect, to_ui_rect(placed(10, 64)));
    EXPECT_EQ(world().get<ui::UiNode>(node)->border, ui::UiVal{});
    // Image widgets are drawn through the system camera, which is why creating one fails without
    // it.
    EXPECT_EQ(world().get<ui::UiTargetCamera>(node)->camera, system);
    const rp::Handle<rr::Image>& shown = world().resource<asset::ImageIdMap>().handles.at(known->id());
    // The node holds the service's own image handle, found through the client's id.
    EXPECT_EQ(world().get<ui::ImageNode>(node)->image, shown);

    // An update changes the node in place, so the entity fetched above remains the right one to
    // look at.
    apply(ImageWidget(placed(20, 32), known).update_command(WidgetId{0}));
    EXPECT_EQ(world().get<ui::UiNode>(node)->rect, to_ui_rect(placed(20, 32)));
    apply(std::make_unique<RemoveWidget>(WidgetId{0}));
    EXPECT_FALSE(world().is_alive(node));
    // A repeated removal finds no entry and passes without an error.
    apply(std::make_unique<RemoveWidget>(WidgetId{0}));
}

TEST_F(ServiceWorld, ImageWidgetRefusalsAreWarnings) {
    const LogCapture logs(kTarget);
    apply(ImageWidget({}, unknown).new_command(WidgetId{0}));
    // Widget 0 was refused for its unknown image, so this update finds no entity. Unlike a
    // viewport update in the same position, it logs a message.
    apply(ImageWidget({}, known).update_command(WidgetId{0}));
    apply(ImageWidget({}, known).new_command(WidgetId{1}));
    // Refused because of the image, but widget 1 keeps its node and its entry.
    apply(ImageWidget({}, unknown).update_command(WidgetId{1}));
    // With the system camera gone, even a known image can't be given a widget.
    world().despawn(system);
    apply(ImageWidget({}, known).new_command(WidgetId{2}));
    EXPECT_EQ(entities().size(), 1U);
    EXPECT_TRUE(entities().contains(WidgetId{1}));
    if (logs.installed()) {
        // Five commands give four messages: creating widget 1 succeeds and logs nothing.
        EXPECT_EQ(logs.messages(), (std::vector<std::string>{
                                       "ImageId Id { id: 1 } not found in ImageIdAssetMap during image widget creation",
                                       "Widget entity for WidgetId WidgetId(0) not found during update",
                                       "ImageId Id { id: 1 } not found in ImageIdAssetMap during image widget update",
                                       "System camera not found during image widget creation"}));
    }
}

}  // namespace
}  // namespace vorrik_render::widget
