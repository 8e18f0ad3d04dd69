/*
 * Runs the toolbar items through their registry in an app with a real window and operates them
 * with an X11 pointer. SetUp builds the app, registers the items and adds a system that draws the
 * toolbar in each update for the viewport kept in the Shown resource. The tests advance the app
 * with frames and click, then read ImGui's window list through cells and the viewport's components
 * from the world.
 */
#include <zirivirid/ui/camera.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/system.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/window/window_plugin.hpp>
#include <tarquen_editor/editor_gui.hpp>
#include <tarquen_editor/viewport.hpp>
#include <tarquen_editor/viewport_toolbar.hpp>
#include <test_support/gui_window.hpp>
#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace zirivirid::ui::camera {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
namespace ev = tarquen_editor::viewport;

/// The viewport's entity, whose toolbar a system draws each frame.
struct Shown {
    // Kept as a resource because the drawing system captures nothing and gets only the world.
    rp::Entity viewport;
};

/// The four items registered in their order and drawn by the registry in a
/// real window, for a viewport showing an image camera.
class CameraItemsInWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The display comes first, since the X11 session and the app's window both need it.
        test_support::x11::process_display();
        x11 = std::make_unique<test_support::x11::X11Session>();
        test_support::add_gui_window(app, 480, 160);
        ev::register_viewport_toolbar_item<CameraSelectorToolbarItem>(app);
        ev::register_viewport_toolbar_item<DisplayModeToolbarItem>(app);
        ev::register_viewport_toolbar_item<ImageScaleToolbarItem>(app);
        ev::register_viewport_toolbar_item<WindowScaleToolbarItem>(app);
        rp::World& world = app.world();
        world.insert_resource(tarquen_editor::ViewerCommands{});
        rr::Camera camera;
        // Needs the image assets in the world already, so this has to follow add_gui_window.
        camera.target = rr::ImageTarget{world.resource_mut<rp::Assets<rr::Image>>()->add(rr::Image::target(64, 48))};
        const rp::Entity shown = world.spawn(std::move(camera));
        world.insert_resource(Shown{world.spawn(ev::ViewportState{}, ev::ViewportCameraBinding{ev::Direct{shown}})});
        app.add_systems(rp::Update{}, rp::system("test::toolbar", [](rp::World& world) {
                            ImGui::SetNextWindowPos(ImVec2(0, 0));
                            ImGui::SetNextWindowSize(ImVec2(480, 160));
                            ImGui::Begin("viewport", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
                            const rp::Entity viewport = world.resource<Shown>().viewport;
                            // The scope hands over the registry and the world side by side, so the
                            // items can change the world while the registry is being read.
                            world.resource_scope<ev::ViewportToolbarRegistry>([&](rp::World& world, rp::Mut<ev::ViewportToolbarRegistry> registry) {
                                registry.read().draw(tarquen_editor::view::ViewId(3), viewport, world);
                            });
                            ImGui::End();
                        }));
        app.finish();
        // Parks the pointer far outside the 480 by 160 window so that nothing is hovered at the
        // start. The frames after it lay out the toolbar before a test measures it.
        x11->move_pointer(1900, 1000);
        frames(3);
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) app.update();
    }
    void click(float x, float y) {
        x11->move_pointer(static_cast<int>(x), static_cast<int>(y));
        // Frames pass after each pointer event so that the app sees move, press and release as
        // separate states; a press and release between two frames could be missed.
        frames(2);
        x11->button_down(1);
        frames(2);
        x11->button_up(1);
        frames(2);
    }
    /// The toolbar's cells left to right, as the last frame drew them.
    static std::vector<ImGuiWindow*> cells() {
        std::vector<ImGuiWindow*> found;
        ImGuiWindow* viewport = ImGui::FindWindowByName("viewport");
        // ImGui's list also holds windows that are no longer drawn, hence the Active check. A
        // popup can have the toolbar's window as its parent too, so the child flag is needed to
        // leave it out.
        for (ImGuiWindow* window : GImGui->Windows) {
            if (window->ParentWindow == viewport && window->Active && (window->Flags & ImGuiWindowFlags_ChildWindow) != 0) {
                found.push_back(window);
            }
        }
        // The list's order says nothing about position, so the cells are sorted by their left
        // edge.
        std::sort(found.begin(), found.end(), [](ImGuiWindow* a, ImGuiWindow* b) { return a->Pos.x < b->Pos.x; });
        return found;
    }

    std::unique_ptr<test_support::x11::X11Session> x11;
    rp::App app;
};

TEST_F(CameraItemsInWindow, AnImageCameraGetsTheSelectorAndImageScalingAndFitToSizeInsertsTheScale) {
    const std::vector<ImGuiWindow*> shown = cells();
    // Four items are registered but only two apply to an image camera that is neither the free
    // camera nor a window camera.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_FLOAT_EQ(shown[0]->Size.x, 132.0f);
    EXPECT_FLOAT_EQ(shown[1]->Pos.x - (shown[0]->Pos.x + shown[0]->Size.x), ImGui::GetStyle().ItemSpacing.x + ev::ViewportToolbarRegistry::kItemGap);
    const rp::Entity viewport = app.world().resource<Shown>().viewport;
    EXPECT_FALSE(app.world().has<ev::ViewportImageScale>(viewport));
    // Copied before the clicks, so both are measured from the same corner.
    const ImVec2 button = shown[1]->Pos;
    // The first click lands inside the button. The second is 32 down, past the cell, then one
    // window padding and 6 into the box: with a padding of 8 that is (14, 46) from the cell's
    // corner.
    click(button.x + 60, button.y + 16);
    // The popup hangs under the button; its first box is "Fit to Size".
    click(button.x + ImGui::GetStyle().WindowPadding.x + 6, button.y + 32 + ImGui::GetStyle().WindowPadding.y + 6);
    const ev::ViewportImageScale* scale = app.world().get<ev::ViewportImageScale>(viewport);
    // The component was absent before, so this click inserted it, with the default for the aspect
    // ratio and fitting switched off.
    ASSERT_NE(scale, nullptr);
    EXPECT_FALSE(scale->fit_to_size);
    EXPECT_TRUE(scale->keep_aspect_ratio);
    // Comparing with an empty list, not just testing for emptiness, prints the messages when there
    // are any.
    EXPECT_EQ(test_support::validation_messages(app), std::vector<std::string>{});
}

}  // namespace
}  // namespace zirivirid::ui::camera
