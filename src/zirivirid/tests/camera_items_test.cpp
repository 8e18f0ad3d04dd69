/*
 * Draws the viewport toolbar items of the camera UI in a small ImGui window and checks which
 * cameras they apply to, what they show and what clicks on them change in the world. The fixture
 * spawns cameras and viewports that differ only in their target and marker components, so a test
 * can pick the combination it needs. Its helpers build on draw: text runs it and returns the shown
 * text, click steps it with the mouse, and the popup helpers derive ImGui's own window name and
 * item identities to find what to click. Effects are then read from the viewport's components, or
 * from resources once queued commands are flushed. The camera catalogue and the mode names are
 * also tested directly, without drawing.
 */
#include "gui_frame.hpp"

#include <zirivirid/render/render_world.hpp>
#include <zirivirid/ui/camera.hpp>
#include <zirivirid/visual/scene_visualization.hpp>

#include <render_platform/app/assets.hpp>
#include <render_platform/app/hierarchy.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/image.hpp>
#include <render_toolkit/spawn/camera.hpp>
#include <tarquen_editor/editor_gui.hpp>
#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/style/fonts.hpp>
#include <tarquen_editor/viewport.hpp>
#include <test_support/heap_counter.hpp>

#include <fmt/format.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zirivirid::ui::camera {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
namespace ev = tarquen_editor::viewport;
using render_toolkit::render_utils::override_utils::CameraRenderMode;
using render_toolkit::render_utils::override_utils::CameraRenderModeStatus;
using render_toolkit::spawn::camera::SystemCamera;
using render_toolkit::spawn::camera::WindowCamera;

// Both the name draw() begins the window with and the key by which popup_name() and the icon test
// find it again, so the two uses must stay the same.
constexpr const char* kCell = "cell";

/// A world with the free camera (also a window camera), an image camera, a
/// window camera shown in another viewport and two viewports.
class CameraItems : public ::testing::Test {
protected:
    // The image is added while the collection is still a local: the cameras spawned below need its
    // handle, and the collection itself is moved into the world.
    CameraItems() {
        world.insert_resource(CameraRenderModeStatus{});
        world.insert_resource(tarquen_editor::ViewerCommands{});
        world.insert_resource(render::RenderWorld{});
        rp::Assets<rr::Image> images;
        image = images.add(rr::Image::target(64, 48));
        world.insert_resource(std::move(images));
        // Both viewports start unbound, so a test that needs a shown camera calls bind() first.
        // `other` has to exist before window_camera, whose WindowCamera refers to it.
        other = world.spawn(ev::ViewportState{}, ev::ViewportCameraBinding{ev::Unbound{}});
        viewport = world.spawn(ev::ViewportState{}, ev::ViewportCameraBinding{ev::Unbound{}});
        // This camera has an image target and a WindowCamera besides its SystemCamera, so the
        // image, window and display mode items are all expected to apply to it.
        free = world.spawn(camera_into(rr::ImageTarget{image}), SystemCamera{}, WindowCamera{});
        image_camera = world.spawn(camera_into(rr::ImageTarget{image}));
        window_camera = world.spawn(camera_into(rr::WindowTarget{}), WindowCamera{other, std::nullopt});
    }

    static rr::Camera camera_into(rr::RenderTarget target) {
        rr::Camera camera;
        camera.target = std::move(target);
        return camera;
    }

    // Puts a direct binding in place of the Unbound one the viewport was spawned with.
    void bind(rp::Entity shown) { world.insert(viewport, ev::ViewportCameraBinding{ev::Direct{shown}}); }

