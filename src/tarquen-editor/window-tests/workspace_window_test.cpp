/*
 * Opens an editor window, sends it clicks and drags at coordinates in points, and checks the
 * outcome in the workspace tree, in the world's components or in captured pixels. One fixture sets
 * two tab groups side by side; the other shows a single viewport with a two-coloured image. Each
 * SetUp opens the window before it shows the layout, and the tests then find tiles and entities
 * through the workspace state, so no lookup works before that.
 */
#include "editor_window.hpp"

#include <tarquen_editor/view/components.hpp>
#include <tarquen_editor/viewport_view.hpp>
#include <tarquen_editor/workspace/tile_tree_ui.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/image.hpp>

#include <render_platform/app/assets.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <vector>

namespace tarquen_editor::testing {
namespace {

namespace rp = render_platform::app;
namespace render = render_platform::render;
using layout::new_view;
using layout::ViewerLayout;
using workspace::Rect;
using workspace::TileId;

// Height of a tab bar in points. Pointer events at half of it, y 14, land on the tabs, and the
// image probes below count on the tile starting at y 28.
constexpr float kBar = 28.0f;

/// H[ Tabs[Viewport, Log], Tabs[Joint] ] in a 480 x 320 window.
class WorkspaceWindowTest : public EditorWindowTest {
protected:
    void SetUp() override {
        open(480, 320);
        // joint is passed bare, yet the tests rely on its parent being a tab group with its own
        // bar and rect.
        show(ViewerLayout::horizontal({ViewerLayout::tabs({viewport, log}), joint}));
    }
    TileId tile_of(const ViewerLayout& leaf) { return workspace().state.view_tiles.at(id_of(leaf)); }
    rp::Entity entity_of(const ViewerLayout& leaf) { return *workspace().state.view_entities.at(id_of(leaf)); }
    // Looked up afresh on each call, so after a drag it gives the group that holds the tile now.
    // The tile must have a parent.
    TileId group_of(const ViewerLayout& leaf) { return *workspace().tree.parent_of(tile_of(leaf)); }
    // Returned by value, so a rect taken before a drag keeps the old edges for comparison.
    Rect rect_of(TileId tile) { return *workspace().tree.rect(tile); }
    // Width of a tab: its measured title plus 24 points. It needs a current ImGui context, so call
    // it after open().
    static float tab(const char* title) { return ImGui::CalcTextSize(title).x + 24.0f; }

