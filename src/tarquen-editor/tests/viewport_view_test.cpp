/*
 * Checks where a viewport's image and toolbar go, then draws real viewports and inspects the
 * components they leave on their entities. In a drawn frame the camera binding leads to a camera,
 * its target to an image, and the image to a GUI texture, which ends up in the presentation
 * component; a break along that path removes the component. The rectangle of the tile is published
 * separately, whether or not a camera is bound. The fixture registers the view and a recording
 * toolbar item and supplies the stores they use, so a test opens a layout, changes the world, runs
 * a frame and reads the result.
 */
#include "drawn_workspace.hpp"

#include <tarquen_editor/viewport_toolbar.hpp>
#include <tarquen_editor/viewport_view.hpp>

#include <render_platform/window/gui_images.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/image.hpp>

#include <render_platform/app/assets.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace tarquen_editor::viewport {
namespace {

namespace rp = render_platform::app;
namespace render = render_platform::render;
using layout::ViewerLayout;
using workspace::Rect;
using render_platform::window::GuiImages;
using testing::DrawnWorkspace;

// Uses non-fatal checks, so all four edges are compared and a mismatch carries the case name.
void expect_rect(const LogicalRect& got, const LogicalRect& want, const char* name) {
    EXPECT_FLOAT_EQ(got.min_x, want.min_x) << name;
    EXPECT_FLOAT_EQ(got.min_y, want.min_y) << name;
    EXPECT_FLOAT_EQ(got.max_x, want.max_x) << name;
    EXPECT_FLOAT_EQ(got.max_y, want.max_y) << name;
}

struct PlacementCase {
    const char* name;
    LogicalRect tile;
    std::uint32_t width;
    std::uint32_t height;
    ViewportImageScale scale;
    LogicalRect image;
};

TEST(ViewportImageRect, PlacesTheImageAsItsScaleAsks) {
    const LogicalRect tile{10, 20, 110, 120};
    // The tile is 100 by 100 with its centre at (60, 70). A 200 by 100 image fits at half size,
    // 100 by 50, leaving 25 points above and below: y runs from 45 to 95. Growing works alike: 20
    // by 10 in 300 by 100 takes the smaller factor, 10, and is centred at x 50 to 250. At one
    // pixel a point the image is centred but not cut, so 60 - 100 = -40 lies outside the tile. A
    // zero image side or an inverted tile collapses to the tile's centre.
    const std::vector<PlacementCase> cases{
        {"letterboxed wide", tile, 200, 100, {true, true}, {10, 45, 110, 95}},
        {"letterboxed tall", tile, 50, 200, {true, true}, {47.5f, 20, 72.5f, 120}},
        {"enlarged to fit", {0, 0, 300, 100}, 20, 10, {true, true}, {50, 0, 250, 100}},
        {"stretched", tile, 200, 100, {true, false}, tile},
        {"one pixel a point", tile, 200, 100, {false, true}, {-40, 20, 160, 120}},
        {"zero width", tile, 0, 100, {true, true}, {60, 70, 60, 70}},
        {"zero height", tile, 100, 0, {false, false}, {60, 70, 60, 70}},
        {"inverted tile", {110, 20, 10, 120}, 200, 100, {true, true}, {60, 70, 60, 70}},
        {"empty tile", {10, 20, 10, 20}, 200, 100, {true, true}, {10, 20, 10, 20}},
    };
    for (const PlacementCase& c : cases) expect_rect(image_rect(c.tile, c.width, c.height, c.scale), c.image, c.name);
}

TEST(ViewportToolbarStrip, IsInsetAndAtMost48PointsTall) {
    struct Case {
        float width;
        float height;
        std::optional<LogicalRect> strip;
    };
    // The strip is inset 12 points at the left, top and right, and ends at 12 + 48 = 60 or at the
    // tile's bottom, whichever comes first. A height of 13 therefore leaves a strip one point
    // tall, and 12 leaves none.
    const std::vector<Case> cases{
        {100, 12, std::nullopt},
        {12, 100, std::nullopt},
        {100, 13, LogicalRect{12, 12, 88, 13}},
        {100, 40, LogicalRect{12, 12, 88, 40}},
        {100, 200, LogicalRect{12, 12, 88, 60}},
    };
    for (const Case& c : cases) {
        const std::optional<LogicalRect> strip = toolbar_strip(LogicalRect{0, 0, c.width, c.height});
        // Stops the test on a mismatch, because the comparison below reads both optionals.
        ASSERT_EQ(strip.has_value(), c.strip.has_value()) << c.width << " x " << c.height;
        if (strip) expect_rect(*strip, *c.strip, "strip");
    }
}

TEST(ViewportView, BuildsItsInstancesWithTheViewportsComponents) {
    // No world exists here: the builder only stores the entity in the binding, so any value will
    // do.
    const rp::Entity camera(7, 1);
    const ViewerLayout plain = Viewport::builder().build();
    const ViewerLayout bound = Viewport::camera(Viewport::builder(), camera).build();
    const layout::ViewDeclaration& declaration = *plain.root->declaration();
    EXPECT_EQ(declaration.title, "Viewport");
    EXPECT_EQ(declaration.identity.text(), "builtin::viewport");
    // The components travel in the declaration as defaults, which is what gives a newly opened
    // viewport an unbound camera, a fitted image and a visible toolbar.
    EXPECT_TRUE(declaration.components.get<ViewportState>().has_value());
    EXPECT_TRUE(std::holds_alternative<Unbound>(declaration.components.get<ViewportCameraBinding>()->binding));
    const ViewportImageScale scale = *declaration.components.get<ViewportImageScale>();
    EXPECT_TRUE(scale.fit_to_size && scale.keep_aspect_ratio);
    EXPECT_TRUE(declaration.components.get<ViewportToolbarVisibility>()->visible);
    const auto binding = bound.root->declaration()->components.get<ViewportCameraBinding>();
    ASSERT_TRUE(std::holds_alternative<Direct>(binding->binding));
    EXPECT_EQ(std::get<Direct>(binding->binding).camera, camera);
    // Two builds of the same view are separate instances with separate ids.
    EXPECT_NE(bound.root->declaration()->id, declaration.id);
}

/// Records the windows its cells were drawn in.
struct DrawnCells {
    std::vector<rp::Entity> viewports;
};

// Applies to every viewport, bound or not, so whether it is drawn depends on the toolbar strip
// alone.
class RecordingItem final : public ViewportToolbarItem {
public:
    std::string_view id() const override { return "test.record"; }
    bool applies(rp::Entity, std::optional<rp::Entity>, const rp::World&) const override { return true; }
    float width() const override { return 32.0f; }
    // Drawing is const, so the record goes into a world resource. That resource must exist before
    // the first frame, as the pointer is used unchecked.
    void draw(view::ViewId, rp::Entity viewport, rp::World& world) const override {
        world.resource_mut<DrawnCells>()->viewports.push_back(viewport);
    }
};

/// A drawn workspace with the real viewport view, an image store, GUI
/// textures and a toolbar item that records where it is drawn.
struct ViewportsDrawn : DrawnWorkspace {
    ViewportsDrawn() : DrawnWorkspace(false) {
        view::register_view<Viewport>(app.app);
        register_viewport_toolbar_item<RecordingItem>(app.app);
        world().init_resource<DrawnCells>();
        world().init_resource<GuiImages>();
        world().init_resource<rp::Assets<render::Image>>();
    }
    // Takes either kind of target, an image or a window, and stores it in a new camera entity.
    rp::Entity spawn_camera(render::RenderTarget target) {
        render::Camera camera;
        camera.target = std::move(target);
        return world().spawn(std::move(camera));
    }
    rp::Handle<render::Image> add_image(std::uint32_t width, std::uint32_t height) {
        return world().resource_mut<rp::Assets<render::Image>>()->add(render::Image::target(width, height));
    }
    // Null means the viewport shows no image.
    const ViewportImagePresentation* shown(const ViewerLayout& leaf) {
        return world().get<ViewportImagePresentation>(entity_of(leaf));
    }
};

TEST(ViewportView, TwoViewportsOfOneCameraShareATextureAndUnboundOnesShowNothing) {
    ViewportsDrawn drawn;
    const rp::Handle<render::Image> image = drawn.add_image(64, 32);
    const rp::Entity camera = drawn.spawn_camera(render::ImageTarget{image});
    const ViewerLayout first = Viewport::camera(Viewport::builder(), camera).build();
    const ViewerLayout second = Viewport::camera(Viewport::builder(), camera).build();
    const ViewerLayout unbound = Viewport::builder().build();
    drawn.open(ViewerLayout::horizontal({first, second, unbound}));
    drawn.frame();
    ASSERT_NE(drawn.shown(first), nullptr);
    ASSERT_NE(drawn.shown(second), nullptr);
    EXPECT_EQ(drawn.shown(first)->image, image.id());
    // Textures are registered by image id, so the second viewport finds the first one's entry. The
    // registry therefore holds one texture for three viewports.
    EXPECT_EQ(drawn.shown(first)->texture_id, drawn.shown(second)->texture_id);
    EXPECT_EQ(drawn.shown(first)->texture_id.kind, GuiTextureId::Kind::User);
    EXPECT_EQ(drawn.world().resource<GuiImages>().find(image.id()), drawn.shown(first)->texture_id.id);
    EXPECT_EQ(drawn.world().resource<GuiImages>().size(), 1u);
    EXPECT_EQ(drawn.shown(unbound), nullptr);
    // Every viewport publishes its frame, bound or not.
    for (const ViewerLayout* leaf : {&first, &second, &unbound}) {
        const ViewportFrame* frame = drawn.world().get<ViewportFrame>(drawn.entity_of(*leaf));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->window, drawn.window);
        // The pane's window sits on whole points.
        const Rect tile = drawn.rect_of(*leaf);
        EXPECT_NEAR(frame->logical_rect.min_x, tile.min_x, 1.0f);
        EXPECT_NEAR(frame->logical_rect.max_x, tile.max_x, 1.0f);
        EXPECT_NEAR(frame->logical_rect.min_y, tile.min_y, 1.0f);
        EXPECT_NEAR(frame->logical_rect.max_y, tile.max_y, 1.0f);
    }
}