    /// Draws `item` for `viewport` in a cell window at the top left.
    void draw(const ev::ViewportToolbarItem& item) {
        // ImGui applies these two calls to the next Begin only, so they are repeated in each
        // frame. The fixed place is what lets tests use plain coordinates: (20, 20) hits the
        // item's button and (500, 500) lies outside the 300 by 40 cell.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(300, 40));
        ImGui::Begin(kCell, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        // The selector test expects this 7 again, in the target of the command that opens a camera
        // beside this view.
        item.draw(tarquen_editor::view::ViewId(7), viewport, world);
        ImGui::End();
    }
    std::string text(const ev::ViewportToolbarItem& item) {
        return gui.run([&] { draw(item); });
    }
    /// The name of the popup window the item opens.
    static std::string popup_name() {
        // ImGui names a popup's window "##Popup_" and the eight hex digits of its identity. That
        // identity is the popup's string hashed with the cell window's own, so the name can only
        // be worked out once the cell has been drawn; before that the 0 gives a name for which no
        // popup is open.
        ImGuiWindow* cell = ImGui::FindWindowByName(kCell);
        return fmt::format("##Popup_{:08x}", cell != nullptr ? cell->GetID("##toolbar popup") : 0u);
    }
    void click(ImVec2 at, const ev::ViewportToolbarItem& item) {
        // Move, press and release take a frame each: ImGui has to see the mouse over the button
        // before the press, and a button by default acts on the release.
        gui.step([&] { draw(item); }, at, false);
        gui.step([&] { draw(item); }, at, true);
        gui.step([&] { draw(item); }, at, false);
    }
    /// Opens the item's popup by a click on its button.
    void open(const ev::ViewportToolbarItem& item) {
        // Draws once beforehand, because ImGui finds the window under the mouse among those it
        // already knows from an earlier frame.
        text(item);
        click(ImVec2(20, 20), item);
    }
    /// Clicks the item of GUI identity `id` in the open popup; false when it is not there.
    bool click_in_popup(ImGuiID id, const ev::ViewportToolbarItem& item) {
        // The position is looked up anew for each click, so tests don't depend on where ImGui lays
        // out the popup.
        const std::string name = popup_name();
        const std::optional<ImVec2> at = gui.find_id([&] { draw(item); }, name.c_str(), id);
        if (!at) return false;
        click(*at, item);
        return true;
    }
    // Hashes the label with the popup window's own identity, so it reaches only items drawn
    // directly in the popup. Rows under a pushed identity, like the selector's cameras, need the
    // overload above with a hash built by the caller. False also when no popup window was ever
    // created.
    bool click_in_popup(const char* label, const ev::ViewportToolbarItem& item) {
        ImGuiWindow* popup = ImGui::FindWindowByName(popup_name().c_str());
        return popup != nullptr && click_in_popup(popup->GetID(label), item);
    }
    // The popup is drawn in the same frame as its cell, so one run yields the text of both.
    std::string popup_text(const ev::ViewportToolbarItem& item) {
        return gui.run([&] { draw(item); });
    }

    rp::World world;
    zirivirid::testing::GuiFrame gui;
    rp::Handle<rr::Image> image;
    rp::Entity other;
    rp::Entity viewport;
    rp::Entity free;
    rp::Entity image_camera;
    rp::Entity window_camera;
};

TEST_F(CameraItems, EachItemAppliesToItsKindOfCamera) {
    // A despawned entity still has a value that can be passed around; the items must answer false
    // for it instead of relying on its components.
    const rp::Entity gone = world.spawn(camera_into(rr::ImageTarget{image}));
    world.despawn(gone);
    struct Case {
        const char* name;
        std::optional<rp::Entity> camera;
        bool image_scale, display_mode, window_scale;
    };
    // The expected flags follow from the components given in the constructor: the image camera has
    // no WindowCamera, the window camera no image target, and only the free one is a SystemCamera.
    const Case cases[] = {
        {"free", free, true, true, true},
        {"image", image_camera, true, false, false},
        {"window", window_camera, false, false, true},
        {"gone", gone, false, false, false},
        {"none", std::nullopt, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImageScaleToolbarItem{}.applies(viewport, c.camera, world), c.image_scale);
        EXPECT_EQ(DisplayModeToolbarItem{}.applies(viewport, c.camera, world), c.display_mode);
        EXPECT_EQ(WindowScaleToolbarItem{}.applies(viewport, c.camera, world), c.window_scale);
        // The selector applies even with a missing or despawned camera, since it is the item with
        // which another one is chosen.
        EXPECT_TRUE(CameraSelectorToolbarItem{}.applies(viewport, c.camera, world));
    }
    // A bare entity has no viewport components, so even a live camera doesn't make the selector
    // apply.
    EXPECT_FALSE(CameraSelectorToolbarItem{}.applies(world.spawn(), free, world));
}

TEST_F(CameraItems, KeepAspectRatioIsGreyedWhileNotFittingAndTheComponentComesWithTheFirstChange) {
    const ImageScaleToolbarItem item;
    open(item);
    // Opening the popup must not insert the component. Both boxes shown as ticked below are
    // therefore defaults, not stored values.
    EXPECT_FALSE(world.has<ev::ViewportImageScale>(viewport));
    const std::string shown = popup_text(item);
    EXPECT_NE(shown.find("[x] Fit to Size"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[x] Keep Aspect Ratio"), std::string::npos) << shown;
    // The first change inserts the component with the defaults and the one flipped value: fitting
    // becomes false, the aspect ratio stays true.
    ASSERT_TRUE(click_in_popup("Fit to Size", item));
    ASSERT_NE(world.get<ev::ViewportImageScale>(viewport), nullptr);
    EXPECT_EQ(world.get<ev::ViewportImageScale>(viewport)->fit_to_size, false);
    EXPECT_EQ(world.get<ev::ViewportImageScale>(viewport)->keep_aspect_ratio, true);
    // Greyed out: the click changes nothing.
    click_in_popup("Keep Aspect Ratio", item);
    EXPECT_EQ(world.get<ev::ViewportImageScale>(viewport)->keep_aspect_ratio, true);
    // Fitting again enables the second box, so this time its click takes effect and the pair ends
    // as true, false.
    ASSERT_TRUE(click_in_popup("Fit to Size", item));
    ASSERT_TRUE(click_in_popup("Keep Aspect Ratio", item));
    EXPECT_EQ(world.get<ev::ViewportImageScale>(viewport)->fit_to_size, true);
    EXPECT_EQ(world.get<ev::ViewportImageScale>(viewport)->keep_aspect_ratio, false);
}

TEST_F(CameraItems, AnUnknownModePairIsLabelledDisplayModeAndChoicesQueueTheirPair) {
    // The item is disabled unless the viewport shows the free camera, and then its popup would not
    // open.
    bind(free);
    struct Case {
        CameraRenderModeStatus before;
        const char* label;
        const char* choice;
        CameraRenderModeStatus after;
    };
    // The pair {0, Rgb} belongs to no menu entry, so the name after the prefix falls back to
    // "Display Mode" and the words appear twice. The last row chooses the mode that is already set
    // and expects the pair to stay as it is.
    const Case cases[] = {
        {{0, CameraRenderMode::Rgb}, "Display Mode: Display Mode", "Default", {1, CameraRenderMode::Rgb}},
        {{1, CameraRenderMode::Segmentation}, "Display Mode: Segmentation", "Segmentation Colorful", {0, CameraRenderMode::Segmentation}},
        {{1, CameraRenderMode::Depth}, "Display Mode: Depth", "Depth", {1, CameraRenderMode::Depth}},
    };
    const DisplayModeToolbarItem item;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        *world.resource_mut<CameraRenderModeStatus>() = c.before;
        EXPECT_NE(text(item).find(c.label), std::string::npos);
        open(item);
        ASSERT_TRUE(click_in_popup(c.choice, item));
        // A choice only queues its change; without the flush the resource would still hold
        // `before`.
        world.flush();
        EXPECT_EQ(world.resource<CameraRenderModeStatus>(), c.after);
    }
}

TEST_F(CameraItems, WarmItemsDrawWithoutAllocating) {
    bind(free);
    const DisplayModeToolbarItem mode;
    const CameraSelectorToolbarItem selector;
    const auto both = [&] {
        // Both calls begin the same window within one frame, so ImGui appends the second item to
        // the first one's cell.
        draw(mode);
        draw(selector);
    };
    // The first frames let ImGui's buffers and the items' own storage grow to their size. The
    // mouse stays outside the cell, so no hover state or tooltip adds work.
    for (int frame = 0; frame < 3; ++frame) gui.step(both, ImVec2(500, 500), false);
    // The peak is compared, not the amount held after the frame, so a temporary block that raises
    // it fails the test even if it is freed before the frame ends.
    const std::size_t held = vorrik_utils::testing::heap::reset_peak();
    gui.step(both, ImVec2(500, 500), false);
    EXPECT_EQ(vorrik_utils::testing::heap::peak(), held);
}

/// Whether a vertex of `list` samples the atlas inside `glyph`.
bool samples(const ImDrawList& list, const ImFontGlyph& glyph) {
    // The bounds count as inside, because the vertices of a drawn character lie exactly on the
    // corners of its glyph's rectangle in the atlas.
    return std::any_of(list.VtxBuffer.begin(), list.VtxBuffer.end(), [&](const ImDrawVert& v) {
        return v.uv.x >= glyph.U0 && v.uv.x <= glyph.U1 && v.uv.y >= glyph.V0 && v.uv.y <= glyph.V1;
    });
}

TEST_F(CameraItems, TheSelectorsCameraIconIsDrawnFromTheIconFont) {
    tarquen_editor::style::install_fonts(*ImGui::GetIO().Fonts, tarquen_editor::EditorStyle{});
    bind(free);
    const CameraSelectorToolbarItem selector;
    ImFont* font = nullptr;
    const auto both = [&] {
        draw(selector);
        // Taken inside the frame, while the font the item is drawn with is current.
        font = ImGui::GetFont();
    };
    gui.step(both, ImVec2(500, 500), false);
    gui.step(both, ImVec2(500, 500), false);
    ASSERT_NE(font, nullptr);
    // The variant without fallback returns null for a missing glyph; the plain lookup would return
    // the fallback glyph and let the check below pass for the wrong picture.
    const ImFontGlyph* camera = font->FindGlyphNoFallback(u'\uE002');
    ASSERT_NE(camera, nullptr);
    const ImDrawList& drawn = *ImGui::FindWindowByName(kCell)->DrawList;
    EXPECT_TRUE(samples(drawn, *camera));
    // ImGui draws the fallback glyph for a character its font lacks, so this covers the rest of
    // the cell's text too.
    EXPECT_FALSE(samples(drawn, *font->FallbackGlyph));
}

TEST(DisplayModeName, OnlyTheMenusPairsHaveTheirNames) {
    struct Case {
        CameraRenderModeStatus pair;
        std::string_view name;
    };
    // The name depends on both values: Segmentation has one name with 1, another with 0 and none
    // with 2, where the general label is returned.
    const Case cases[] = {
        {{1, CameraRenderMode::Rgb}, "Default"},
        {{0, CameraRenderMode::Segmentation}, "Segmentation Colorful"},
        {{1, CameraRenderMode::Segmentation}, "Segmentation"},
        {{1, CameraRenderMode::Depth}, "Depth"},
        {{0, CameraRenderMode::Rgb}, "Display Mode"},
        {{0, CameraRenderMode::Depth}, "Display Mode"},
        {{2, CameraRenderMode::Segmentation}, "Display Mode"},
        {{1, CameraRenderMode::RgbDepth}, "Display Mode"},
    };
    for (const Case& c : cases) EXPECT_EQ(display_mode_name(c.pair), c.name) << static_cast<int>(c.pair.resolve_key);
}

TEST_F(CameraItems, DisplayModeIsDisabledUnlessTheViewportShowsTheFreeCamera) {
    bind(image_camera);
    *world.resource_mut<CameraRenderModeStatus>() = CameraRenderModeStatus{1, CameraRenderMode::Depth};
    const DisplayModeToolbarItem item;
    // The label still follows the resource while the item is disabled.
    EXPECT_NE(text(item).find("Display Mode: Depth"), std::string::npos);
    // The mouse rests on the button for two frames so that the tooltip can appear; ImGui calls its
    // first tooltip window "##Tooltip_00".
    gui.step([&] { draw(item); }, ImVec2(20, 20), false);
    gui.step([&] { draw(item); }, ImVec2(20, 20), false);
    EXPECT_TRUE(gui.shown("##Tooltip_00"));
    click(ImVec2(20, 20), item);
    EXPECT_FALSE(gui.shown(popup_name().c_str()));
}

TEST_F(CameraItems, WindowScaleNeedsAFrameAndWritesOnlyTheLock) {
    const WindowScaleToolbarItem item;
    // Without a ViewportFrame there is no size to show, so the item must draw without the label
    // and without inserting a frame of its own accord.
    EXPECT_EQ(text(item).find("View Size"), std::string::npos);
    ev::ViewportFrame frame;
    // The 40 is the rectangle's max_y. Finding it unchanged after the click shows that the lock
    // was set in the existing frame instead of a new one being put in its place.
    frame.logical_rect = ev::LogicalRect{1, 2, 30, 40};
    world.insert(viewport, frame);
    open(item);
    ASSERT_TRUE(click_in_popup("Lock Aspect Ratio", item));
    EXPECT_TRUE(world.get<ev::ViewportFrame>(viewport)->lock_aspect_ratio);
    EXPECT_EQ(world.get<ev::ViewportFrame>(viewport)->logical_rect.max_y, 40.0f);
}

/// A scene of world `index` showing `cameras`.
rp::Entity scene_with(rp::World& world, std::uint64_t index, std::vector<rp::Entity> cameras) {
    scene::SceneVisualization visualization;
    visualization.cameras = std::move(cameras);
    visualization.world_index = index;
    // The caller still has to enter the returned entity in RenderWorld's scenes.
    return world.spawn(std::move(visualization));
}

// Keeps the catalogue's order, so the comparisons check the order as well as the names.
std::vector<std::string> labels(rp::World& world) {
    std::vector<std::string> found;
    for (const AvailableCamera& camera : available_cameras(world)) found.push_back(camera.label);
    return found;
}

TEST_F(CameraItems, TheCatalogueNamesScenesCamerasByPositionAndWorldWithSeveralScenes) {
    const rp::Entity first = world.spawn(camera_into(rr::ImageTarget{image}));
    const rp::Entity gone = world.spawn(camera_into(rr::ImageTarget{image}));
    const rp::Entity third = world.spawn(camera_into(rr::ImageTarget{image}), rp::Name{"wrist"});
    world.despawn(gone);
    // The right side of an assignment is evaluated first, so the scene is spawned before the
    // pointer to the resource is taken. The despawned camera stays in the scene's list and must be
    // skipped, and the third is listed by its Name instead of its position.
    world.resource_mut<render::RenderWorld>()->scenes = {scene_with(world, 0, {first, gone, third})};
    EXPECT_EQ(labels(world), (std::vector<std::string>{"Free", "Scene Camera 1", "wrist"}));

    // With two scenes the world's index is put in front and the count starts at 1 again in each;
    // the free camera belongs to no scene and gets no prefix.
    world.resource_mut<render::RenderWorld>()->scenes = {scene_with(world, 0, {first}), scene_with(world, 1, {image_camera})};
    EXPECT_EQ(labels(world), (std::vector<std::string>{"Free", "World 0 / Scene Camera 1", "World 1 / Scene Camera 1"}));
    const std::vector<AvailableCamera> cameras = available_cameras(world);
    // The free camera counts as a window output although its target is an image, because it also
    // has a WindowCamera.
    EXPECT_FALSE(cameras[0].is_image_output);
    EXPECT_TRUE(cameras[1].is_image_output);

    // A second SystemCamera means there is no single free camera any more, so the list starts with
    // the scenes' cameras.
    world.spawn(SystemCamera{});
    EXPECT_EQ(labels(world).front(), "World 0 / Scene Camera 1");
    world.remove_resource<render::RenderWorld>();
    EXPECT_TRUE(labels(world).empty());
}

TEST_F(CameraItems, TheSelectorBindsUnbindsAndOpensCamerasInANewViewport) {
    // The position in this list gives the numbers: the window camera is "Scene Camera 2" although
    // its group is shown first.
    world.resource_mut<render::RenderWorld>()->scenes = {scene_with(world, 0, {image_camera, window_camera})};
    const CameraSelectorToolbarItem item;
    EXPECT_NE(text(item).find("Select Camera"), std::string::npos);
    open(item);
    const std::string shown = popup_text(item);
    for (const char* expected : {"No Camera", "Window Outputs", "Free", "Scene Camera 2", "Image Outputs", "Scene Camera 1"}) {
        EXPECT_NE(shown.find(expected), std::string::npos) << expected << " in " << shown;
    }
    EXPECT_LT(shown.find("Window Outputs"), shown.find("Image Outputs"));
    ImGuiWindow* popup = ImGui::FindWindowByName(popup_name().c_str());
    ASSERT_NE(popup, nullptr);
    const auto row = [&](rp::Entity camera, const char* label) {
        // Each row's items are hashed under the camera's entity index. That keeps the arrow
        // buttons apart, which have the same label in each row.
        return ImHashStr(label, 0, popup->GetID(static_cast<int>(camera.index())));
    };
    // The window camera shown in the other viewport can neither be chosen nor opened.
    click_in_popup(row(window_camera, "Scene Camera 2"), item);
    click_in_popup(row(window_camera, "\u2197"), item);
    // The results of the two clicks are ignored, as what counts is that neither the binding nor
    // the command list changed.
    EXPECT_TRUE(std::holds_alternative<ev::Unbound>(world.get<ev::ViewportCameraBinding>(viewport)->binding));
    EXPECT_TRUE(world.resource<tarquen_editor::ViewerCommands>().commands.empty());

    ASSERT_TRUE(click_in_popup(row(image_camera, "\u2197"), item));
    // This reference and `show` point into the resource, so they are read before the next frame is
    // drawn.
    const auto& commands = world.resource<tarquen_editor::ViewerCommands>().commands;
    ASSERT_EQ(commands.size(), 1u);
    const auto* show = std::get_if<tarquen_editor::workspace::ViewerCommand::ShowAt>(&commands.front().command);
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->target.debug_form(), "SiblingOf(ViewId(7))");
    // The new viewport's binding travels in the layout's declaration; the viewport that was
    // clicked stays as it is.
    const std::optional<ev::ViewportCameraBinding> opened = show->layout.root->declaration()->components.get<ev::ViewportCameraBinding>();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->resolved(), image_camera);

    open(item);
    ASSERT_TRUE(click_in_popup(row(free, "Free"), item));
    EXPECT_EQ(world.get<ev::ViewportCameraBinding>(viewport)->resolved(), free);
    EXPECT_NE(text(item).find("Free"), std::string::npos);
    open(item);
    // This entry belongs to no camera, so its plain label finds it without an entity index.
    ASSERT_TRUE(click_in_popup("No Camera", item));
    EXPECT_TRUE(std::holds_alternative<ev::Unbound>(world.get<ev::ViewportCameraBinding>(viewport)->binding));
}

}  // namespace
}  // namespace zirivirid::ui::camera