    ViewerLayout viewport = viewport::Viewport::builder().build();
    ViewerLayout log = new_view<LogView>();
    ViewerLayout joint = new_view<Joint>();
};

TEST_F(WorkspaceWindowTest, AClickedTabShowsItsPaneAndTakesTheMarkers) {
    // Ten points past the right edge of the Viewport tab, which is inside the Log tab.
    const float log_x = tab("Viewport") + 10.0f;
    click(log_x, kBar * 0.5f);
    const workspace::Tabs& tabs = *workspace().tree.get(group_of(log))->tabs();
    EXPECT_EQ(tabs.active, tile_of(log));
    EXPECT_TRUE(world().has<view::ViewActive>(entity_of(log)));
    EXPECT_TRUE(world().has<view::ViewInputOwner>(entity_of(log)));
    EXPECT_FALSE(world().has<view::ViewActive>(entity_of(viewport)));
    // A middle click on the last viewport's tab changes nothing.
    click(10.0f, kBar * 0.5f);
    // Button 2 is ImGui's middle button.
    click(10.0f, kBar * 0.5f, 2);
    EXPECT_TRUE(world().is_alive(entity_of(viewport)));
    EXPECT_EQ(workspace().tree.get(group_of(viewport))->tabs()->children.size(), 2u);
    // A middle click on the log's closes it.
    const rp::Entity closed = entity_of(log);
    // log_x still hits the Log tab because the refused close left both tabs in place. The entity
    // was read beforehand, while the view was still open.
    click(log_x, kBar * 0.5f, 2);
    EXPECT_FALSE(world().is_alive(closed));
}

TEST_F(WorkspaceWindowTest, ASeparatorDraggedBy100PointsMovesThePanes) {
    const Rect left = rect_of(group_of(viewport));
    const Rect right = rect_of(group_of(joint));
    const float separator = (left.max_x + right.min_x) * 0.5f;
    // At y 200 the press is well below the 28-point bars, so it meets the separator and no tab.
    drag(separator, 200.0f, separator + 100.0f, 200.0f);
    EXPECT_NEAR(rect_of(group_of(viewport)).max_x, left.max_x + 100.0f, 1.0f);
    EXPECT_NEAR(rect_of(group_of(joint)).min_x, right.min_x + 100.0f, 1.0f);
}

TEST_F(WorkspaceWindowTest, ATabDraggedOntoAnotherBarMovesThere) {
    const Rect right = rect_of(group_of(joint));
    // The drop point lies 36 points past the combined width of both left tabs, so joint is
    // expected last, after the log.
    drag(right.min_x + 10.0f, kBar * 0.5f, tab("Viewport") + tab("Log") + 16.0f + 20.0f, kBar * 0.5f);
    const workspace::Tabs& tabs = *workspace().tree.get(group_of(viewport))->tabs();
    EXPECT_EQ(tabs.children, (std::vector<TileId>{tile_of(viewport), tile_of(log), tile_of(joint)}));
    // The emptied group went; the left group is the whole tree.
    EXPECT_EQ(workspace().tree.root(), group_of(viewport));
}

/// One viewport filling a 320 x 240 window below its tab bar, showing a
/// 200 x 100 image whose left half is red and right half green.
class ViewportImageWindowTest : public EditorWindowTest {
protected:
    void SetUp() override {
        open(320, 240);
        std::vector<std::uint8_t> pixels;
        for (std::uint32_t y = 0; y < kImageHeight; ++y) {
            for (std::uint32_t x = 0; x < kImageWidth; ++x) {
                const Rgb& colour = x < kImageWidth / 2 ? kRed : kGreen;
                pixels.insert(pixels.end(), {colour[0], colour[1], colour[2], 255});
            }
        }
        // The order matters here: the camera's target needs the image handle, and the viewport
        // builder needs the camera's entity.
        image = world().resource_mut<rp::Assets<render::Image>>()->add(render::Image::from_pixels(
            kImageWidth, kImageHeight, render::TextureFormat::rgba8_unorm_srgb, std::move(pixels)));
        render::Camera camera;
        camera.is_active = false;  // the image is the test's, not rendered into
        camera.target = render::ImageTarget{image};
        const rp::Entity camera_entity = world().spawn(std::move(camera), render::Camera3d{});
        show(viewport::Viewport::camera(viewport::Viewport::builder(), camera_entity).build());
        // The layout holds one view, so the first entry in the map is this viewport's.
        viewport_entity = *workspace().state.view_entities.begin()->second;
    }