TEST(ViewportView, ThePresentationFollowsTheBindingTheTargetAndTheImage) {
    ViewportsDrawn drawn;
    const rp::Handle<render::Image> image = drawn.add_image(8, 8);
    const rp::Entity camera = drawn.spawn_camera(render::ImageTarget{image});
    // A camera that draws to a window has no image to present, although it is a valid binding.
    const rp::Entity window_camera = drawn.spawn_camera(render::WindowTarget{});
    const ViewerLayout leaf = Viewport::builder().build();
    drawn.open(leaf);
    const rp::Entity viewport = drawn.entity_of(leaf);
    struct Step {
        const char* name;
        ViewportCameraBinding binding;
        bool shown;
    };
    // Shown and hidden steps alternate on one entity, so each hidden step after the first must
    // remove the presentation left by the step before it. The unresolved Indexed case shows that
    // drawing goes by the resolved entity and not by the two indices.
    const std::vector<Step> steps{
        {"free, unresolved", {Free{}}, false},
        {"free, resolved", {Free{camera}}, true},
        {"indexed, unresolved", {Indexed{0, 0, std::nullopt}}, false},
        {"indexed, resolved", {Indexed{0, 0, camera}}, true},
        {"window camera", {Direct{window_camera}}, false},
        {"direct", {Direct{camera}}, true},
        {"unbound", {Unbound{}}, false},
    };
    for (const Step& step : steps) {
        drawn.world().insert(viewport, step.binding);
        drawn.frame();
        EXPECT_EQ(drawn.shown(leaf) != nullptr, step.shown) << step.name;
    }
    // An image that has left the store shows nothing until one is there.
    drawn.world().insert(viewport, ViewportCameraBinding{Direct{camera}});
    // The camera still targets this id, but the store no longer has an image under it.
    drawn.world().resource_mut<rp::Assets<render::Image>>()->remove(image.id());
    drawn.frame();
    EXPECT_EQ(drawn.shown(leaf), nullptr);
    // Inserting under the same id makes the camera's unchanged target valid again, without
    // touching the binding.
    drawn.world().resource_mut<rp::Assets<render::Image>>()->insert(image.id(), render::Image::target(4, 4));
    drawn.frame();
    ASSERT_NE(drawn.shown(leaf), nullptr);
    EXPECT_EQ(drawn.shown(leaf)->image, image.id());
    // Without the texture registry the presentation stays as it was.
    const ViewportImagePresentation before = *drawn.shown(leaf);
    drawn.world().remove_resource<GuiImages>();
    drawn.frame();
    ASSERT_NE(drawn.shown(leaf), nullptr);
    EXPECT_EQ(drawn.shown(leaf)->texture_id, before.texture_id);
    // Clearing must not depend on the texture registry, which is still absent here: a camera
    // without an image removes the presentation all the same.
    drawn.world().insert(viewport, ViewportCameraBinding{Direct{window_camera}});
    drawn.frame();
    EXPECT_EQ(drawn.shown(leaf), nullptr);
}

TEST(ViewportView, TheFrameIsInsertedAgainOnlyWhenTheTileChangesAndKeepsItsLock) {
    ViewportsDrawn drawn;
    const ViewerLayout leaf = Viewport::builder().build();
    drawn.open(ViewerLayout::horizontal({leaf, Viewport::builder().build()}));
    const rp::Entity viewport = drawn.entity_of(leaf);
    // Opening the layout has already published the frame, so it can be changed here. This write
    // may itself count as a change, which the clearing below wipes out.
    drawn.world().get_mut<ViewportFrame>(viewport)->lock_aspect_ratio = true;
    // Clears the change marks, draws once and reads the mark, so only a write made during that
    // frame counts.
    const auto changed_in_frame = [&] {
        drawn.world().clear_trackers();
        drawn.frame();
        return drawn.world().get_mut<ViewportFrame>(viewport).is_changed();
    };
    EXPECT_FALSE(changed_in_frame());
    EXPECT_FALSE(changed_in_frame());
    // A narrower region moves the right edge of the tile, which must lead to exactly one new
    // insertion.
    drawn.region.max_x -= 40.0f;
    EXPECT_TRUE(changed_in_frame());
    // The new frame has to take the lock over from the old one, or each resize would silently drop
    // it.
    EXPECT_TRUE(drawn.world().get<ViewportFrame>(viewport)->lock_aspect_ratio);
    EXPECT_NEAR(drawn.world().get<ViewportFrame>(viewport)->logical_rect.max_x, drawn.rect_of(leaf).max_x, 1.0f);
    EXPECT_FALSE(changed_in_frame());
}