    static constexpr std::uint32_t kImageWidth = 200;
    static constexpr std::uint32_t kImageHeight = 100;
    static constexpr Rgb kRed{230, 30, 20};
    static constexpr Rgb kGreen{20, 200, 60};
    // Kept so that a test can replace the image under the same id while the camera still targets
    // it.
    rp::Handle<render::Image> image;
    rp::Entity viewport_entity;
};

TEST_F(ViewportImageWindowTest, TheImageIsPaintedWhereItsScaleSwitchesPutIt) {
    // The tile: (0, 28) to (320, 240), 320 x 212, centred on (160, 134).
    struct Probe {
        float x;
        float y;
        std::optional<Rgb> colour;  // none: not the image
    };
    struct Case {
        const char* name;
        viewport::ViewportImageScale scale;
        std::vector<Probe> probes;
    };
    // The switches are fit, then keep aspect. Keeping the aspect takes the smaller of 320 / 200 =
    // 1.6 and 212 / 100 = 2.12; stretching uses both and fills the tile. Edge probes sit 4 points
    // inside or outside: with the top at y 54, y 58 is red and y 50 is not the image.
    const std::vector<Case> cases{
        // 1.6 times: 320 x 160 from y 54 to 214.
        {"fit, keep aspect", {true, true}, {{4, 58, kRed}, {316, 210, kGreen}, {160, 50, {}}, {160, 218, {}}}},
        {"fit, stretched", {true, false}, {{4, 32, kRed}, {316, 236, kGreen}, {150, 134, kRed}, {170, 134, kGreen}}},
        // Pixel for point: 200 x 100 from (60, 84) to (260, 184).
        {"not fit", {false, true},
         {{64, 88, kRed}, {256, 180, kGreen}, {56, 134, {}}, {264, 134, {}}, {160, 80, {}}, {160, 188, {}}}},
    };
    for (const Case& c : cases) {
        // Replaces the switches on the same entity, so the cases share one window and run in
        // sequence.
        world().insert(viewport_entity, c.scale);
        frames(3);
        const auto shot = capture();
        for (const Probe& probe : c.probes) {
            const Rgb seen = rgb(shot, probe.x, probe.y);
            if (probe.colour) {
                EXPECT_EQ(seen, *probe.colour) << c.name << " at " << probe.x << ", " << probe.y;
            } else {
                // Only the image's two colours are ruled out, so the test does not depend on the
                // background colour.
                EXPECT_NE(seen, kRed) << c.name << " at " << probe.x << ", " << probe.y;
                EXPECT_NE(seen, kGreen) << c.name << " at " << probe.x << ", " << probe.y;
            }
        }
    }
}

TEST_F(ViewportImageWindowTest, AZeroSizeImagePaintsNothing) {
    frames(3);
    // Proves the image was on screen first; otherwise finding no red or green later would mean
    // nothing. x 100 is left of the centre at 160, in the red half.
    ASSERT_EQ(rgb(capture(), 100, 134), kRed);
    render::Image empty;
    empty.width = 0;
    empty.height = 0;
    empty.data.clear();
    world().resource_mut<rp::Assets<render::Image>>()->insert(image.id(), std::move(empty));
    frames(3);
    const auto shot = capture();
    // Samples a 6-point grid over the whole tile, starting 2 points below the bar.
    for (float x = 2; x < 320; x += 6) {
        for (float y = 30; y < 240; y += 6) {
            ASSERT_NE(rgb(shot, x, y), kRed) << x << ", " << y;
            ASSERT_NE(rgb(shot, x, y), kGreen) << x << ", " << y;
        }
    }
    EXPECT_NE(world().get<viewport::ViewportImagePresentation>(viewport_entity), nullptr);
}

TEST_F(WorkspaceWindowTest, ThePaneMenuTogglesTheViewportToolbar) {
    const Rect left = rect_of(group_of(viewport));
    const auto toolbar = [&] { return world().get<viewport::ViewportToolbarVisibility>(entity_of(viewport))->visible; };
    // The toolbar starts visible, so the first pass hides it and the second shows it again.
    for (const bool expected : {false, true}) {
        click(left.max_x - 14.0f, kBar * 0.5f);
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        ASSERT_FALSE(g.OpenPopupStack.empty());
        // The last entry is the popup opened most recently. ImGui fills in its window only once
        // the popup has begun, hence the null check before its position is read.
        const ImGuiWindow* menu = g.OpenPopupStack.back().Window;
        ASSERT_NE(menu, nullptr);
        const ImGuiStyle& style = ImGui::GetStyle();
        // Aims just inside the window padding at the top left, which is the menu's first item.
        click(menu->Pos.x + style.WindowPadding.x + 4.0f, menu->Pos.y + style.WindowPadding.y + 6.0f);
        EXPECT_EQ(toolbar(), expected);
    }
}

}  // namespace
}  // namespace tarquen_editor::testing