TEST(ViewportView, TheToolbarStripShowsInTilesTallerAndWiderThan12PointsWhileVisible) {
    struct Case {
        float height;
        bool visible;
        bool drawn;
    };
    // The tab bar takes 28 points of the region; the pane gets the rest.
    for (const Case c : {Case{12, true, false}, Case{13, true, true}, Case{40, true, true}, Case{40, false, false}}) {
        ViewportsDrawn drawn;
        // A wanted pane height of 13 makes the region 28 + 13 = 41 points tall.
        drawn.region.max_y = 28.0f + c.height;
        const ViewerLayout leaf = Viewport::builder().with_component(ViewportToolbarVisibility{c.visible}).build();
        drawn.open(leaf);
        // Opening may already have drawn the item; only the frame that follows is counted.
        drawn.world().resource_mut<DrawnCells>()->viewports.clear();
        drawn.frame();
        // Confirms the 28 points assumed for the tab bar, so a change there fails here and not
        // only in the toolbar result.
        EXPECT_FLOAT_EQ(drawn.rect_of(leaf).max_y - drawn.rect_of(leaf).min_y, c.height);
        EXPECT_EQ(!drawn.world().resource<DrawnCells>().viewports.empty(), c.drawn) << c.height << " " << c.visible;
    }
}

}  // namespace
}  // namespace tarquen_editor::viewport
